#pragma once

// The text viewer "View File": a rich text area that fills line by line while
// a remote file arrives, with Save (as RTF), Print, Font, the clipboard
// commands and Close. Stays on top; one window, reused. The text is edited on
// screen only; nothing goes back to the server. Other commands show a text of
// their own in it with ShowTextInViewer.

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QPlainTextEdit;
class QTimer;

class TViewFileForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TViewFileForm(QWidget* parent = nullptr);

    QPlainTextEdit* FileText() const { return m_fileText; }
    QAction* Action(const QString& name) const;

    // A new view: the text is emptied, `jobTitle` names the print job.
    void BeginView(const QString& jobTitle);
    // One received line; shown with the lines that arrive with it, at the
    // latest a moment later.
    void AppendLine(const QString& line);
    // Shows the lines received so far now.
    void FlushLines();
    // The whole text at once (plain text).
    void SetText(const QString& text);
    // Editing and undo start once the text is complete.
    void EndView();
    QString JobTitle() const { return m_jobTitle; }
    QString Text();

    // Commands.
    void SaveActionExecute();
    void PrintActionExecute();
    void FontActionExecute();

    // The text as RTF: one paragraph per line, the viewer's font.
    static QByteArray ToRtf(const QString& text, const QFont& font);

    // Called when the window closes (a running download is aborted by it).
    std::function<void()> OnClosed;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* NewAction(const QString& name, const QString& caption, const QKeySequence& key);

    QPlainTextEdit* m_fileText = nullptr;
    QTimer* m_flushTimer = nullptr;
    QStringList m_pending;
    QString m_jobTitle;
    bool m_empty = true;
    bool m_layoutLoaded = false;
};

// Shows `text` in the text viewer of `parent` (the one viewer, created on
// first use as a child window of `parent`) and brings it to the front, modal
// to the application while it is open; `caption` names the print job.
TViewFileForm& ShowTextInViewer(QWidget* parent, const QString& caption, const QString& text);
