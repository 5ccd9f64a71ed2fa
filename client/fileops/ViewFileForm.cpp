#include "ViewFileForm.h"

#include "ProgramFolder.h"
#include "Prompt.h"

#include <QAction>
#include <QCloseEvent>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>

namespace {

const QString LayoutFile = QStringLiteral("viewsettings.dat");

void SaveLayout(QMainWindow& w)
{
    QSaveFile f(Platform::ProgramFile(LayoutFile));
    if (f.open(QIODevice::WriteOnly)) {
        QDataStream out(&f);
        out << w.saveState();
        f.commit();
    }
}

void LoadLayout(QMainWindow& w)
{
    QFile f(Platform::ProgramFile(LayoutFile));
    if (!f.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&f);
    QByteArray state;
    in >> state;
    if (in.status() == QDataStream::Ok)
        w.restoreState(state);
}

} // namespace

TViewFileForm::TViewFileForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("ViewFileForm");
    setWindowTitle("View File");
    resize(640, 480);

    m_fileText = new QTextEdit(this);
    m_fileText->setObjectName("FileText");
    m_fileText->setLineWrapMode(QTextEdit::NoWrap);
    m_fileText->setAcceptRichText(false);
    m_fileText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fileText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_fileText->setFont(QFont(QStringLiteral("Monospace"), 10));
    setCentralWidget(m_fileText);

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

    connect(Action("SaveAction"), &QAction::triggered, this, [this] { SaveActionExecute(); });
    connect(Action("PrintAction"), &QAction::triggered, this, [this] { PrintActionExecute(); });
    connect(Action("CloseAction"), &QAction::triggered, this, [this] { close(); });
    connect(Action("Action1"), &QAction::triggered, m_fileText, &QTextEdit::undo);
    connect(Action("CutAction"), &QAction::triggered, m_fileText, &QTextEdit::cut);
    connect(Action("CopyAction"), &QAction::triggered, m_fileText, &QTextEdit::copy);
    connect(Action("PasteAction"), &QAction::triggered, m_fileText, &QTextEdit::paste);
    connect(Action("SelectAllAction"), &QAction::triggered, m_fileText, &QTextEdit::selectAll);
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
    addAction(a);
    return a;
}

QAction* TViewFileForm::Action(const QString& name) const { return findChild<QAction*>(name); }

void TViewFileForm::BeginView(const QString& jobTitle)
{
    m_jobTitle = jobTitle;
    // Lines that arrive are not steps the user can undo.
    m_fileText->document()->setUndoRedoEnabled(false);
    m_fileText->clear();
    m_empty = true;
}

void TViewFileForm::AppendLine(const QString& line)
{
    QTextCursor c(m_fileText->document());
    c.movePosition(QTextCursor::End);
    if (!m_empty)
        c.insertBlock();
    c.insertText(line);
    m_empty = false;
}

void TViewFileForm::SetText(const QString& text)
{
    m_fileText->setPlainText(text);
    m_empty = text.isEmpty();
}

void TViewFileForm::EndView() { m_fileText->document()->setUndoRedoEnabled(true); }

QString TViewFileForm::Text() const { return m_fileText->toPlainText(); }

QByteArray TViewFileForm::ToRtf(const QString& text, const QFont& font)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern ";
    for (QChar ch : font.family())
        if (ch.unicode() >= 32 && ch.unicode() < 127 && ch != '{' && ch != '}' && ch != '\\' && ch != ';')
            out += char(ch.unicode());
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
        LoadLayout(*this);
    }
}

void TViewFileForm::closeEvent(QCloseEvent* e)
{
    SaveLayout(*this);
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
    if (form->isVisible())
        form->hide();
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    form->raise();
    form->activateWindow();
    return *form;
}
