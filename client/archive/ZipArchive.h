#pragma once

// Packing local files and folders into a ZIP archive and unpacking one into
// a folder, on libzip. A plain class: no window, callbacks for progress, so
// the wizards can run it on a worker thread and tests can run it directly.
//
// Packing adds to an archive that already exists under the same path
// (entries of the same name are replaced), compresses with deflate level 6
// and, with a password, encrypts with AES-256. Selected folders are packed
// with everything below them, their entries named relative to the folder
// that holds the selection; selected files have no path.
//
// Unpacking checks every entry before anything is written: an absolute path,
// a ".." or otherwise unsafe name, or a link is refused with the entry named,
// the total size must fit the free space of the target (and MaxUnpackedSize),
// an archive that unpacks to far more than its own size is only unpacked when
// OnLargeUnpack agrees, and a wrong password is found before the first file
// or folder is made. Each file is
// written beside its final name and renamed over it only when its data
// matched its stored size and CRC, so nothing half-written is left behind and
// nothing is written outside the target folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TZipArchive {
public:
    static constexpr int CompressionLevel = 6;

    // Progress, called on the thread that runs Pack or Unpack: a file starts
    // (its entry name), percent of the current file, percent of the whole job.
    std::function<void(const QString& name)> OnFileStart;
    std::function<void(int percent)> OnFilePercent;
    std::function<void(int percent)> OnTotalPercent;

    // Unpacking refuses an archive whose entries add up to more bytes than
    // this; below 0 only the free space of the target counts.
    qint64 MaxUnpackedSize = -1;

    // An archive whose entries add up to more than LargeRatio times its own
    // size and more than LargeSize bytes is unpacked only when OnLargeUnpack
    // (called on the thread that runs Unpack, before anything is written)
    // answers true; without it such an archive is refused.
    int LargeRatio = 100;
    qint64 LargeSize = qint64(100) << 20;
    std::function<bool(qint64 unpackedSize, qint64 archiveSize)> OnLargeUnpack;

    // Full paths of local files and folders; the archive's full path; an
    // empty password packs without encryption. False on failure (ErrorText);
    // the archive is then as it was.
    bool Pack(const QStringList& paths, const QString& archivePath, const QString& password);
    // Unpacks every entry into targetFolder (made when missing). The password
    // opens AES and traditional encryption alike.
    bool Unpack(const QString& archivePath, const QString& password, const QString& targetFolder);

    // May be called from another thread: the running job stops at its next
    // block and fails with "Cancelled".
    void Cancel() { m_cancel = true; }
    // True too when the user declined a large archive.
    bool Cancelled() const { return m_cancel; }

    QString ErrorText() const { return m_error; }
    // Things left out that did not fail the job (special files, link loops).
    QStringList Warnings() const { return m_warnings; }
    // Paths written by the last Unpack, relative to the target folder.
    QStringList Written() const { return m_written; }

    // The entry name checks of Unpack: the name (raw bytes, "/" separated,
    // "\" taken as "/") split into safe components; false when unsafe.
    static bool SafeEntryPath(const QByteArray& name, QList<QByteArray>& parts);

    // libzip reads the files to pack through this (state: a source of ours).
    static long long SourceCallback(void* state, void* data, unsigned long long len, int cmd);

private:
    struct TItem;
    struct TSource;
    bool Collect(const QByteArray& path, const QByteArray& entry, QList<TItem>& items, QList<QByteArray>& chain);
    bool Fail(const QString& text);
    void ReportBytes(qint64 fileDone, qint64 fileSize);

    std::atomic<bool> m_cancel{false};
    QString m_error;
    QStringList m_warnings;
    QStringList m_written;
    qint64 m_total = 0;
    qint64 m_doneBefore = 0; // bytes of the files finished before the current one
    int m_lastFile = -1;
    int m_lastTotal = -1;
    unsigned long long m_archiveDev = 0, m_archiveIno = 0;
    bool m_archiveExists = false;
};
