#pragma once

// The Preview page of the main window: a local file selected in the local
// pane shown as a web page (HTML, and JPEG and GIF pictures) in the browser
// PreviewBrowser, as a picture PreviewImage in the scroll box
// PreviewScrollBox, or, for anything else, the list of supported formats in
// LogoPanel. The same path is never loaded twice in a row.

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTextBrowser;

class TPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewPane(QWidget* parent = nullptr);

    // The preview step for a local file's full path; an empty path (nothing
    // selected) hides the picture box and shows the logo panel.
    void Preview(const QString& path);
    QString LastPath() const { return m_last; }
    // Loads done so far (a repeated path loads nothing).
    int LoadCount() const { return m_loads; }

    QTextBrowser* PreviewBrowser() const { return m_browser; }
    QScrollArea* PreviewScrollBox() const { return m_scroll; }
    QLabel* PreviewImage() const { return m_image; }
    QWidget* LogoPanel() const { return m_logo; }
    QPlainTextEdit* PreviewListMemo() const { return m_list; }

private:
    void ShowOnly(QWidget* w);

    QTextBrowser* m_browser = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_image = nullptr;
    QWidget* m_logo = nullptr;
    QPlainTextEdit* m_list = nullptr;
    QLabel* m_error = nullptr;
    QString m_last;
    int m_loads = 0;
};
