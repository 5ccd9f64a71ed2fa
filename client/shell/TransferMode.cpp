/*
 * Picks binary or ASCII for a file and tells the engine. In Auto mode the extension lists decide;
 * otherwise the checked command does.
 */
#include "TransferMode.h"

#include "Ftpcli.h"

QString TTransferMode::Extension(const QString& fileName)
{
    const QString last = fileName.mid(fileName.lastIndexOf('/') + 1);
    const int dot = last.lastIndexOf('.');
    // "/pub/a.tar.gz" gives ".GZ"; "/pub.d/readme" gives an empty string, since the folder was cut
    // off first.
    return dot < 0 ? QString() : last.mid(dot).toUpper();
}

namespace {
bool InList(const QStringList& list, const QString& ext)
{
    for (const QString& e : list)
        if (e.compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

bool TTransferMode::WantsBinary(const QString& fileName, const QStringList& binaryList, const QStringList& asciiList)
{
    const QString ext = Extension(fileName);
    // The binary list wins when an extension stands in both.
    if (InList(binaryList, ext))
        return true;
    if (InList(asciiList, ext))
        return false;
    return true;
}

void ChooseTransferType(TFtpClient& ftp, const TTransferMode& mode, const QString& fileName,
                        const QStringList& binaryList, const QStringList& asciiList,
                        const std::function<bool(bool)>& helper)
{
    if (mode.Auto) {
        const bool want = TTransferMode::WantsBinary(fileName, binaryList, asciiList);
        if (ftp.Binary() == want)
            return;
        ftp.SetBinary(want);
        helper(ftp.TypeSet());
        return;
    }
    // ASCII is requested again even when already set; binary only on a change.
    if (!mode.BinaryChecked) {
        ftp.SetBinary(false);
        helper(ftp.TypeSet());
    } else if (!ftp.Binary()) {
        ftp.SetBinary(true);
        helper(ftp.TypeSet());
    }
}
