#pragma once

// Talking to the server directly: a typed command line (followed by SYST),
// the server's system shown in the information window, and the user's own
// saved command lines ("My command"), which live as entries of a menu after
// its three fixed entries (add, remove, separator) and are kept in
// Quote.dat. Each entry keeps its command line in its data, exactly as
// typed; the caption shows it with "&" doubled so no accelerator mark is
// made of it. A command line with a line break in it is never sent or kept.

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class ISessionHost;
class TRemoteSession;
class TSendCommandForm;
class TInformationForm;
class TQuoteForm;
class QAction;
class QMenu;
class QWidget;

class TCustomCommands : public QObject {
    Q_OBJECT
public:
    TCustomCommands(ISessionHost& host, TRemoteSession& session, QWidget* dialogParent = nullptr);
    ~TCustomCommands() override;

    // The "My command" menu; its entries from the fourth on run RunMyCommand.
    void SetMenu(QMenu* menu);
    QMenu* Menu() const { return m_menu; }
    static constexpr int FixedItems = 3;

    void Sendcommand1Click();
    void Remotesystem1Click();
    void Add1Click();
    void Remove1Click();
    void RunMyCommand(const QAction& item);

    // Quote.dat: read at start-up (a missing file gives no commands; every
    // line, an empty one too, is one command) and written whole at close.
    void LoadMyCommands(const QString& path);
    bool SaveMyCommands(const QString& path) const;

    // The user's command lines in menu order.
    QStringList Commands() const;
    QAction* AppendCommand(const QString& command);
    static QString CommandOf(const QAction& item);

    TSendCommandForm& SendCommandForm();
    TInformationForm& InformationForm();
    TQuoteForm& QuoteForm();

private:
    bool Refuse(const QString& line);

    ISessionHost& m_host;
    TRemoteSession& m_session;
    QPointer<QMenu> m_menu;
    QPointer<TSendCommandForm> m_send;
    QPointer<TInformationForm> m_info;
    QPointer<TQuoteForm> m_quote;
};
