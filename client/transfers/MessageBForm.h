#pragma once

// The overwrite dialog: a warning, the message text and eight answers. The
// answer of the last showing is kept, so a walk with the apply-to-all flag
// set can apply it again without showing the dialog.

#include <QDialog>

class QLabel;

enum TOverwriteAnswer : int { oaOverwrite, oaAppend, oaOverwriteAll, oaAppendAll, oaSkip, oaSkipAll, oaRename, oaCancel };

class TMessageBForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageBForm(QWidget* parent = nullptr);

    void SetMessageText(const QString& text);
    QString MessageText() const;

    // The answer of the last showing; closing without a button is oaCancel.
    TOverwriteAnswer Answer() const { return m_answer; }
    void SetAnswer(TOverwriteAnswer a) { m_answer = a; }
    // "Overwrite all", "Append all" and "Skip All" set the apply-to-all flag.
    static bool SetsApplyToAll(TOverwriteAnswer a) { return a == oaOverwriteAll || a == oaAppendAll || a == oaSkipAll; }
    // objectName of the button of an answer ("OverwriteButton", ...).
    static QString ButtonName(TOverwriteAnswer a);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* m_text;
    TOverwriteAnswer m_answer = oaCancel;
    bool m_chosen = false;
};
