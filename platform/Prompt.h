#pragma once

// Every question the program asks the user goes through one seam, so every
// flow can run offscreen: the program installs TQtPrompt, tests install
// TScriptedPrompt, which answers in order and records what was asked.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>

class QDialog;
class QFont;
class QPrinter;
class QWidget;

enum TMsgButtons { mbOk, mbOkCancel, mbYesNo, mbYesNoCancel };
enum TMsgIcon { miInformation, miWarning, miError, miQuestion };
enum TMsgResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

class IPrompt {
public:
    virtual ~IPrompt() = default;
    // `defaultButton` is the answer Enter gives (mrNone: the toolkit's
    // choice); a question whose "yes" cannot be undone names the safe one.
    virtual TMsgResult MessageBox(const QString& text, const QString& caption, TMsgButtons buttons = mbOk,
                                  TMsgIcon icon = miInformation, TMsgResult defaultButton = mrNone) = 0;
    // True on OK; `value` holds the initial text on entry and the answer on exit.
    virtual bool InputBox(const QString& caption, const QString& prompt, QString& value) = 0;
    // Empty on cancel.
    virtual QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    // Several files at once; empty on cancel.
    virtual QStringList OpenFileNames(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString FolderName(const QString& caption, const QString& dir) = 0;
    // Shows one of the program's own dialogs modally; QDialog::Accepted or Rejected.
    virtual int ExecModal(QDialog& dialog) = 0;
    // The print dialog: true when the user chose to print; `printer` is then set up.
    virtual bool PrintSetup(QPrinter& printer, const QString& caption) = 0;
    // The font dialog: true on OK; `font` holds the initial font on entry and the choice on exit.
    virtual bool ChooseFont(QFont& font, const QString& caption) = 0;

    static IPrompt& Instance();
    // Installs a prompt (the caller keeps ownership); nullptr restores the Qt one.
    static void SetInstance(IPrompt* prompt);
};

// The real thing: Qt message boxes, input dialogs and file dialogs.
class TQtPrompt : public IPrompt {
public:
    TMsgResult MessageBox(const QString& text, const QString& caption, TMsgButtons buttons, TMsgIcon icon,
                          TMsgResult defaultButton) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QStringList OpenFileNames(const QString& caption, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString FolderName(const QString& caption, const QString& dir) override;
    int ExecModal(QDialog& dialog) override;
    bool PrintSetup(QPrinter& printer, const QString& caption) override;
    bool ChooseFont(QFont& font, const QString& caption) override;
};

// Answers from a queue, in order, and records every question. A question
// with no answer queued gets the "cancel" answer (mrCancel, false, empty,
// QDialog::Rejected) and is recorded as unanswered. When the answer at the
// front of the queue is of another kind (a message answer for an input box),
// the question is unanswered too and the queued answer stays for the next
// question. AnswerFile answers "open", "save" and "folder" alike.
class TScriptedPrompt : public IPrompt {
public:
    struct TAsked {
        QString Kind;    // "message", "input", "open", "save", "folder", "dialog", "print", "font"
        QString Caption; // caption, or the dialog's objectName
        QString Text;    // message text or input prompt, or the dialog's windowTitle
        bool Answered = true;
        // AnswerDialog only: the field names given that matched no child widget.
        QStringList MissingFields;
        // Message boxes: the button Enter would press (mrNone: the toolkit's choice).
        TMsgResult Default = mrNone;
    };

    void AnswerMessage(TMsgResult r);
    void AnswerInput(bool ok, const QString& value = QString());
    void AnswerFile(const QString& path); // open, save or folder; empty = cancel
    void AnswerFiles(const QStringList& paths); // an "open" of several files; empty = cancel
    // Shows the dialog (as exec() would, so its showEvent runs), fills named child
    // widgets (QLineEdit text, QCheckBox/QRadioButton/QAbstractButton checked,
    // QComboBox current text, QSpinBox value, QPlainTextEdit text; see FillField),
    // then calls accept() or reject() and answers the dialog's result(). A dialog
    // whose accept() refuses to close answers Rejected and is hidden.
    void AnswerDialog(bool accept, const QMap<QString, QVariant>& fields = {});
    // Full control: the callback works the dialog (shown, as exec() would) and
    // returns the result.
    void AnswerDialogWith(const std::function<int(QDialog&)>& fn);
    // The print dialog prints into this PDF file; empty = cancel.
    void AnswerPrint(const QString& pdfPath);
    // The font dialog answers this font; an invalid variant = cancel.
    void AnswerFont(const QVariant& font);

    QList<TAsked> Asked;
    int Unanswered() const;
    void Clear();

    TMsgResult MessageBox(const QString& text, const QString& caption, TMsgButtons buttons, TMsgIcon icon,
                          TMsgResult defaultButton) override;
    bool InputBox(const QString& caption, const QString& prompt, QString& value) override;
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QStringList OpenFileNames(const QString& caption, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString FolderName(const QString& caption, const QString& dir) override;
    int ExecModal(QDialog& dialog) override;
    bool PrintSetup(QPrinter& printer, const QString& caption) override;
    bool ChooseFont(QFont& font, const QString& caption) override;

    // Sets a named child widget of `root` (or `root` itself) from a value as
    // AnswerDialog does; false when no widget of that name and a known kind exists.
    //  QLineEdit, QTextEdit, QPlainTextEdit: the text.
    //  QAbstractButton: checkable: checked = value.toBool(), changed by click()
    //    when enabled, so clicked and toggled handlers run as for a user;
    //    not checkable: clicked when value.toBool() is true.
    //  QComboBox: editable: the current text; else the entry of that text (false
    //    when none), or the index when the value is an int.
    //  QSpinBox, QDoubleSpinBox, QAbstractSlider: the value.
    //  QDateTimeEdit (QDateEdit, QTimeEdit): a QDateTime, QDate or QTime value.
    //  QTabWidget, QStackedWidget: the current index.
    static bool FillField(QWidget& root, const QString& name, const QVariant& value);

private:
    struct TAnswer {
        QString Kind;
        TMsgResult Msg = mrNone;
        bool Ok = false;
        QString Value;
        std::function<int(QDialog&)> Dialog;
        QVariant Font;
        QStringList Values; // AnswerFiles
    };
    bool Take(const QString& kind, TAnswer& out);
    std::deque<TAnswer> m_answers;
};
