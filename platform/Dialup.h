#pragma once

// Dial-up connections: the phonebook entries a user can dial, the active
// connections, and dialling and hanging up. The program reaches them only
// through IDialup; TNetworkManagerDialup (NetworkManager over D-Bus) is the
// real one, TMemoryDialup an in-memory stand-in for tests.
//
// Every operation returns 0 on success or an error number; ErrorText()
// turns an error number into the text shown to the user. Everything runs on
// the user-interface thread: status notifications arrive from the event loop.
//
// Dialling from a window:
//   QString handle;
//   int err = dialup.Dial(params, [](int state, int error) { ... }, handle);
// Dialling and waiting for the outcome (the scheduler):
//   int err = dialup.DialAndWait(params, handle, 60000); // 0 = connected
//   ...
//   dialup.HangUp(handle);

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The connection states a status notification reports (the numbers of the
// classic dial-up states; only some of them occur on a given platform).
enum TDialState {
    dsOpenPort = 0,
    dsConnectDevice = 2,
    dsAuthenticate = 5,
    dsAuthProject = 10,
    dsProjected = 18,
    dsConnected = 8192,
    dsDisconnected = 8193,
};

// Error numbers. Numbers from DialReasonBase on are the reasons a dial
// failed, as the platform reports them (DialReasonBase + reason).
enum TDialError {
    deOk = 0,
    deNoService = 1,     // no dial-up service on this system
    deNoEntry = 2,       // no entry of that name
    deNoSecrets = 3,     // the service cannot give the entry's secrets
    deBadName = 4,       // an entry name holding a line break or "/"
    deNoConnection = 5,  // no such active connection
    deServiceError = 6,  // the service refused; ErrorText() tells its own words
    deNoEditor = 7,      // the connection editor could not be started
    deTimeout = 8,       // DialAndWait gave up
    deNotSupported = 9,  // the entry's kind has no such setting
    DialReasonBase = 1000,
};

// The dial parameters of an entry: what is dialled with and what "Get/Set
// params" read and store.
struct TDialParams {
    QString EntryName;
    QString UserName;
    QString Password;
};

// An entry as the program's own entry editor shows it.
struct TDialEntry {
    QString Name;
    QString Kind; // "pppoe", "gsm", "cdma", "bluetooth", "vpn"
    QString UserName;
    QString Password;
    bool PasswordStored = false;
    QString Service; // PPPoE service name; empty for the other kinds
};

// One active dial-up connection.
struct TDialConnection {
    QString Handle; // identifies the connection for GetConnectStatus and HangUp
    QString EntryName;
    QString DeviceType;
    QString DeviceName;
};

class IDialup {
public:
    using TNotify = std::function<void(int state, int error)>;

    virtual ~IDialup() = default;

    // Entry names in the order the service gives them.
    virtual int EnumEntries(QStringList& names) = 0;

    // The desktop's own connection editor, when one is installed. Without
    // it the program edits PPPoE entries in a dialog of its own through
    // CreateEntry, GetEntry and SetEntry.
    virtual bool HasEntryEditor() const = 0;
    // Opens the desktop's editor for a new entry (empty name) or an entry.
    virtual int OpenEntryEditor(const QString& entryName) = 0;

    // A new PPPoE entry.
    virtual int CreateEntry(const TDialEntry& entry) = 0;
    virtual int GetEntry(const QString& name, TDialEntry& entry) = 0;
    // Stores the fields of `entry` (a new name renames it); an empty
    // password keeps the stored one.
    virtual int SetEntry(const QString& name, const TDialEntry& entry) = 0;

    virtual int RenameEntry(const QString& oldName, const QString& newName) = 0;
    virtual int DeleteEntry(const QString& name) = 0;

    // User name and password stored for params.EntryName; passwordStored
    // tells whether a password is stored.
    virtual int GetEntryDialParams(TDialParams& params, bool& passwordStored) = 0;
    // Stores user name and password; an empty password keeps the stored one.
    virtual int SetEntryDialParams(const TDialParams& params) = 0;

    // Starts dialling params.EntryName with params.UserName and
    // params.Password (empty ones: the stored ones). Values other than the
    // stored ones serve this connection only; nothing is stored. `notify` is
    // called from the event loop at each state change until the connection
    // is up or has failed; the connection handle is set when the start
    // succeeded.
    virtual int Dial(const TDialParams& params, TNotify notify, QString& handle) = 0;

    virtual int EnumConnections(QList<TDialConnection>& connections) = 0;
    virtual int GetConnectStatus(const QString& handle, int& state, int& error) = 0;
    virtual int HangUp(const QString& handle) = 0;

    virtual QString ErrorText(int error) const = 0;

    // Called from the event loop when entries were added, changed or
    // removed by someone else (the desktop's connection editor, say).
    std::function<void()> OnEntriesChanged;

    // Dials and runs the event loop until the connection is up (0), has
    // failed (its error) or timeoutMs have passed (deTimeout; the dial is
    // then hung up).
    int DialAndWait(const TDialParams& params, QString& handle, int timeoutMs);

    // An entry name must not hold a line break or "/" (it becomes a
    // profile name and, on some systems, a file name).
    static bool ValidEntryName(const QString& name);

    // The program's instance: NetworkManager on the system bus unless
    // another one was installed (the caller keeps ownership; nullptr
    // restores the default).
    static IDialup& Instance();
    static void SetInstance(IDialup* dialup);

protected:
    // The texts of the error numbers every implementation shares.
    static QString CommonErrorText(int error);
};
