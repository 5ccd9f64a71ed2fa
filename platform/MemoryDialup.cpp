/*
 * Plays a dial-up service from lists in memory, so callers can be exercised without a network. The
 * operations here first log themselves and look up a forced error, then work on the entry and
 * connection lists. A dial takes its course from a script: the final state is recorded at once,
 * while the notifications follow from the event loop. Status queries and hanging up then use the
 * handle that the dial returned.
 */
#include "MemoryDialup.h"

#include <QTimer>

// Logs the call before looking up its error, so failed calls appear in the log too. Callers run
// this before their own checks: a forced error hides a bad name or a missing entry.
int TMemoryDialup::Failure(const QString& op, const QString& args)
{
    Calls.append(op + "(" + args + ")");
    return Fail.value(op, deOk);
}

// Exact, case-sensitive match; with duplicate names the first one is found, and -1 means none.
int TMemoryDialup::IndexOf(const QString& name) const
{
    for (int i = 0; i < Entries.size(); ++i)
        if (Entries[i].Name == name)
            return i;
    return -1;
}

int TMemoryDialup::EnumEntries(QStringList& names)
{
    // Cleared before the forced error is looked up, so a failed call leaves no old names behind.
    names.clear();
    if (const int err = Failure("EnumEntries", QString()))
        return err;
    for (const TDialEntry& e : Entries)
        names.append(e.Name);
    return deOk;
}

int TMemoryDialup::OpenEntryEditor(const QString& entryName)
{
    if (const int err = Failure("OpenEntryEditor", entryName))
        return err;
    return EditorInstalled ? deOk : deNoEditor;
}

int TMemoryDialup::CreateEntry(const TDialEntry& entry)
{
    if (const int err = Failure("CreateEntry", entry.Name))
        return err;
    if (!ValidEntryName(entry.Name))
        return deBadName;
    // Works on a copy: the kind is fixed and the stored flag follows from the password, whatever
    // the caller put in those fields. Duplicate names are accepted.
    TDialEntry e = entry;
    e.Kind = "pppoe";
    e.PasswordStored = !e.Password.isEmpty();
    Entries.append(e);
    return deOk;
}

int TMemoryDialup::GetEntry(const QString& name, TDialEntry& entry)
{
    if (const int err = Failure("GetEntry", name))
        return err;
    const int i = IndexOf(name);
    if (i < 0)
        return deNoEntry;
    entry = Entries[i];
    return deOk;
}

int TMemoryDialup::SetEntry(const QString& name, const TDialEntry& entry)
{
    if (const int err = Failure("SetEntry", name + "," + entry.Name))
        return err;
    if (!ValidEntryName(entry.Name))
        return deBadName;
    const int i = IndexOf(name);
    if (i < 0)
        return deNoEntry;
    // Edited in place, so the entry keeps its position; its kind is left as it was.
    TDialEntry& e = Entries[i];
    e.Name = entry.Name;
    e.UserName = entry.UserName;
    e.Service = entry.Service;
    if (!entry.Password.isEmpty()) {
        e.Password = entry.Password;
        e.PasswordStored = true;
    }
    return deOk;
}

int TMemoryDialup::RenameEntry(const QString& oldName, const QString& newName)
{
    if (const int err = Failure("RenameEntry", oldName + "," + newName))
        return err;
    if (!ValidEntryName(newName))
        return deBadName;
    const int i = IndexOf(oldName);
    if (i < 0)
        return deNoEntry;
    Entries[i].Name = newName;
    return deOk;
}

int TMemoryDialup::DeleteEntry(const QString& name)
{
    if (const int err = Failure("DeleteEntry", name))
        return err;
    const int i = IndexOf(name);
    if (i < 0)
        return deNoEntry;
    Entries.removeAt(i);
    return deOk;
}

int TMemoryDialup::GetEntryDialParams(TDialParams& params, bool& passwordStored)
{
    passwordStored = false;
    if (const int err = Failure("GetEntryDialParams", params.EntryName))
        return err;
    const int i = IndexOf(params.EntryName);
    if (i < 0)
        return deNoEntry;
    params.UserName = Entries[i].UserName;
    // A password present without the stored flag is not handed out.
    params.Password = Entries[i].PasswordStored ? Entries[i].Password : QString();
    passwordStored = Entries[i].PasswordStored;
    return deOk;
}

int TMemoryDialup::SetEntryDialParams(const TDialParams& params)
{
    if (const int err = Failure("SetEntryDialParams", params.EntryName + "," + params.UserName))
        return err;
    const int i = IndexOf(params.EntryName);
    if (i < 0)
        return deNoEntry;
    // An empty user name does overwrite the old one, unlike an empty password.
    Entries[i].UserName = params.UserName;
    if (!params.Password.isEmpty()) {
        Entries[i].Password = params.Password;
        Entries[i].PasswordStored = true;
    }
    return deOk;
}

int TMemoryDialup::Dial(const TDialParams& params, TNotify notify, QString& handle)
{
    // Emptied first, so a failed dial cannot leave the handle of an earlier one.
    handle.clear();
    if (const int err = Failure("Dial", params.EntryName + "," + params.UserName))
        return err;
    if (IndexOf(params.EntryName) < 0)
        return deNoEntry;
    handle = QString("mem:%1").arg(++m_next);
    // A copy, so the steps of this dial stay fixed. Only a script ending in dsConnected without an
    // error adds a connection, and it is listed before the first notification arrives.
    const QList<TStep> script = DialScript;
    if (!script.isEmpty() && script.last().State == dsConnected && script.last().Error == 0)
        Connections.append({handle, params.EntryName, "modem", "ppp0"});
    // Holds the outcome from the start: with dsOpenPort then dsConnected, a status query already
    // reports dsConnected. An empty script stays at dsOpenPort and sends no notifications, which
    // lets DialAndWait run into its timeout.
    Status.insert(handle, script.isEmpty() ? TStep{dsOpenPort, 0} : script.last());
    // One step per event-loop turn, as a real dial reports them.
    for (int i = 0; i < script.size(); ++i)
        QTimer::singleShot(i, this, [notify, step = script[i]] {
            // The timer is tied to this object, so steps still pending when it is destroyed are
            // dropped.
            if (notify)
                notify(step.State, step.Error);
        });
    return deOk;
}

int TMemoryDialup::EnumConnections(QList<TDialConnection>& connections)
{
    connections.clear();
    if (const int err = Failure("EnumConnections", QString()))
        return err;
    connections = Connections;
    return deOk;
}

int TMemoryDialup::GetConnectStatus(const QString& handle, int& state, int& error)
{
    if (const int err = Failure("GetConnectStatus", handle))
        return err;
    // A handle without a recorded status counts as connected, which covers connections put into
    // the list without a dial.
    const TStep s = Status.value(handle, TStep{dsConnected, 0});
    state = s.State;
    error = s.Error;
    return deOk;
}

int TMemoryDialup::HangUp(const QString& handle)
{
    if (const int err = Failure("HangUp", handle))
        return err;
    // Only listed connections can be hung up; a dial whose script did not end connected gives
    // deNoConnection.
    for (int i = 0; i < Connections.size(); ++i)
        if (Connections[i].Handle == handle) {
            Connections.removeAt(i);
            // The status is overwritten rather than removed, because a missing one would read as
            // connected.
            Status.insert(handle, {dsDisconnected, 0});
            return deOk;
        }
    return deNoConnection;
}
