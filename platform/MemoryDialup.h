#pragma once

// IDialup kept in memory, for tests of the windows and the scheduler: a
// phonebook of entries, a list of active connections, and a dial script
// (the states a dial passes through, delivered one per event-loop turn).
// Each operation can be made to fail with a chosen error number.

#include "Dialup.h"

#include <QMap>
#include <QObject>

class TMemoryDialup : public QObject, public IDialup {
    Q_OBJECT
public:
    struct TStep {
        int State;
        int Error;
    };

    explicit TMemoryDialup(QObject* parent = nullptr) : QObject(parent) {}

    // The phonebook, in order.
    QList<TDialEntry> Entries;
    // The active connections; a successful dial appends one.
    QList<TDialConnection> Connections;
    // The state (and error) GetConnectStatus reports, by handle.
    QMap<QString, TStep> Status;
    // The states each dial passes through. The default ends connected.
    QList<TStep> DialScript{{dsOpenPort, 0}, {dsConnectDevice, 0}, {dsAuthenticate, 0}, {dsConnected, 0}};
    // Operation name ("EnumEntries", "Dial", "HangUp", ...) -> error it fails with.
    QMap<QString, int> Fail;
    // Every call, as "Name(arguments)"; passwords are never recorded.
    QStringList Calls;
    bool EditorInstalled = false;

    int EnumEntries(QStringList& names) override;
    bool HasEntryEditor() const override { return EditorInstalled; }
    int OpenEntryEditor(const QString& entryName) override;
    int CreateEntry(const TDialEntry& entry) override;
    int GetEntry(const QString& name, TDialEntry& entry) override;
    int SetEntry(const QString& name, const TDialEntry& entry) override;
    int RenameEntry(const QString& oldName, const QString& newName) override;
    int DeleteEntry(const QString& name) override;
    int GetEntryDialParams(TDialParams& params, bool& passwordStored) override;
    int SetEntryDialParams(const TDialParams& params) override;
    int Dial(const TDialParams& params, TNotify notify, QString& handle) override;
    int EnumConnections(QList<TDialConnection>& connections) override;
    int GetConnectStatus(const QString& handle, int& state, int& error) override;
    int HangUp(const QString& handle) override;
    QString ErrorText(int error) const override { return CommonErrorText(error); }

private:
    int Failure(const QString& op, const QString& args);
    int IndexOf(const QString& name) const;
    int m_next = 0;
};
