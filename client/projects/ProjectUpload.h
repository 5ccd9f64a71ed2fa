#pragma once

// "Upload project": one project of the tree into the current remote folder,
// in one of four modes, with the status page <project>.htm in the program's
// folder recording each uploaded file with its local modification time and
// size; "only changed" uploads compare both with the file as it is now.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class ISessionHost;
class QStandardItem;
class TCheckedRemoteWalk;
class TRemoteSession;

enum TProjectUploadMode { pmStructure = 1, pmAll = 2, pmChanged = 3, pmUpdate = 4 };

class TProjectUpload {
public:
    TProjectUpload(ISessionHost& host, TRemoteSession& session);

    // 0 no case, 1 upper case, else lower case; no case when unset.
    std::function<int()> NameCase;

    static QString HeaderLine();
    // The status page of a project: its name made a safe file name, ".htm",
    // in the program's folder.
    static QString StatusPagePath(const QString& projectName);
    // dd<sep>MM<sep>yyyy with the locale's date separator.
    static QString DateText(const QDate& date);
    // A file's entry on the status page: "<LI>" + path + " Date:" + the
    // date, the time to the millisecond and the size, as the change test
    // compares them ("<LI>/w/a.htm Date:12.05.2008 14:03:27.120 Size:5120").
    static QString EntryLine(const QString& localPath, const QDateTime& modified, qint64 size);

    // Uploads one project node. Returns true when the status page was
    // written (modes 2 to 4, not stopped); `page` gets its path.
    bool UploadProject(QStandardItem* project, TProjectUploadMode mode, QString* page = nullptr);

    const QStringList& NewStatus() const { return m_newStatus; }

    // The change test: true when the file must go up; `modified` gets the
    // file's local modification time. An unchanged file's old entry is
    // copied into the new status.
    bool IsProjectFileChanged(const QString& localPath, QDateTime& modified);

private:
    bool Walk(QStandardItem* parent, TProjectUploadMode mode);
    void Structure(QStandardItem* parent);
    // The remote name of a folder node, entering it (and creating it when
    // `create`); false when it is skipped.
    bool EnterFolder(const QString& text, bool create);
    bool UploadFileNode(const QStandardItem& node, TProjectUploadMode mode);
    QString Cased(const QString& name) const;
    void MakeRemoteFolderCased(const QString& name);

    ISessionHost& m_host;
    TRemoteSession& m_session;
    TCheckedRemoteWalk* m_walk = nullptr;
    QStringList m_oldStatus;
    QHash<QString, int> m_oldEntries; // local path -> its first entry line in m_oldStatus
    QStringList m_newStatus;
    bool m_connectionLost = false;
};
