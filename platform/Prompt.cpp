/*
 * Puts each question either to the user through Qt's dialogs or to a queue of prepared answers.
 * Callers ask through IPrompt::Instance(), which gives the installed prompt or else the Qt one. In
 * the scripted prompt the Answer methods queue entries tagged with a kind; a question method takes
 * the front entry if its kind fits, records the question in Asked, and turns the entry into its
 * return value. Answers must therefore be queued in the order the questions will come. Dialogs
 * differ: their entry is a callback that works the shown dialog, usually through FillField.
 */
#include "Prompt.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

namespace {
// Not owned. Whoever installs a prompt must call SetInstance(nullptr) before destroying it, or
// Instance() hands out a dangling reference.
IPrompt* g_instance = nullptr;

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* ActiveParent()
{
    return QApplication::activeWindow();
}
} // namespace

// The pointer is read on each call, so SetInstance takes effect at the next call; a reference kept
// from before still leads to the former prompt.
IPrompt& IPrompt::Instance()
{
    static TQtPrompt qtPrompt;
    return g_instance ? *g_instance : qtPrompt;
}

void IPrompt::SetInstance(IPrompt* prompt)
{
    g_instance = prompt;
}

// ---------------------------------------------------------------- TQtPrompt

TMsgResult TQtPrompt::MessageBox(const QString& text, const QString& caption, TMsgButtons buttons, TMsgIcon icon,
                                  TMsgResult defaultButton)
{
    QMessageBox::Icon qicon = QMessageBox::Information;
    switch (icon) {
    case miInformation: qicon = QMessageBox::Information; break;
    case miWarning: qicon = QMessageBox::Warning; break;
    case miError: qicon = QMessageBox::Critical; break;
    case miQuestion: qicon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons qbuttons = QMessageBox::Ok;
    switch (buttons) {
    case mbOk: qbuttons = QMessageBox::Ok; break;
    case mbOkCancel: qbuttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case mbYesNo: qbuttons = QMessageBox::Yes | QMessageBox::No; break;
    case mbYesNoCancel: qbuttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QMessageBox box(qicon, caption, text, qbuttons, ActiveParent());
    // mrNone sets nothing, which leaves the choice of default button to Qt.
    switch (defaultButton) {
    case mrOk: box.setDefaultButton(QMessageBox::Ok); break;
    case mrCancel: box.setDefaultButton(QMessageBox::Cancel); break;
    case mrYes: box.setDefaultButton(QMessageBox::Yes); break;
    case mrNo: box.setDefaultButton(QMessageBox::No); break;
    case mrNone: break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    // A result that is none of the four buttons counts as a refusal, put in terms the caller
    // expects: mrNo for a Yes/No question, which has no Cancel, and mrCancel for the rest.
    default: return buttons == mbYesNo ? mrNo : mrCancel;
    }
}

bool TQtPrompt::InputBox(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(ActiveParent(), caption, prompt, QLineEdit::Normal, value, &ok);
    // Copied only on OK, so after a cancel the caller still has its initial text.
    if (ok)
        value = answer;
    return ok;
}

QString TQtPrompt::OpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(ActiveParent(), caption, dir, filter);
}

QStringList TQtPrompt::OpenFileNames(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileNames(ActiveParent(), caption, dir, filter);
}

QString TQtPrompt::SaveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(ActiveParent(), caption, dir, filter);
}

QString TQtPrompt::FolderName(const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(ActiveParent(), caption, dir);
}

int TQtPrompt::ExecModal(QDialog& dialog)
{
    return dialog.exec();
}

bool TQtPrompt::PrintSetup(QPrinter& printer, const QString& caption)
{
    // The dialog works on the caller's printer directly, so the choices made are in it when this
    // returns true.
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted;
}

bool TQtPrompt::ChooseFont(QFont& font, const QString& caption)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, QApplication::activeWindow(), caption);
    if (ok)
        font = chosen;
    return ok;
}

// ----------------------------------------------------------- TScriptedPrompt

void TScriptedPrompt::AnswerMessage(TMsgResult r)
{
    // Kind must match the string the question method passes to Take. An entry no question asks for
    // is never popped and blocks all those behind it.
    TAnswer a;
    a.Kind = "message";
    a.Msg = r;
    m_answers.push_back(a);
}

void TScriptedPrompt::AnswerInput(bool ok, const QString& value)
{
    TAnswer a;
    a.Kind = "input";
    a.Ok = ok;
    a.Value = value;
    m_answers.push_back(a);
}

// No question asks for "file"; Take accepts it for "open", "save" and "folder".
void TScriptedPrompt::AnswerFile(const QString& path)
{
    TAnswer a;
    a.Kind = "file";
    a.Value = path;
    m_answers.push_back(a);
}

// Tagged "open", so a save or folder question does not take it. The paths go in Values, which only
// OpenFileNames reads; OpenFileName would see an empty path, the same as a cancel.
void TScriptedPrompt::AnswerFiles(const QStringList& paths)
{
    TAnswer a;
    a.Kind = "open";
    a.Values = paths;
    m_answers.push_back(a);
}

// The callback runs later, so it holds its own copies of the arguments. QMap iterates in key
// order, so fields are filled by sorted name, not in the order the caller listed them; where one
// field must be set before another, use AnswerDialogWith.
void TScriptedPrompt::AnswerDialog(bool accept, const QMap<QString, QVariant>& fields)
{
    TAnswer a;
    a.Kind = "dialog";
    // The missing field names are handed back through Value (one per line) so
    // ExecModal can record them.
    a.Dialog = [accept, fields](QDialog& dialog) -> int {
        QStringList missing;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (!FillField(dialog, it.key(), it.value()))
                missing << it.key();
        // The names travel as a dynamic property of the dialog, which ExecModal reads once the
        // callback has returned.
        dialog.setProperty("_rovevu_missing_fields", missing);
        if (accept)
            dialog.accept();
        else
            dialog.reject();
        return dialog.result();
    };
    m_answers.push_back(a);
}

void TScriptedPrompt::AnswerDialogWith(const std::function<int(QDialog&)>& fn)
{
    TAnswer a;
    a.Kind = "dialog";
    a.Dialog = fn;
    m_answers.push_back(a);
}

// Counts questions that found no answer, not answers still waiting in the queue.
int TScriptedPrompt::Unanswered() const
{
    int n = 0;
    for (const TAsked& q : Asked)
        if (!q.Answered)
            ++n;
    return n;
}

void TScriptedPrompt::AnswerPrint(const QString& pdfPath)
{
    TAnswer a;
    a.Kind = "print";
    a.Value = pdfPath;
    m_answers.push_back(a);
}

void TScriptedPrompt::AnswerFont(const QVariant& font)
{
    TAnswer a;
    a.Kind = "font";
    a.Font = font;
    m_answers.push_back(a);
}

bool TScriptedPrompt::PrintSetup(QPrinter& printer, const QString& caption)
{
    TAsked q{"print", caption, QString(), true, {}};
    TAnswer a;
    q.Answered = Take("print", a);
    Asked.push_back(q);
    // An empty path is a scripted cancel: the question stays marked as answered and does not count
    // in Unanswered().
    if (!q.Answered || a.Value.isEmpty())
        return false;
    // Set explicitly, so the output is PDF whatever the extension of the path.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(a.Value);
    return true;
}

bool TScriptedPrompt::ChooseFont(QFont& font, const QString& caption)
{
    TAsked q{"font", caption, QString(), true, {}};
    TAnswer a;
    q.Answered = Take("font", a);
    Asked.push_back(q);
    if (!q.Answered || !a.Font.isValid())
        return false;
    font = a.Font.value<QFont>();
    return true;
}

// ExecModal holds an index into Asked while its callback runs, so call this between dialogs, not
// from inside one.
void TScriptedPrompt::Clear()
{
    Asked.clear();
    m_answers.clear();
}

// Looks at the front entry only and never searches further. With an input answer queued before a
// message answer, a message question fails, and so does each later one until an input question
// takes the front. `out` is untouched on failure.
bool TScriptedPrompt::Take(const QString& kind, TAnswer& out)
{
    if (m_answers.empty())
        return false;
    const QString& front = m_answers.front().Kind;
    // The match works one way: a "file" entry answers a "save" question, but an "open" entry does
    // not.
    const bool fileKind = kind == "open" || kind == "save" || kind == "folder";
    if (front != kind && !(fileKind && front == "file"))
        return false;
    out = m_answers.front();
    m_answers.pop_front();
    return true;
}

TMsgResult TScriptedPrompt::MessageBox(const QString& text, const QString& caption, TMsgButtons, TMsgIcon,
                                       TMsgResult defaultButton)
{
    TAsked q{"message", caption, text, true, {}, defaultButton};
    TAnswer a;
    q.Answered = Take("message", a);
    Asked.push_back(q);
    // The scripted result is returned as it is, with no check that the box offered that button.
    return q.Answered ? a.Msg : mrCancel;
}

bool TScriptedPrompt::InputBox(const QString& caption, const QString& prompt, QString& value)
{
    TAsked q{"input", caption, prompt, true, {}};
    TAnswer a;
    q.Answered = Take("input", a);
    Asked.push_back(q);
    if (!q.Answered || !a.Ok)
        return false;
    value = a.Value;
    return true;
}

QString TScriptedPrompt::OpenFileName(const QString& caption, const QString&, const QString&)
{
    TAsked q{"open", caption, QString(), true, {}};
    TAnswer a;
    q.Answered = Take("open", a);
    Asked.push_back(q);
    return q.Answered ? a.Value : QString();
}

QStringList TScriptedPrompt::OpenFileNames(const QString& caption, const QString&, const QString&)
{
    TAsked q{"open", caption, QString(), true, {}};
    TAnswer a;
    q.Answered = Take("open", a);
    Asked.push_back(q);
    if (!q.Answered)
        return {};
    // An AnswerFile entry carries its path in Value, so "/tmp/a" becomes a list of one; an
    // AnswerFiles entry already has its list. With both empty the result is an empty list, which
    // means cancel.
    return a.Values.isEmpty() && !a.Value.isEmpty() ? QStringList{a.Value} : a.Values;
}

QString TScriptedPrompt::SaveFileName(const QString& caption, const QString&, const QString&)
{
    TAsked q{"save", caption, QString(), true, {}};
    TAnswer a;
    q.Answered = Take("save", a);
    Asked.push_back(q);
    return q.Answered ? a.Value : QString();
}

QString TScriptedPrompt::FolderName(const QString& caption, const QString&)
{
    TAsked q{"folder", caption, QString(), true, {}};
    TAnswer a;
    q.Answered = Take("folder", a);
    Asked.push_back(q);
    return q.Answered ? a.Value : QString();
}

int TScriptedPrompt::ExecModal(QDialog& dialog)
{
    TAsked q{"dialog", dialog.objectName(), dialog.windowTitle(), true, {}};
    TAnswer a;
    // Take runs first, so an entry with an empty callback is used up although the dialog then
    // counts as unanswered.
    q.Answered = Take("dialog", a) && a.Dialog;
    if (!q.Answered) {
        dialog.setResult(QDialog::Rejected);
        Asked.push_back(q);
        return QDialog::Rejected;
    }
    // As exec() does: a fresh result, shown (so showEvent handlers run), hidden at the end.
    dialog.setResult(QDialog::Rejected);
    // An invalid variant removes the property, so names left from an earlier run are not reported
    // for a callback that sets none.
    dialog.setProperty("_rovevu_missing_fields", QVariant());
    dialog.show();
    // Recorded before the answer runs, so a nested question asked while the
    // dialog is worked comes after it in Asked.
    Asked.push_back(q);
    // An index rather than a reference, because nested questions append to Asked and may move its
    // elements.
    const qsizetype index = Asked.size() - 1;
    const int result = a.Dialog(dialog);
    // accept() and reject() hide the dialog themselves; this covers a dialog that refused to close
    // and a callback that only returned a number.
    if (dialog.isVisible())
        dialog.hide();
    Asked[index].MissingFields = dialog.property("_rovevu_missing_fields").toStringList();
    dialog.setProperty("_rovevu_missing_fields", QVariant());
    return result;
}

bool TScriptedPrompt::FillField(QWidget& root, const QString& name, const QVariant& value)
{
    // The search covers all descendants, not just direct children, and settles on one match, so
    // names should be unique within the dialog.
    QWidget* w = root.objectName() == name ? &root : root.findChild<QWidget*>(name);
    if (!w)
        return false;
    // Subclasses before their bases: QDateTimeEdit and QDoubleSpinBox are QAbstractSpinBoxes,
    // QSpinBox too; QLineEdit is no spin box.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(value.toString());
        return true;
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        e->setPlainText(value.toString());
        return true;
    }
    if (auto* e = qobject_cast<QTextEdit*>(w)) {
        e->setPlainText(value.toString());
        return true;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const bool want = value.toBool();
        if (b->isCheckable()) {
            // A button already in the wanted state is not clicked, so its handlers do not run.
            if (b->isChecked() != want) {
                if (b->isEnabled())
                    b->click();
                // setChecked emits toggled but not clicked.
                if (b->isChecked() != want) // disabled, or an exclusive group refused
                    b->setChecked(want);
            }
        } else if (want) {
            b->click();
        }
        return true;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // An int is an index, and -1 clears the selection: with three entries -1 to 2 are accepted
        // and 3 fails. To pick an entry whose text is "5", pass the string, since the int 5 means
        // the sixth entry.
        if (value.typeId() == QMetaType::Int) {
            if (value.toInt() < -1 || value.toInt() >= c->count())
                return false;
            c->setCurrentIndex(value.toInt());
            return true;
        }
        const QString text = value.toString();
        if (c->isEditable()) {
            c->setCurrentText(text);
            return true;
        }
        const int i = c->findText(text, Qt::MatchExactly);
        if (i < 0)
            return false;
        c->setCurrentIndex(i);
        return true;
    }
    // Qt clamps to the widget's range and this still returns true: 50 in a box limited to 10 gives
    // 10. Text that is no number becomes 0.
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        s->setValue(value.toInt());
        return true;
    }
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
        s->setValue(value.toDouble());
        return true;
    }
    if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
        // A QDate or QTime changes only its own part and keeps the other; other types are
        // converted to a QDateTime.
        switch (value.typeId()) {
        case QMetaType::QDate: d->setDate(value.toDate()); return true;
        case QMetaType::QTime: d->setTime(value.toTime()); return true;
        default: d->setDateTime(value.toDateTime()); return true;
        }
    }
    if (auto* s = qobject_cast<QAbstractSlider*>(w)) {
        s->setValue(value.toInt());
        return true;
    }
    // Qt ignores an index with no page, here and for QStackedWidget below, yet the result is true.
    if (auto* t = qobject_cast<QTabWidget*>(w)) {
        t->setCurrentIndex(value.toInt());
        return true;
    }
    if (auto* t = qobject_cast<QStackedWidget*>(w)) {
        t->setCurrentIndex(value.toInt());
        return true;
    }
    // A widget of another kind, such as a QLabel, is reported like a name that was not found.
    return false;
}
