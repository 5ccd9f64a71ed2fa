/*
 * Shows text in a window, line by line or all at once, and lets the user save, print or restyle
 * it. A view starts with BeginView, takes its content from AppendLine or SetText and finishes with
 * EndView, which turns undo back on. Received lines gather in m_pending; FlushLines moves them to
 * the text area when m_flushTimer fires, or at once when Text or EndView needs them. m_empty tells
 * FlushLines whether to replace the content or add to it. ShowTextInViewer runs the whole sequence
 * for a ready text and makes the window modal.
 */
#include "ViewFileForm.h"

#include "ProgramFolder.h"
#include "Prompt.h"
#include "WindowLayout.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>

namespace {

const QString LayoutFile = QStringLiteral("viewsettings.dat");

} // namespace

TViewFileForm::TViewFileForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("ViewFileForm");
    setWindowTitle("View File");
    resize(640, 480);

    m_fileText = new QPlainTextEdit(this);
    m_fileText->setObjectName("FileText");
    m_fileText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_fileText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fileText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fileText->setFont(QFont(QStringLiteral("Monospace"), 10));
    setCentralWidget(m_fileText);
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(30);
    connect(m_flushTimer, &QTimer::timeout, this, [this] { FlushLines(); });

    const QStyle* st = style();
    NewAction("SaveAction", "Save", QKeySequence::Save)->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    NewAction("PrintAction", "Print", QKeySequence::Print);
    NewAction("CloseAction", "Close", QKeySequence(Qt::Key_Escape))
        ->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    NewAction("Action1", "Undo", QKeySequence());
    NewAction("CutAction", "Cut", QKeySequence());
    NewAction("CopyAction", "Copy", QKeySequence());
    NewAction("PasteAction", "Paste", QKeySequence());
    NewAction("SelectAllAction", "Select All", QKeySequence());
    NewAction("FontAction", "Font", QKeySequence());

    // Action finds an action by its object name, so the names here and in the menu and toolbar
    // lists below must match those given to NewAction; a misspelt one yields a null pointer.
    connect(Action("SaveAction"), &QAction::triggered, this, [this] { SaveActionExecute(); });
    connect(Action("PrintAction"), &QAction::triggered, this, [this] { PrintActionExecute(); });
    connect(Action("CloseAction"), &QAction::triggered, this, [this] { close(); });
    connect(Action("Action1"), &QAction::triggered, m_fileText, &QPlainTextEdit::undo);
    connect(Action("CutAction"), &QAction::triggered, m_fileText, &QPlainTextEdit::cut);
    connect(Action("CopyAction"), &QAction::triggered, m_fileText, &QPlainTextEdit::copy);
    connect(Action("PasteAction"), &QAction::triggered, m_fileText, &QPlainTextEdit::paste);
    connect(Action("SelectAllAction"), &QAction::triggered, m_fileText, &QPlainTextEdit::selectAll);
    connect(Action("FontAction"), &QAction::triggered, this, [this] { FontActionExecute(); });

    QMenuBar* bar = menuBar();
    bar->setObjectName("ActionMainMenuBar1");
    QMenu* file = bar->addMenu("&File");
    file->addAction(Action("SaveAction"));
    file->addAction(Action("PrintAction"));
    file->addSeparator();
    file->addAction(Action("CloseAction"));
    QMenu* edit = bar->addMenu("&Edit");
    for (const char* n : {"Action1", "CutAction", "CopyAction", "PasteAction", "SelectAllAction"})
        edit->addAction(Action(n));
    edit->addSeparator();
    edit->addAction(Action("FontAction"));

    QToolBar* tb = addToolBar("View");
    tb->setObjectName("ActionToolBar1");
    tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char* n : {"SaveAction", "PrintAction", "FontAction", "CopyAction", "CloseAction"})
        tb->addAction(Action(n));
}

QAction* TViewFileForm::NewAction(const QString& name, const QString& caption, const QKeySequence& key)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    // Adding the action to the window itself lets its shortcut work even when no menu or toolbar
    // holds it.
    addAction(a);
    return a;
}

QAction* TViewFileForm::Action(const QString& name) const { return findChild<QAction*>(name); }

void TViewFileForm::BeginView(const QString& jobTitle)
{
    m_jobTitle = jobTitle;
    // Lines that arrive are not steps the user can undo.
    m_fileText->document()->setUndoRedoEnabled(false);
    // Lines still waiting from an earlier view are dropped and the timer is stopped, or they would
    // turn up in the new view.
    m_pending.clear();
    m_flushTimer->stop();
    m_fileText->clear();
    m_empty = true;
}

void TViewFileForm::AppendLine(const QString& line)
{
    // Lines that arrive together are shown together: one update of the text
    // area per batch keeps a large file fast, and a batch never waits longer
    // than a moment.
    m_pending << line;
    // A running timer is not restarted, else a steady stream of lines would keep putting the
    // update off. Lines arriving at 0, 10 and 25 ms appear together at about 30 ms.
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
}

void TViewFileForm::FlushLines()
{
    m_flushTimer->stop();
    if (m_pending.isEmpty())
        return;
    // Three waiting lines become one text with two line breaks and none at the end, since
    // appendPlainText starts a new paragraph by itself.
    const QString text = m_pending.join(QLatin1Char('\n'));
    m_pending.clear();
    if (m_empty)
        m_fileText->setPlainText(text);
    else
        m_fileText->appendPlainText(text);
    m_empty = false;
}

void TViewFileForm::SetText(const QString& text)
{
    // Waiting lines are thrown away because the given text replaces everything. m_empty then
    // follows that text, so a later AppendLine adds to it unless it was empty.
    m_pending.clear();
    m_flushTimer->stop();
    m_fileText->setPlainText(text);
    m_empty = text.isEmpty();
}

void TViewFileForm::EndView()
{
    // The last lines may still be waiting for the timer; they go in before undo is enabled, so
    // that the user cannot undo them.
    FlushLines();
    m_fileText->document()->setUndoRedoEnabled(true);
}

QString TViewFileForm::Text()
{
    FlushLines();
    return m_fileText->toPlainText();
}

QByteArray TViewFileForm::ToRtf(const QString& text, const QFont& font)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern ";
    // Braces, backslash and semicolon have a meaning in the font table, so they are left out of
    // the family name, as is everything outside printable ASCII.
    for (QChar ch : font.family())
        if (ch.unicode() >= 32 && ch.unicode() < 127 && ch != '{' && ch != '}' && ch != '\\' && ch != ';')
            out += char(ch.unicode());
    // RTF counts font sizes in half points, so 10 points become 20. A font sized in pixels has a
    // pointSize of -1 and gets 20 as well.
    const int halfPoints = font.pointSize() > 0 ? font.pointSize() * 2 : 20;
    out += ";}}\n\\f0\\fs" + QByteArray::number(halfPoints) + " ";
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        for (qsizetype k = 0; k < line.size(); ++k) {
            const char16_t u = line[k].unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u >= 32 && u < 128) {
                out += char(u);
            } else if (u >= 128) {
                // RTF wants a signed 16-bit number for every UTF-16 unit, then a fallback character.
                out += "\\u" + QByteArray::number(qint16(u)) + "?";
            }
        }
        if (i + 1 < lines.size())
            out += "\\par\n";
    }
    out += "}\n";
    return out;
}

void TViewFileForm::SaveActionExecute()
{
    QString path = IPrompt::Instance().SaveFileName("Save", QString(), "RTF files (*.rtf);;All files (*)");
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += ".rtf";
    // QSaveFile writes to a temporary file and puts it in place only at commit, so a failed write
    // leaves an existing file as it was.
    QSaveFile f(path);
    const QByteArray bytes = ToRtf(Text(), m_fileText->font());
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        IPrompt::Instance().MessageBox("Could not save the text to \"" + path + "\": " + f.errorString(), "Error!",
                                       mbOk, miError);
}

void TViewFileForm::PrintActionExecute()
{
    QPrinter printer;
    printer.setDocName(m_jobTitle);
    if (!IPrompt::Instance().PrintSetup(printer, "Print"))
        return;
    m_fileText->document()->print(&printer);
}

void TViewFileForm::FontActionExecute()
{
    QFont font = m_fileText->font();
    if (!IPrompt::Instance().ChooseFont(font, "Font"))
        return;
    m_fileText->setFont(font);
    m_fileText->document()->setDefaultFont(font);
    // Text typed or pasted with a format of its own follows the new font too.
    QTextCursor c(m_fileText->document());
    c.select(QTextCursor::Document);
    QTextCharFormat f;
    f.setFont(font);
    c.mergeCharFormat(f);
}

void TViewFileForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_layoutLoaded) {
        m_layoutLoaded = true;
        Platform::LoadWindowLayout(*this, LayoutFile);
    }
}

void TViewFileForm::closeEvent(QCloseEvent* e)
{
    Platform::SaveWindowLayout(*this, LayoutFile);
    // The window object outlives its closing and is reused, so the modality set by
    // ShowTextInViewer is undone here; otherwise the next ordinary view would block the
    // application too.
    setWindowModality(Qt::NonModal);
    e->accept();
    if (OnClosed)
        OnClosed();
}

TViewFileForm& ShowTextInViewer(QWidget* parent, const QString& caption, const QString& text)
{
    TViewFileForm* form = parent ? parent->findChild<TViewFileForm*>("ViewFileForm", Qt::FindDirectChildrenOnly)
                                 : nullptr;
    if (!form)
        form = new TViewFileForm(parent);
    form->BeginView(caption);
    form->SetText(text);
    form->EndView();
    // A new modality takes effect only when the window is shown again, so a visible viewer is
    // hidden first. Hiding sends no close event, so OnClosed is not called here.
    if (form->isVisible())
        form->hide();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    form->raise();
    form->activateWindow();
    return *form;
}
