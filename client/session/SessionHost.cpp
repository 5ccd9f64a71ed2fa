#include "SessionHost.h"

#include "Ftpcli.h"

#include <QFileInfo>

// A host without a status window: the files go across as they are, and the
// log tells how each request ended, as the command helper does.

bool ISessionHost::BeginTransfers(qint64, qint64) { return RuzIveDarezi().Connected(); }

bool ISessionHost::TransferFile(const TFileTransfer& t)
{
    TFtpClient& ftp = RuzIveDarezi();
    ftp.SetLocalFileName(t.LocalPath);
    ftp.SetHostFileName(t.RemoteName);
    bool ok = false;
    if (t.Direction == TFileTransfer::tdUpload)
        ok = t.Resume ? ftp.Append() : ftp.Put();
    else
        ok = t.Resume ? ftp.RestGet() : ftp.Get();
    Log(ok ? "Command Success" : "Command Failure");
    return ok;
}

bool ISessionHost::UploadFile(bool applyToAll, const QString& localPath)
{
    TFileTransfer t;
    t.Direction = TFileTransfer::tdUpload;
    t.LocalPath = localPath;
    t.RemoteName = QFileInfo(localPath).fileName();
    TransferFile(t);
    return applyToAll;
}
