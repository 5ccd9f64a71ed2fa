/*
 * Edits one page as plain text and shows it rendered beside the source. Opening turns the file's
 * bytes into text with bare line feeds and remembers the encoding and line ends in m_format;
 * saving reverses this through Encode. Edits flow from the source pane through a short timer to
 * the preview, while the document's modified flag drives the title and the question asked before
 * the text is given up. Both save commands end in WriteTo, and their result tells MaybeSave
 * whether closing or opening another file may go on.
 */
#include "HtmlEditorWindow.h"

#include "AppIcon.h"
#include "Prompt.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

namespace {
const QString Caption = QStringLiteral("Dur EDAD Erudoz");
const QString Filter = QStringLiteral("HTML files (*.htm *.html *.shtml);;All files (*)");
} // namespace

THtmlEditorWindow::THtmlEditorWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName("HtmlEditorWindow");
    setWindowIcon(Platform::EditorIcon());
    resize(900, 600);

    auto* split = new QSplitter(Qt::Horizontal, this);
    m_source = new QPlainTextEdit(split);
    m_source->setObjectName("SourceEdit");
    m_source->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_source->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_preview = new QTextBrowser(split);
    m_preview->setObjectName("PreviewBrowser");
    m_preview->setOpenExternalLinks(false);
    // A click on a link must not load another page into the preview, which mirrors the source
    // pane.
    m_preview->setOpenLinks(false);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    setCentralWidget(split);

    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(300);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { UpdatePreview(); });
    // Each edit restarts the countdown, so rendering waits for a pause: edits at 0, 200 and 400 ms
    // give one render at about 700 ms.
    connect(m_source, &QPlainTextEdit::textChanged, m_previewTimer, qOverload<>(&QTimer::start));
    connect(m_source->document(), &QTextDocument::modificationChanged, this, [this] { UpdateTitle(); });

    auto action = [this](const char* name, const QString& text, const QKeySequence& key) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(key);
        addAction(a);
        return a;
    };
    QAction* open = action("OpenAction", "&Open...", QKeySequence::Open);
    QAction* save = action("SaveAction", "&Save", QKeySequence::Save);
    QAction* saveAs = action("SaveAsAction", "Save &As...", QKeySequence::SaveAs);
    QAction* exit = action("ExitAction", "E&xit", QKeySequence::Quit);
    connect(open, &QAction::triggered, this, [this] { OpenActionExecute(); });
    connect(save, &QAction::triggered, this, [this] { Save(); });
    connect(saveAs, &QAction::triggered, this, [this] { SaveAs(); });
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(open);
    file->addAction(save);
    file->addAction(saveAs);
    file->addSeparator();
    file->addAction(exit);
    QToolBar* tb = addToolBar("File");
    tb->setObjectName("FileToolBar");
    tb->addAction(open);
    tb->addAction(save);
    tb->addAction(saveAs);
    statusBar();
    UpdateTitle();
}

// Bytes are tried as UTF-8 first because Latin-1 accepts any byte and so could never be ruled out.
// For example, E9 followed by a space is invalid UTF-8, so it is read again as "é" and a space.
QString THtmlEditorWindow::Decode(const QByteArray& bytes, TTextFormat& format)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    format.Utf8 = !utf8.hasError();
    if (!format.Utf8)
        text = QString::fromLatin1(bytes);
    format.CrLf = bytes.contains("\r\n");
    if (format.CrLf)
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// Expects text with bare line feeds, as Decode leaves it; a CR LF already present would become CR
// CR LF. Adding "€" (U+20AC) to a Latin-1 page turns the whole output into UTF-8, since one file
// cannot mix the two.
QByteArray THtmlEditorWindow::Encode(const QString& text, const TTextFormat& format)
{
    QString out = text;
    if (format.CrLf)
        out.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (format.Utf8)
        return out.toUtf8();
    // Characters Latin-1 cannot hold would be lost: such a file goes as UTF-8.
    for (QChar c : out)
        if (c.unicode() > 0xFF)
            return out.toUtf8();
    return out.toLatin1();
}

bool THtmlEditorWindow::OpenFile(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    QFile f(full);
    m_format = TTextFormat();
    QString text;
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            IPrompt::Instance().MessageBox("Cannot open \"" + full + "\": " + f.errorString(), Caption, mbOk, miError);
            return false;
        }
        text = Decode(f.readAll(), m_format);
    }
    m_path = full;
    m_source->setPlainText(text);
    m_source->document()->setModified(false);
    // Relative image and style paths resolve against the page's own folder, so this must precede
    // the render.
    m_preview->setSearchPaths({QFileInfo(full).absolutePath()});
    UpdatePreview();
    UpdateTitle();
    return true;
}

bool THtmlEditorWindow::Modified() const { return m_source->document()->isModified(); }

void THtmlEditorWindow::UpdatePreview()
{
    // Drops a render still pending, such as the one setPlainText has just scheduled in OpenFile,
    // so the same text is not rendered twice.
    m_previewTimer->stop();
    m_preview->setHtml(m_source->toPlainText());
}

bool THtmlEditorWindow::WriteTo(const QString& path)
{
    QSaveFile f(path);
    const QByteArray bytes = Encode(m_source->toPlainText(), m_format);
    // The target is replaced only by commit(); if an earlier step fails, the existing file stays
    // as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        IPrompt::Instance().MessageBox("Cannot save \"" + path + "\": " + f.errorString(), Caption, mbOk, miError);
        return false;
    }
    // The path and modified flag change only after a successful commit, so a failed Save As keeps
    // the old name and the unsaved mark.
    m_path = QFileInfo(path).absoluteFilePath();
    m_source->document()->setModified(false);
    statusBar()->showMessage("Saved " + m_path, 3000);
    // Needed even though modificationChanged updates the title: saving an unmodified page under a
    // new name leaves that flag unchanged.
    UpdateTitle();
    return true;
}

bool THtmlEditorWindow::Save()
{
    if (m_path.isEmpty())
        return SaveAs();
    return WriteTo(m_path);
}

bool THtmlEditorWindow::SaveAs()
{
    const QString path = IPrompt::Instance().SaveFileName("Save As", m_path, Filter);
    if (path.isEmpty())
        return false;
    return WriteTo(path);
}

// True means the caller may discard the current text. Yes counts only if the save succeeds, so a
// cancelled file dialog or a write error keeps the window open and the text in place.
bool THtmlEditorWindow::MaybeSave()
{
    if (!Modified())
        return true;
    const TMsgResult r = IPrompt::Instance().MessageBox("Save the changes to \"" + QFileInfo(m_path).fileName() + "\"?",
                                                        Caption, mbYesNoCancel, miQuestion);
    if (r == mrYes)
        return Save();
    return r == mrNo;
}

void THtmlEditorWindow::OpenActionExecute()
{
    if (!MaybeSave())
        return;
    const QString path = IPrompt::Instance().OpenFileName("Open", QFileInfo(m_path).absolutePath(), Filter);
    if (!path.isEmpty())
        OpenFile(path);
}

void THtmlEditorWindow::UpdateTitle()
{
    const QString name = m_path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_path).fileName();
    setWindowTitle(name + (Modified() ? "*" : "") + " - " + Caption);
}

void THtmlEditorWindow::closeEvent(QCloseEvent* e)
{
    if (MaybeSave())
        e->accept();
    else
        e->ignore();
}
