/*
 * Joins file transfers with ZIP work: one command packs the selected local files and uploads the
 * archive, the other downloads the selected remote files and unpacks the first of them. Each
 * button handler checks that something is selected and opens its wizard modally. The main work
 * sits in Pack() and DownloadAndUnpack(), which are given to the wizards as callbacks and report
 * success as a bool. Both hand the zip step to the wizard's RunJob(), which runs it on a worker
 * thread. Pack() leaves the archive's path in m_archivePath, where the upload picks it up.
 */
#include "ArchiveCommands.h"

#include "CompressWizardForm.h"
#include "DecompressWizardForm.h"
#include "Ftpcli.h"
#include "Paths.h"
#include "LocalPaneOps.h"
#include "MessageBForm.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "ZipArchive.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>

// m_overwrite takes m_decompress as its parent, so m_decompress must stay declared before it in
// the class: members are initialised in declaration order.
TArchiveCommands::TArchiveCommands(ISessionHost& host, TRemoteSession& session, ILocalPaneHost& local,
                                   QWidget* window)
    : QObject(window), m_host(host), m_session(session), m_local(local),
      m_compress(new TCompressWizardForm(window)), m_decompress(new TDecompressWizardForm(window)),
      m_overwrite(new TMessageBForm(m_decompress))
{
    setObjectName(QStringLiteral("ArchiveCommands"));
    m_compress->OnPack = [this] { return Pack(); };
    m_decompress->OnDecompress = [this] { return DownloadAndUnpack(); };
}

void TArchiveCommands::Error(const QString& text)
{
    m_host.Prompt().MessageBox(text, QStringLiteral("Error!"), mbOk, miInformation);
}

// ---------------------------------------------------------------------------
// Compress and upload

void TArchiveCommands::CompressButtonClick()
{
    // Taken before the wizard opens. Pack() works from this list, not from the pane's selection at
    // that later moment.
    m_paths = m_local.SelectedLocalPaths();
    if (m_paths.isEmpty()) {
        Error(QStringLiteral("Have not selected files"));
        return;
    }
    m_host.Prompt().ExecModal(*m_compress);
    // An archive may already be packed when the wizard is cancelled on its last page; it is
    // uploaded only if the wizard was finished.
    if (!m_compress->Finished())
        return;
    const QString archive = m_archivePath;
    if (!m_host.BeginTransfers(QFileInfo(archive).size(), 1))
        return;
    m_host.UploadFile(false, archive);
    m_host.EndTransfers();
    m_session.ReadList();
}

bool TArchiveCommands::Pack()
{
    // Only the last part of the typed name counts: "sub/a.zip" becomes "a.zip". The folder is
    // chosen separately below.
    const QString name = QFileInfo(m_compress->ArchiveNameEdit()->text().trimmed()).fileName();
    if (!Paths::IsSafeName(name)) {
        Error(QStringLiteral("Enter a name for the archive"));
        return false;
    }
    // The typed folder is used only if the box is ticked and the field is not blank; otherwise the
    // archive goes to the program's Temp folder.
    const QString chosen = m_compress->ZIPDirectoryEdit()->text().trimmed();
    // A relative folder is taken from the local pane's folder.
    const QString folder = m_compress->SaveArchiv()->isChecked() && !chosen.isEmpty()
                               ? QDir(m_local.LocalFolder()).absoluteFilePath(chosen)
                               : Platform::ProgramFile(QStringLiteral("Temp"));
    if (!QDir().mkpath(folder)) {
        Error("Cannot make folder " + folder);
        return false;
    }
    m_archivePath = QDir(folder).absoluteFilePath(name);
    TZipArchive zip;
    // Input is gathered here because widgets may not be touched from the worker thread. The lambda
    // can hold these locals by reference since RunJob() joins the worker before it returns.
    const QStringList paths = m_paths;
    const QString archive = m_archivePath;
    const QString password = m_compress->PassEdit()->text();
    const bool ok = m_compress->RunJob(zip, [&](TZipArchive& z) { return z.Pack(paths, archive, password); });
    for (const QString& w : zip.Warnings())
        m_host.Log(w);
    // A cancelled job gets no error box, as the user ended it; the false result still stands.
    if (!ok && !zip.Cancelled())
        Error(zip.ErrorText());
    return ok;
}

// ---------------------------------------------------------------------------
// Download and decompress

bool TArchiveCommands::ConfirmLargeUnpack(const QString& name, qint64 unpacked, qint64 packed)
{
    const QLocale locale;
    // The ratio is a whole-number division, so 7,900,000 over 1,000,000 bytes shows as 7 times;
    // qMax keeps an archive of 0 bytes from dividing by zero. The single arg() call fills all
    // places in one pass, so a "%2" inside the file name is left alone.
    const QString text =
        QString("The archive \"%1\" is %2 (%3 bytes) but unpacks to %4 (%5 bytes), %6 times its own size.\n"
                "An archive like this can fill the disk. Unpack it?")
            .arg(name, locale.formattedDataSize(packed), locale.toString(packed), locale.formattedDataSize(unpacked),
                 locale.toString(unpacked), locale.toString(unpacked / qMax<qint64>(1, packed)));
    return m_host.Prompt().MessageBox(text, QStringLiteral("Ruz IVE Darezi!"), mbYesNo, miWarning, mrNo) == mrYes;
}

void TArchiveCommands::DecompressButtonClick()
{
    if (m_host.SelectedRemoteRows().isEmpty()) {
        Error(QStringLiteral("Have not selected files"));
        return;
    }
    m_host.Prompt().ExecModal(*m_decompress);
}

bool TArchiveCommands::DownloadAndUnpack()
{
    const QList<int> rows = m_host.SelectedRemoteRows();
    if (rows.isEmpty()) {
        Error(QStringLiteral("Have not selected files"));
        return false;
    }
    RemoteListModel& list = m_host.ServerFiles();
    // The first selected row is the archive to unpack; further rows are downloaded but not
    // unpacked.
    const QString first = list.Caption(rows.first());
    if (list.IsFolder(rows.first()) || !Paths::IsSafeName(first)) {
        Error("\"" + first + "\" is not a zip archive");
        return false;
    }

    const bool keep = m_decompress->SaveArchiv()->isChecked();
    QString saveDir = m_decompress->ZIPDirectoryEdit()->text().trimmed();
    if (!saveDir.isEmpty())
        saveDir = QDir(m_local.LocalFolder()).absoluteFilePath(saveDir);
    if (keep && !saveDir.isEmpty()) {
        if (!QDir().mkpath(saveDir)) {
            Error("Cannot make folder " + saveDir);
            return false;
        }
        m_local.SetLocalFolder(saveDir);
    }
    // Read after the pane may have moved to the save folder, so downloads land there. A relative
    // unpack folder is resolved against it too.
    const QString localDir = m_local.LocalFolder();

    if (m_host.Prompt().MessageBox(QStringLiteral("Do you really want to download the selected files"),
                                   QStringLiteral("Ruz IVE Darezi!"), mbOkCancel, miQuestion)
        != mrOk)
        return false;

    // Files only. A local file of the same name gets the overwrite dialog of
    // every download; only a file this command brought down whole is ever
    // deleted.
    QList<TFileTransfer> files;
    qint64 total = 0;
    // Stays the path to unpack if the user skips the download of the first item, so a copy already
    // on disk is used instead.
    QString archive = QDir(localDir).absoluteFilePath(first);
    bool firstFetched = false; // the first item is among the files to fetch
    bool firstOwned = false;   // ... and was not there before (or was replaced)
    bool applyToAll = false;
    for (int r : rows) {
        const QString name = list.Caption(r);
        if (list.IsFolder(r) || !Paths::IsSafeName(name)) {
            m_host.Log("Not a file, not downloaded: " + name);
            continue;
        }
        TFileTransfer t;
        t.Direction = TFileTransfer::tdDownload;
        t.LocalPath = QDir(localDir).absoluteFilePath(name);
        t.RemoteName = name;
        t.Size = RemoteListModel::SizeValue(list.RowAt(r).Size);
        const QFileInfo local(t.LocalPath);
        // Tested before exists(), which follows links and would report a dangling link as no file
        // at all.
        if (local.isSymLink()) {
            m_host.Log("Skipped " + t.LocalPath + ": a link is in its place");
            continue;
        }
        if (local.exists()) {
            if (!applyToAll) {
                m_overwrite->SetMessageText(
                    name + " file already exists. Press \"Append\" for restarting from current local file size?");
                m_host.Prompt().ExecModal(*m_overwrite);
            }
            // Once applyToAll is set the dialog is no longer shown, and its last answer is read
            // again for each further clash.
            const TOverwriteAnswer a = m_overwrite->Answer();
            if (TMessageBForm::SetsApplyToAll(a))
                applyToAll = true;
            // All questions are asked before the first transfer starts, so cancelling here leaves
            // nothing half downloaded.
            if (a == oaCancel)
                return false;
            if (a == oaSkip || a == oaSkipAll)
                continue;
            if (a == oaAppend || a == oaAppendAll)
                t.Resume = true;
            if (a == oaRename) {
                QString newName;
                if (!m_host.Prompt().InputBox(QStringLiteral("Rename File"), QStringLiteral("New name"), newName))
                    continue;
                const QString newPath = QDir(localDir).absoluteFilePath(newName);
                if (!Paths::IsSafeName(newName) || QFileInfo(newPath).isSymLink()) {
                    m_host.Log("Not a file name: " + newName + "; " + name + " not downloaded");
                    continue;
                }
                t.LocalPath = newPath;
            }
        }
        if (name == first) {
            firstFetched = true;
            // A resumed file was there before this command, so it is not ours to delete. Overwrite
            // gives true, Append gives false.
            firstOwned = !t.Resume;
            archive = t.LocalPath;
        }
        files << t;
        // A negative size counts as 0: sizes of 500, -1 and 300 give a total of 800.
        total += qMax<qint64>(0, t.Size);
    }
    bool firstOk = false;
    if (!files.isEmpty()) {
        if (!m_host.BeginTransfers(total, files.size()))
            return false;
        for (const TFileTransfer& t : files) {
            // If the user stops before the first item's turn, firstOk stays false and nothing is
            // unpacked.
            if (m_host.TransfersStopped())
                break;
            m_host.ChooseTransferType(t.RemoteName);
            const bool ok = m_host.TransferFile(t);
            if (t.RemoteName == first)
                firstOk = ok;
        }
        m_host.EndTransfers();
    }

    // Only the first item decides: a failed download of another file does not prevent unpacking,
    // and a skipped first item passes this test.
    if (firstFetched && !firstOk) {
        // A partial copy is of no use to anyone; a resumed one can go on later.
        if (!keep && firstOwned)
            QFile::remove(archive);
        m_local.SetLocalFolder(localDir);
        Error("\"" + first + "\" was not downloaded. Nothing was unpacked.");
        return false;
    }

    QString target = m_decompress->DirectoryEdit1()->text().trimmed();
    target = target.isEmpty() ? localDir : QDir(localDir).absoluteFilePath(target);
    TZipArchive zip;
    zip.MaxUnpackedSize = MaxUnpackedSize;
    // Asked on this thread while the worker waits, before anything is written.
    const QString shownName = QFileInfo(archive).fileName();
    // Called from the worker, which blocks until the question is answered on the wizard's thread.
    // That works because RunJob() keeps an event loop running there; calling this from the
    // wizard's own thread would deadlock. The blocking also keeps the captured references valid.
    zip.OnLargeUnpack = [this, shownName](qint64 unpacked, qint64 packed) {
        bool yes = false;
        QMetaObject::invokeMethod(
            m_decompress, [&] { yes = ConfirmLargeUnpack(shownName, unpacked, packed); },
            Qt::BlockingQueuedConnection);
        return yes;
    };
    const QString password = m_decompress->PassEdit()->text();
    const bool ok =
        m_decompress->RunJob(zip, [&](TZipArchive& z) { return z.Unpack(archive, password, target); });
    // Done whether or not unpacking succeeded. A copy that was skipped or resumed stays on disk
    // even when the user did not ask to keep the archive.
    if (firstFetched && firstOwned && !keep)
        QFile::remove(archive);
    m_local.SetLocalFolder(m_local.LocalFolder());
    if (!ok && !zip.Cancelled())
        Error(zip.ErrorText());
    return ok;
}
