/*
 * Sends raw FTP commands, typed once or kept as items of a menu, and shows the server's system
 * reply. The menu itself is the store of the user's commands: those after the first FixedItems
 * actions are listed, saved, removed and run from there, and loading appends to it. A command
 * about to be sent goes through Refuse and then reaches Quote by way of the client's local file
 * name.
 */
#include "CustomCommands.h"

#include "InformationForm.h"
#include "NameCaseText.h"
#include "QuoteForm.h"
#include "SendCommandForm.h"

#include "Ftpcli.h"
#include "Prompt.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "TextFile.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

namespace {
const QString ErrorCaption = QStringLiteral("Error!");
const QString CommandLineBreak = QStringLiteral("The command holds a line break (CR or LF); nothing was sent");
const char* const CommandProperty = "myCommand";
} // namespace

TCustomCommands::TCustomCommands(ISessionHost& host, TRemoteSession& session, QWidget* dialogParent)
    : m_host(host)
    , m_session(session)
    , m_send(new TSendCommandForm(dialogParent))
    , m_info(new TInformationForm(dialogParent))
    , m_quote(new TQuoteForm(dialogParent))
{
}

// The three dialogs are deleted here, so they do not stay behind with a dialogParent that lives
// longer.
TCustomCommands::~TCustomCommands()
{
    delete m_send.data();
    delete m_info.data();
    delete m_quote.data();
}

TSendCommandForm& TCustomCommands::SendCommandForm() { return *m_send; }
TInformationForm& TCustomCommands::InformationForm() { return *m_info; }
TQuoteForm& TCustomCommands::QuoteForm() { return *m_quote; }

// The old menu is disconnected first, else its items would go on running commands here. The
// handler reacts only to actions carrying the command property, so the fixed items pass by. A null
// menu is allowed.
void TCustomCommands::SetMenu(QMenu* menu)
{
    if (m_menu)
        disconnect(m_menu, nullptr, this, nullptr);
    m_menu = menu;
    if (m_menu)
        connect(m_menu, &QMenu::triggered, this, [this](QAction* a) {
            if (a && a->property(CommandProperty).isValid())
                RunMyCommand(*a);
        });
}

// Returns true when the line must not be sent, after logging and telling why. FTP ends a command
// at the line break, so the rest would go out as a second command.
bool TCustomCommands::Refuse(const QString& line)
{
    if (TNameCaseText::OneLine(line))
        return false;
    m_host.Log(CommandLineBreak);
    m_host.Prompt().MessageBox(CommandLineBreak, ErrorCaption, mbOk, miInformation);
    return true;
}

void TCustomCommands::Sendcommand1Click()
{
    if (m_host.Prompt().ExecModal(*m_send) != QDialog::Accepted)
        return;
    const QString line = m_send->CommandLine();
    if (Refuse(line))
        return;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    ftp.SetHostFileName(QString());
    ftp.SetLocalFileName(line);
    ftp.Quote();
    ftp.Syst();
}

void TCustomCommands::Remotesystem1Click()
{
    m_info->InfoMemo()->clear();
    // While SYST runs, its reply lines (215, or 214 from some servers) go to
    // the information window.
    auto previous = m_session.InfoSink;
    // Each reply text is added to the window, which is then shown modally. The earlier sink is put
    // back after Syst returns, so later replies go where they went before.
    m_session.InfoSink = [this](const QString& text) {
        m_info->InfoMemo()->appendPlainText(text);
        m_host.Prompt().ExecModal(*m_info);
    };
    m_host.RuzIveDarezi().Syst();
    m_session.InfoSink = previous;
}

// The property holds the exact command. The caption may differ from it: "A&B" is shown through the
// text "A&&B", because a single ampersand would mark a shortcut key.
QString TCustomCommands::CommandOf(const QAction& item)
{
    const QVariant v = item.property(CommandProperty);
    return v.isValid() ? v.toString() : item.text();
}

// The order is that of the menu, which Remove1Click relies on when it turns a row back into an
// action.
QStringList TCustomCommands::Commands() const
{
    QStringList out;
    if (!m_menu)
        return out;
    const QList<QAction*> items = m_menu->actions();
    for (qsizetype i = FixedItems; i < items.size(); ++i)
        out << CommandOf(*items[i]);
    return out;
}

QAction* TCustomCommands::AppendCommand(const QString& command)
{
    if (!m_menu)
        return nullptr;
    QString caption = command;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    QAction* a = m_menu->addAction(caption);
    a->setProperty(CommandProperty, command);
    return a;
}

void TCustomCommands::Add1Click()
{
    QString value;
    if (!m_host.Prompt().InputBox("New command", "Enter new command", value))
        return;
    if (Refuse(value))
        return;
    // The separator's caption counts too, so "-" is taken.
    QStringList taken{QStringLiteral("-")};
    taken << Commands();
    // The comparison is exact, so "NOOP" and "noop" can both be added.
    if (taken.contains(value, Qt::CaseSensitive)) {
        m_host.Prompt().MessageBox("This command already exists", ErrorCaption, mbOk, miInformation);
        return;
    }
    AppendCommand(value);
}

void TCustomCommands::RunMyCommand(const QAction& item)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (!ftp.Connected()) {
        m_host.Prompt().MessageBox("Client has not connected to server", ErrorCaption, mbOk, miInformation);
        return;
    }
    const QString line = CommandOf(item);
    // Checked again at sending, since commands loaded from a file were added without this test.
    if (Refuse(line))
        return;
    ftp.SetLocalFileName(line);
    ftp.Quote();
}

void TCustomCommands::Remove1Click()
{
    m_quote->SetCommands(Commands());
    if (m_host.Prompt().ExecModal(*m_quote) != QDialog::Accepted || !m_menu)
        return;
    const int row = m_quote->Selected();
    const QList<QAction*> items = m_menu->actions();
    // Row 0 is the action at index FixedItems. The menu is read again after the dialog closes, so
    // the index is checked against its present size.
    if (row < 0 || FixedItems + row >= items.size())
        return;
    QAction* a = items[FixedItems + row];
    m_menu->removeAction(a);
    // removeAction only takes the action out of the menu; it still has to be deleted, which is
    // left to the event loop.
    a->deleteLater();
}

// Appends to what the menu already holds, without a test for duplicates, so loading the same file
// twice lists its commands twice.
void TCustomCommands::LoadMyCommands(const QString& path)
{
    for (const QString& line : TextFile::ReadLines(path))
        AppendCommand(line);
}

// Writes the exact commands, not the captions, so loading them again gives the same text. Without
// a menu the list written is empty.
bool TCustomCommands::SaveMyCommands(const QString& path) const
{
    return TextFile::WriteLines(path, Commands());
}
