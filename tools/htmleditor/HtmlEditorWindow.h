#pragma once

// The HTML editor window: the page's source as plain text beside a live
// preview, with Open, Save and Save As. A file is written back in the
// encoding and line ends it came with, whole (temp file + rename).

#include <QMainWindow>
#include <QString>

class QPlainTextEdit;
class QTextBrowser;
class QTimer;

class THtmlEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit THtmlEditorWindow(QWidget* parent = nullptr);

    // Opens a file; a path that does not exist yet starts an empty page that
    // Save creates. False (with a message) when the file cannot be read.
    bool OpenFile(const QString& path);
    bool Save();
    bool SaveAs();
    void OpenActionExecute();

    QString FileName() const { return m_path; }
    QPlainTextEdit* Source() const { return m_source; }
    QTextBrowser* Preview() const { return m_preview; }
    bool Modified() const;
    void UpdatePreview();

    // Decoding and encoding of a file's bytes: UTF-8 when they are valid
    // UTF-8, else Latin-1 (every byte kept); CR LF line ends when the file
    // has them.
    struct TTextFormat {
        bool Utf8 = true;
        bool CrLf = false;
    };
    static QString Decode(const QByteArray& bytes, TTextFormat& format);
    static QByteArray Encode(const QString& text, const TTextFormat& format);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool WriteTo(const QString& path);
    bool MaybeSave();
    void UpdateTitle();

    QPlainTextEdit* m_source = nullptr;
    QTextBrowser* m_preview = nullptr;
    QTimer* m_previewTimer = nullptr;
    QString m_path;
    TTextFormat m_format;
};
