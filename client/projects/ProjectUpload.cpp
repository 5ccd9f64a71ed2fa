#include "ProjectUpload.h"

#include "CheckedRemoteWalk.h"
#include "Ftpcli.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "ProjectsFile.h"
#include "RemoteListModel.h"
#include "Paths.h"
#include "RemoteSession.h"
#include "SessionHost.h"

#include <QFileInfo>
#include <QLocale>
#include <QStandardItem>

namespace {

QChar DateSeparator()
{
    // The character between the day and the month of the locale's short
    // date; a locale that writes its dates with blanks gets a point.
    const QString f = QLocale().dateFormat(QLocale::ShortFormat);
    for (const QChar c : f)
        if (!c.isLetter() && c != '\'')
            return c.isSpace() ? QChar('.') : c;
    return '.';
}

} // namespace

TProjectUpload::TProjectUpload(ISessionHost& host, TRemoteSession& session) : m_host(host), m_session(session) {}

QString TProjectUpload::HeaderLine()
{
    return QStringLiteral("<center><H2>Ruz IVE Darezi<BR>Uploading Status</H2><hr><H3>Don''t delete this "
                          "file!!!</H3><HR></center>");
}

QString TProjectUpload::StatusPagePath(const QString& projectName)
{
    return Platform::ProgramFile(Paths::SafeLocalName(projectName + ".htm"));
}

QString TProjectUpload::DateText(const QDate& d)
{
    const QChar sep = DateSeparator();
    return QStringLiteral("%1%2%3%2%4")
        .arg(d.day(), 2, 10, QChar('0'))
        .arg(sep)
        .arg(d.month(), 2, 10, QChar('0'))
        .arg(d.year(), 4, 10, QChar('0'));
}

QString TProjectUpload::EntryLine(const QString& localPath, const QDateTime& modified, qint64 size)
{
    return "<LI>" + localPath + " Date:" + DateText(modified.date()) + " " + modified.toString("HH:mm:ss.zzz") +
           " Size:" + QString::number(size);
}

QString TProjectUpload::Cased(const QString& name) const
{
    const int c = NameCase ? NameCase() : 0;
    return c == 0 ? name : c == 1 ? name.toUpper() : name.toLower();
}

void TProjectUpload::MakeRemoteFolderCased(const QString& name)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    ftp.SetHostFileName(Cased(name));
    m_session.CommandHelper(ftp.Mkd());
}

bool TProjectUpload::UploadProject(QStandardItem* project, TProjectUploadMode mode, QString* page)
{
    TCheckedRemoteWalk walk(m_host, m_session);
    walk.StopRequested = [this] { return m_host.TransfersStopped(); };
    m_walk = &walk;
    m_connectionLost = false;
    m_newStatus = {HeaderLine()};
    const QString path = StatusPagePath(project->text());
    m_oldStatus = ProjectsFile::ReadLines(path);
    m_oldEntries.clear();
    for (int i = 0; i < m_oldStatus.size(); ++i) {
        // A file entry: "<LI>" + path + " Date:" + date.
        const QString& line = m_oldStatus[i];
        const qsizetype at = line.lastIndexOf(" Date:");
        if (line.size() >= 5 && line[1] == 'L' && at >= 4 && !m_oldEntries.contains(line.mid(4, at - 4)))
            m_oldEntries.insert(line.mid(4, at - 4), i); // the first entry of a path counts
    }
    bool written = false;
    if (mode == pmStructure) {
        Structure(project);
    } else if (m_host.BeginTransfers()) {
        const bool complete = Walk(project, mode);
        m_host.EndTransfers();
        if (complete) {
            written = ProjectsFile::WriteLines(path, m_newStatus);
            if (!written)
                m_host.Log("The status page " + path + " could not be written");
            else if (page)
                *page = path;
        }
    }
    m_walk = nullptr;
    return written;
}

bool TProjectUpload::EnterFolder(const QString& text, bool create)
{
    if (text.isEmpty()) {
        // Never "MKD " or "CWD " without a name.
        m_host.Log("A project folder without a name is skipped");
        return false;
    }
    // The folder exists when the list shows any item of that name, in any
    // case; it is entered under the name it is listed with, or else under
    // the name it was created with.
    const RemoteListModel& list = m_host.ServerFiles();
    QString listed;
    const QString cased = Cased(text);
    for (int i = 0; i < list.RowCount(); ++i) {
        const QString caption = list.Caption(i);
        if (caption.compare(text, Qt::CaseInsensitive) == 0 && (listed.isEmpty() || caption == cased))
            listed = caption;
    }
    if (listed.isEmpty()) {
        if (!create)
            return false;
        MakeRemoteFolderCased(text);
        listed = cased;
    }
    return m_walk->Enter(listed);
}

void TProjectUpload::Structure(QStandardItem* parent)
{
    for (int r = 0; r < parent->rowCount() && !m_walk->Lost(); ++r) {
        const QStandardItem& node = *parent->child(r);
        if (ProjectNode::IsFile(node) || !EnterFolder(ProjectNode::Name(node), true))
            continue;
        Structure(parent->child(r));
        m_walk->Leave();
    }
}

bool TProjectUpload::Walk(QStandardItem* parent, TProjectUploadMode mode)
{
    m_newStatus << "<UL>";
    for (int r = 0; r < parent->rowCount(); ++r) {
        if (m_walk->Stopped() || m_walk->Lost())
            return false;
        if (m_connectionLost)
            return true;
        QStandardItem* node = parent->child(r);
        if (ProjectNode::IsFile(*node)) {
            if (!UploadFileNode(*node, mode))
                return true; // connection lost: the levels above end too
            continue;
        }
        const QString text = ProjectNode::Name(*node);
        if (!EnterFolder(text, mode != pmChanged)) {
            if (m_walk->Lost())
                return false;
            continue;
        }
        m_newStatus << "<LI><H2>" + text + "</H2>";
        Walk(node, mode);
        if (m_connectionLost)
            return true;
        if (!m_walk->Leave())
            return false;
    }
    m_newStatus << "</UL>";
    return true;
}

bool TProjectUpload::UploadFileNode(const QStandardItem& node, TProjectUploadMode mode)
{
    QString name, path;
    ProjectNode::NameAndPath(node, name, path);
    if (name.isEmpty()) {
        // Never "STOR " without a name.
        m_host.Log("A project file without a name is skipped: " + path);
        return true;
    }
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        m_host.Log("File not found: " + path);
        return true;
    }
    QDateTime modified = fi.lastModified();
    if (mode != pmAll && !IsProjectFileChanged(path, modified))
        return true;
    m_host.ChooseTransferType(path);
    TFileTransfer t;
    t.Direction = TFileTransfer::tdUpload;
    t.LocalPath = path;
    t.RemoteName = Cased(name);
    t.Size = fi.size();
    const QString entry = EntryLine(path, modified, t.Size);
    const bool ok = m_host.TransferFile(t);
    if (!m_host.RuzIveDarezi().Connected()) {
        m_connectionLost = true;
        m_host.Prompt().MessageBox("Connection falture", "Error!", mbOk, miInformation);
        return false;
    }
    // Only a file that went up whole is recorded; a failed one is tried again
    // by the next upload of changed files.
    if (ok)
        m_newStatus << entry;
    return true;
}

bool TProjectUpload::IsProjectFileChanged(const QString& localPath, QDateTime& modified)
{
    // Unchanged only when the entry of the last upload names the same
    // modification time, to the millisecond, and the same size; an entry
    // that holds less (a date alone), or a file that cannot be looked at,
    // counts as changed.
    const QFileInfo fi(localPath);
    if (!fi.isFile()) {
        modified = QDateTime::currentDateTime();
        return true;
    }
    modified = fi.lastModified();
    const auto entry = m_oldEntries.constFind(localPath);
    if (entry == m_oldEntries.cend() || !modified.isValid())
        return true;
    const QString& line = m_oldStatus[*entry];
    if (line != EntryLine(localPath, modified, fi.size()))
        return true;
    m_newStatus << line;
    return false;
}
