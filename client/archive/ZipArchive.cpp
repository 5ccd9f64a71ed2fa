/*
 * Packs local files and folders into a ZIP archive and unpacks one, using libzip. Pack lists
 * everything with Collect, then registers the entries; the file data is read later, inside
 * zip_close, through SourceCallback. Unpack checks the entries, total size and free space before
 * writing, then writes each file under a temporary name and renames it. Both reset the error,
 * warnings and cancel flag first and share the progress counters, so one object runs one job at a
 * time. Callbacks run on the calling thread, and failures return false with the text set by Fail.
 */
#include "ZipArchive.h"

#include "LocalStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// File names are handled as raw bytes, because a Unix name need not be valid text; this makes the
// readable form for messages, progress and lists.
QString Shown(const QByteArray& raw) { return QFile::decodeName(raw); }

QString ZipErrorText(zip_error_t* e) { return QString::fromLocal8Bit(zip_error_strerror(e)); }

QString ZipErrorText(zip_t* za) { return ZipErrorText(zip_get_error(za)); }

// A failed zip_open leaves just a code and no archive to ask, so a temporary error object supplies
// the text, which is copied before zip_error_fini releases it.
QString ZipErrorCode(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString s = ZipErrorText(&e);
    zip_error_fini(&e);
    return s;
}

// The mask can only be read by setting it, and it belongs to the whole process, so the old value
// is put back at once.
mode_t CurrentUmask()
{
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// Has the exact type libzip expects, while SourceCallback is declared without libzip types.
zip_int64_t SourceThunk(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    return TZipArchive::SourceCallback(state, data, len, int(cmd));
}

} // namespace

// One file or folder to pack.
struct TZipArchive::TItem {
    QByteArray Path;  // local path, raw bytes
    QByteArray Entry; // entry name; folders end with "/"
    bool Folder = false;
    // 0 for folders; the sum over all items is what the total percentage is measured against.
    qint64 Size = 0;
    time_t Mtime = 0;
    // The full st_mode, file type bits included.
    mode_t Mode = 0;
};

// The data of one file, read when libzip writes the archive.
struct TZipArchive::TSource {
    // Not owned. Pack closes or discards the archive before it returns, so the pointer stays valid
    // for each callback.
    TZipArchive* Owner = nullptr;
    QByteArray Path;
    QString Name;
    qint64 Size = 0;
    time_t Mtime = 0;
    // -1 while closed, so that FREE does not close a descriptor again after CLOSE.
    int Fd = -1;
    qint64 Done = 0;
    // Must be initialised before libzip gets the source; a failing command leaves its reason here,
    // and libzip fetches it with ZIP_SOURCE_ERROR.
    zip_error_t Error;
};

// Serves one file to libzip: OPEN, READ until it returns 0, CLOSE, and FREE at the very end. A
// result of -1 means failure, with the reason in Error. The state is the TSource made by Pack,
// which belongs to the libzip source once that exists.
long long TZipArchive::SourceCallback(void* state, void* data, unsigned long long len, int cmd)
{
    auto* s = static_cast<TSource*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Opening here and not in Pack means that packing thousands of files does not need
        // thousands of descriptors at once.
        s->Fd = ::open(s->Path.constData(), O_RDONLY | O_CLOEXEC);
        if (s->Fd < 0) {
            zip_error_set(&s->Error, ZIP_ER_OPEN, errno);
            return -1;
        }
        s->Done = 0;
        // No percentage equals -1, so the first report for this file gets through even when it is
        // 0.
        s->Owner->m_lastFile = -1;
        if (s->Owner->OnFileStart)
            s->Owner->OnFileStart(s->Name);
        return 0;
    case ZIP_SOURCE_READ: {
        // Cancel is looked at before each block. The error makes zip_close fail, and Pack then
        // reports "Cancelled" because m_cancel is set.
        if (s->Owner->m_cancel) {
            zip_error_set(&s->Error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        ssize_t n;
        do
            n = ::read(s->Fd, data, len);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            zip_error_set(&s->Error, ZIP_ER_READ, errno);
            return -1;
        }
        s->Done += n;
        s->Owner->ReportBytes(s->Done, s->Size);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        if (s->Fd >= 0)
            ::close(s->Fd);
        s->Fd = -1;
        // Adds the bytes really read, so the next file's share of the total starts where this one
        // ended.
        s->Owner->m_doneBefore += s->Done;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->Error);
        if (!st)
            return -1;
        zip_stat_init(st);
        // Size and time are those Collect saw; the file is not looked up again.
        st->size = zip_uint64_t(s->Size);
        st->mtime = s->Mtime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->Error, data, len);
    case ZIP_SOURCE_FREE:
        if (s->Fd >= 0)
            ::close(s->Fd);
        zip_error_fini(&s->Error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // No seek command is listed, so libzip reads the data as a stream from start to end. The
        // -1 ends the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Turns byte counts into two percentages and calls back only when one changes. With 600 bytes done
// before, 300 of 400 read and a total of 1000, the file is at 75 and the whole at 90. A size of 0
// counts as 100, which avoids a division by zero, and the cap covers a file that grew after it was
// listed.
void TZipArchive::ReportBytes(qint64 fileDone, qint64 fileSize)
{
    const int file = fileSize > 0 ? int(qMin<qint64>(100, fileDone * 100 / fileSize)) : 100;
    if (file != m_lastFile) {
        m_lastFile = file;
        if (OnFilePercent)
            OnFilePercent(file);
    }
    const qint64 all = m_doneBefore + fileDone;
    const int total = m_total > 0 ? int(qMin<qint64>(100, all * 100 / m_total)) : 100;
    if (total != m_lastTotal) {
        m_lastTotal = total;
        if (OnTotalPercent)
            OnTotalPercent(total);
    }
}

// Returns false so that callers can set the text and leave in one statement.
bool TZipArchive::Fail(const QString& text)
{
    m_error = text;
    return false;
}

// Adds path (and, for a folder, everything below it) under the entry name.
// chain holds the real paths of the folders being walked, so a link back up
// the tree cannot loop.
bool TZipArchive::Collect(const QByteArray& path, const QByteArray& entry, QList<TItem>& items,
                          QList<QByteArray>& chain)
{
    if (m_cancel)
        return Fail(QStringLiteral("Cancelled"));
    struct stat st;
    // stat follows links, so a linked file or folder is packed as its content. When it fails but
    // lstat works, the link itself exists and only a warning is left; when both fail, the job
    // ends.
    if (::stat(path.constData(), &st) != 0) {
        if (::lstat(path.constData(), &st) == 0) { // a link that leads nowhere
            m_warnings << "Broken link left out: " + Shown(path);
            return true;
        }
        return Fail("Cannot read " + Shown(path) + ": " + QString::fromLocal8Bit(std::strerror(errno)));
    }
    // Device and inode also recognise the archive under another name or through a link.
    if (m_archiveExists && st.st_dev == m_archiveDev && st.st_ino == m_archiveIno)
        return true; // the archive never holds itself
    if (S_ISREG(st.st_mode)) {
        // The data is read much later, in zip_close; asking now reports an unreadable file before
        // the archive is even opened.
        if (::access(path.constData(), R_OK) != 0)
            return Fail("Cannot read " + Shown(path) + ": " + QString::fromLocal8Bit(std::strerror(errno)));
        items.append({path, entry, false, qint64(st.st_size), st.st_mtime, st.st_mode});
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        m_warnings << "Not a file or folder, left out: " + Shown(path);
        return true;
    }
    // If /a/b is a link to /a, its real path /a is already in chain and the link is left out. When
    // realpath fails, the path as given stands in.
    char* real = ::realpath(path.constData(), nullptr);
    const QByteArray canonical = real ? QByteArray(real) : path;
    std::free(real);
    if (chain.contains(canonical)) {
        m_warnings << "Link to a folder above it left out: " + Shown(path);
        return true;
    }
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return Fail("Cannot read " + Shown(path) + ": " + QString::fromLocal8Bit(std::strerror(errno)));
    // The folder has its own entry, ahead of its content, so empty folders are kept too.
    items.append({path, entry + '/', true, 0, st.st_mtime, st.st_mode});
    QList<QByteArray> names;
    // The names are read to the end and the folder is closed before going deeper, so a deep tree
    // does not pile up open descriptors.
    while (dirent* d = ::readdir(dir)) {
        const QByteArray n(d->d_name);
        if (n != "." && n != "..")
            names << n;
    }
    ::closedir(dir);
    // Makes the entry order independent of the order the file system returns.
    std::sort(names.begin(), names.end());
    chain << canonical;
    for (const QByteArray& n : names)
        if (!Collect(path + '/' + n, entry + '/' + n, items, chain))
            return false;
    // Only the folders above the current one stay in chain, so two links side by side to the same
    // folder are both packed.
    chain.removeLast();
    return true;
}

bool TZipArchive::Pack(const QStringList& paths, const QString& archivePath, const QString& password)
{
    m_error.clear();
    m_warnings.clear();
    m_cancel = false;
    const QByteArray archive = QFile::encodeName(archivePath);
    struct stat ast;
    // Device and inode are valid only with this flag; an archive that is not there yet cannot turn
    // up in Collect.
    m_archiveExists = ::stat(archive.constData(), &ast) == 0;
    if (m_archiveExists) {
        m_archiveDev = ast.st_dev;
        m_archiveIno = ast.st_ino;
    }

    QList<TItem> items;
    QSet<QByteArray> tops;
    for (const QString& p : paths) {
        QByteArray path = QFile::encodeName(p);
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        const QByteArray name = QFile::encodeName(QFileInfo(p).fileName());
        // A path such as "/" has no last part to name the entry after.
        if (name.isEmpty())
            return Fail("Cannot pack " + p);
        // /a/x.txt and /b/x.txt would both become "x.txt", and the second would replace the first
        // through ZIP_FL_OVERWRITE.
        if (tops.contains(name))
            return Fail("Two selected items have the same name: " + Shown(name));
        tops.insert(name);
        QList<QByteArray> chain;
        if (!Collect(path, name, items, chain))
            return false;
    }

    int err = 0;
    // Opens an existing archive to add to it, or starts a new one. Collecting is finished by now,
    // so an unreadable path has left the archive untouched.
    zip_t* za = zip_open(archive.constData(), ZIP_CREATE, &err);
    if (!za)
        return Fail("Cannot open archive " + archivePath + ": " + ZipErrorCode(err));
    const QByteArray pw = password.toUtf8();
    m_total = 0;
    for (const TItem& it : items)
        m_total += it.Size;
    m_doneBefore = 0;
    m_lastTotal = -1;
    // This loop only registers entries. A failed step sets idx to -1, and the error is handled
    // once at the end of the round.
    for (const TItem& it : items) {
        zip_int64_t idx;
        if (it.Folder) {
            // zip_dir_add fails for a name that is already there, so a folder from an earlier
            // packing is reused.
            idx = zip_name_locate(za, it.Entry.constData(), ZIP_FL_ENC_RAW);
            if (idx < 0)
                idx = zip_dir_add(za, it.Entry.constData(), ZIP_FL_ENC_GUESS);
        } else {
            auto* s = new TSource;
            s->Owner = this;
            s->Path = it.Path;
            s->Name = Shown(it.Entry);
            s->Size = it.Size;
            s->Mtime = it.Mtime;
            zip_error_init(&s->Error);
            // Until this succeeds, s has to be deleted by hand. Afterwards freeing src deletes it
            // through ZIP_SOURCE_FREE, and once zip_file_add succeeds the archive owns src.
            zip_source_t* src = zip_source_function(za, &SourceThunk, s);
            if (!src) {
                zip_error_fini(&s->Error);
                delete s;
                idx = -1;
            } else {
                idx = zip_file_add(za, it.Entry.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
                if (idx < 0)
                    zip_source_free(src);
            }
            if (idx >= 0 && zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, CompressionLevel) < 0)
                idx = -1;
            // An empty password leaves the entry unencrypted.
            if (idx >= 0 && !pw.isEmpty()
                && zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, pw.constData()) < 0)
                idx = -1;
        }
        if (idx >= 0) {
            zip_file_set_mtime(za, zip_uint64_t(idx), it.Mtime, 0);
            // Unix keeps the mode in the upper 16 bits: 0100644, which is 0x81A4, is stored as
            // 0x81A40000. Unpack shifts it back.
            zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(it.Mode & 0xFFFF) << 16);
        } else {
            // The text is taken first, because zip_discard frees za together with its error.
            const QString why = ZipErrorText(za);
            zip_discard(za);
            return Fail("Cannot add " + Shown(it.Path) + " to the archive: " + why);
        }
    }
    // Here the files are read, compressed and written, with SourceCallback reporting progress. On
    // failure za stays open and still has to be discarded.
    if (zip_close(za) < 0) {
        const QString why = m_cancel ? QStringLiteral("Cancelled") : ZipErrorText(za);
        zip_discard(za);
        return Fail(m_cancel ? why : "Cannot write archive " + archivePath + ": " + why);
    }
    ReportBytes(0, 0);
    return true;
}

// Splits an entry name into the parts below the target folder, treating "\" as "/". "docs\a.txt"
// gives "docs" and "a.txt", and "docs/" gives "docs"; "/x", "../x" and "a//b" are refused. After
// false, parts may hold the pieces found so far and must not be used.
bool TZipArchive::SafeEntryPath(const QByteArray& name, QList<QByteArray>& parts)
{
    parts.clear();
    QByteArray n = name;
    n.replace('\\', '/');
    if (n.isEmpty() || n.startsWith('/'))
        return false;
    if (n.endsWith('/'))
        n.chop(1);
    for (const QByteArray& c : n.split('/')) {
        if (c.isEmpty() || c == "." || c == ".." || c.contains('\0'))
            return false;
        parts << c;
    }
    return !parts.isEmpty();
}

bool TZipArchive::Unpack(const QString& archivePath, const QString& password, const QString& targetFolder)
{
    m_error.clear();
    m_warnings.clear();
    m_written.clear();
    m_cancel = false;
    const QByteArray archive = QFile::encodeName(archivePath);
    int err = 0;
    zip_t* za = zip_open(archive.constData(), ZIP_RDONLY, &err);
    if (!za)
        return Fail("Cannot open archive " + archivePath + ": " + ZipErrorCode(err));
    // Releases the archive on each of the many returns below; it is opened read-only, so there are
    // no changes to lose.
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{za};
    const QByteArray pw = password.toUtf8();
    // Has to come before the first zip_fopen_index, which uses it for encrypted entries.
    if (!pw.isEmpty())
        zip_set_default_password(za, pw.constData());

    QByteArray target = QFile::encodeName(targetFolder);
    while (target.size() > 1 && target.endsWith('/'))
        target.chop(1);
    struct stat arst;
    const bool archiveStat = ::stat(archive.constData(), &arst) == 0;

    // Every entry is checked before anything is written.
    struct TEntry {
        // Entries are opened by index, so two with the same name are not mixed up.
        zip_uint64_t Index;
        QList<QByteArray> Parts;
        bool Folder;
        qint64 Size;
        time_t Mtime;
        mode_t Mode; // 0: none stored
    };
    QList<TEntry> entries;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) < 0)
            return Fail("Damaged archive " + archivePath + ": " + ZipErrorText(za));
        const QByteArray raw(st.name ? st.name : "");
        TEntry e{zip_uint64_t(i), {}, raw.endsWith('/') || raw.endsWith('\\'), qint64(st.size), st.mtime, 0};
        if (!SafeEntryPath(raw, e.Parts))
            return Fail("Unsafe path in archive: \"" + Shown(raw) + "\". Nothing was unpacked.");
        zip_uint8_t os = 0;
        zip_uint32_t attr = 0;
        // Other systems do not keep a Unix mode there, so for them Mode stays 0 and the name alone
        // tells a folder.
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &os, &attr) == 0 && os == ZIP_OPSYS_UNIX) {
            const mode_t mode = mode_t(attr >> 16);
            // A link unpacked first could lead a later entry out of the target folder.
            if (S_ISLNK(mode))
                return Fail("Link in archive: \"" + Shown(raw) + "\". Nothing was unpacked.");
            if (S_ISDIR(mode))
                e.Folder = true;
            e.Mode = mode & 07777;
        }
        // Comparing with what is left below the maximum keeps the sum from overflowing.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(std::numeric_limits<qint64>::max() - total))
            return Fail("Damaged archive " + archivePath + ": sizes out of range");
        total += qint64(st.size);
        if (!e.Folder && archiveStat) {
            // If this path already exists and is the archive, by device and inode, the rename at
            // the end would replace it.
            const QByteArray full = target + '/' + e.Parts.join('/');
            struct stat fst;
            if (::stat(full.constData(), &fst) == 0 && fst.st_dev == arst.st_dev && fst.st_ino == arst.st_ino)
                return Fail("The entry \"" + Shown(raw) + "\" would replace the archive itself. Nothing was unpacked.");
        }
        if (!e.Folder && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            // Opening is enough for libzip to test the password, so a missing or wrong one shows
            // before any file is written.
            zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
            if (!f) {
                const int code = zip_error_code_zip(zip_get_error(za));
                if (code == ZIP_ER_NOPASSWD)
                    return Fail("The archive is protected by a password. Nothing was unpacked.");
                if (code == ZIP_ER_WRONGPASSWD)
                    return Fail("Wrong password for \"" + Shown(raw) + "\". Nothing was unpacked.");
                return Fail("Cannot read \"" + Shown(raw) + "\": " + ZipErrorText(za) + ". Nothing was unpacked.");
            }
            zip_fclose(f);
        }
        entries << e;
    }
    // A negative limit switches this check off.
    if (MaxUnpackedSize >= 0 && total > MaxUnpackedSize)
        return Fail(QString("The archive unpacks to %1 bytes, more than the limit of %2 bytes. Nothing was unpacked.")
                        .arg(total)
                        .arg(MaxUnpackedSize));

    // The free space is that of the target, or of the nearest folder above
    // it that exists: nothing is made before the user had a say.
    QByteArray existing = target;
    struct stat tst;
    // With only "/" existing, "/a/b" is cut to "/a" and then to an empty name, which becomes "/".
    // A relative name without a slash ends the loop as it is.
    while (::stat(existing.constData(), &tst) != 0 && existing.contains('/')) {
        existing.truncate(existing.lastIndexOf('/'));
        if (existing.isEmpty())
            existing = "/";
    }
    struct statvfs vfs;
    if (::statvfs(existing.constData(), &vfs) == 0) {
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize. When statvfs
        // fails, this check is passed over.
        const unsigned long long freeBytes = (unsigned long long)vfs.f_bavail * vfs.f_frsize;
        if ((unsigned long long)total > freeBytes)
            return Fail(QString("The archive unpacks to %1 bytes, but %2 has only %3 bytes free. Nothing was unpacked.")
                            .arg(total)
                            .arg(targetFolder)
                            .arg(freeBytes));
    }
    const qint64 archiveSize = archiveStat ? qint64(arst.st_size) : 0;
    // Both the absolute size and the ratio must be exceeded before the question is asked. No
    // handler counts as a no, and an archive whose size is unknown counts as 0 bytes.
    if (total > LargeSize && total > archiveSize * LargeRatio) {
        if (!OnLargeUnpack || !OnLargeUnpack(total, archiveSize)) {
            if (OnLargeUnpack)
                m_cancel = true; // the user said no: nothing to report
            return Fail(QString("The archive is %1 bytes but unpacks to %2 bytes. Nothing was unpacked.")
                            .arg(archiveSize)
                            .arg(total));
        }
        // Cancel may have come while the question was open.
        if (m_cancel)
            return Fail(QStringLiteral("Cancelled"));
    }

    if (!QFileInfo(targetFolder).isDir() && !QDir().mkpath(targetFolder))
        return Fail("Cannot make folder " + targetFolder);

    // Makes the folders of parts[0..n) below the target, never through a
    // link; false with the error set.
    auto makeFolders = [&](const QList<QByteArray>& parts, int n, const QByteArray& raw) {
        // For "docs/a/x.txt" with n = 2 this makes docs and docs/a. lstat does not follow links,
        // so a link to a folder fails the S_ISDIR test.
        QByteArray p = target;
        for (int k = 0; k < n; ++k) {
            p += '/' + parts[k];
            struct stat st;
            if (::lstat(p.constData(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    return Fail("Cannot unpack \"" + Shown(raw) + "\": " + Shown(p) + " is not a folder");
            } else if (::mkdir(p.constData(), 0777) != 0) {
                return Fail("Cannot make folder " + Shown(p) + ": " + QString::fromLocal8Bit(std::strerror(errno)));
            }
        }
        return true;
    };

    const mode_t mask = CurrentUmask();
    m_total = total;
    m_doneBefore = 0;
    m_lastTotal = -1;
    QStringList bad;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (const TEntry& e : entries) {
        const QByteArray raw = e.Parts.join('/');
        if (e.Folder) {
            // Existing folders are accepted as they are.
            if (!makeFolders(e.Parts, int(e.Parts.size()), raw))
                return false;
            continue;
        }
        if (!makeFolders(e.Parts, int(e.Parts.size()) - 1, raw))
            return false;
        if (OnFileStart)
            OnFileStart(Shown(raw));
        m_lastFile = -1;
        const QByteArray final = target + '/' + raw;
        // The temporary file lies in the folder of the final one, so the rename stays within one
        // file system. mkstemp fills in the X's in place.
        QByteArray temp = final.left(final.lastIndexOf('/')) + "/.rovevu-unzip-XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0)
            return Fail("Cannot write " + Shown(final) + ": " + QString::fromLocal8Bit(std::strerror(errno)));
        zip_file_t* f = zip_fopen_index(za, e.Index, 0);
        qint64 done = 0;
        QString problem;
        // A problem alone drops this entry and the loop goes on; with fatal set the whole job
        // ends.
        bool fatal = false;
        if (!f) {
            problem = ZipErrorText(za);
        } else {
            // For an entry stored as 10 bytes, 11 are asked for; once 10 have come, the next
            // request is for 1 and returns 0. An 11th byte would push done past Size.
            for (;;) {
                if (m_cancel) {
                    problem = QStringLiteral("Cancelled");
                    fatal = true;
                    break;
                }
                // One byte more than stored is read, so a longer stream shows.
                const qint64 want = qMin<qint64>(buffer.size(), e.Size - done + 1);
                const zip_int64_t n = zip_fread(f, buffer.data(), zip_uint64_t(want));
                if (n < 0) {
                    problem = QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(f)));
                    break;
                }
                if (n == 0)
                    break;
                done += n;
                if (done > e.Size) {
                    problem = QStringLiteral("more data than its stored size");
                    break;
                }
                if (!TLocalStream::WriteAll(fd, buffer.constData(), n)) {
                    problem = QString::fromLocal8Bit(std::strerror(errno));
                    fatal = true;
                    break;
                }
                ReportBytes(done, e.Size);
            }
            zip_fclose(f);
            if (problem.isEmpty() && done != e.Size)
                problem = QStringLiteral("less data than its stored size");
        }
        if (problem.isEmpty()) {
            // mkstemp makes the file private to its owner, so the mode is set here. With a mask of
            // 022 a stored 0777 becomes 0755, and no stored mode gives 0666 and thus 0644. Special
            // bits such as setuid are dropped.
            const mode_t mode = (e.Mode & 0777) ? (e.Mode & 0777) : 0666;
            ::fchmod(fd, mode & ~mask);
            const timespec times[2] = {{e.Mtime, 0}, {e.Mtime, 0}};
            ::futimens(fd, times);
        }
        // Some write errors show only at close, so the file counts as complete only after it.
        if (::close(fd) != 0 && problem.isEmpty()) {
            problem = QString::fromLocal8Bit(std::strerror(errno));
            fatal = true;
        }
        // Replaces an existing file in one step, so a half-written file does not appear under the
        // final name.
        if (problem.isEmpty() && ::rename(temp.constData(), final.constData()) != 0) {
            problem = QString::fromLocal8Bit(std::strerror(errno));
        }
        // Counts a failed entry too, so the total still reaches 100.
        m_doneBefore += e.Size;
        if (!problem.isEmpty()) {
            ::unlink(temp.constData());
            // Files finished earlier stay in place and in m_written.
            if (fatal)
                return Fail(problem == QLatin1String("Cancelled") ? problem
                                                                  : "Cannot write " + Shown(final) + ": " + problem);
            bad << "\"" + Shown(raw) + "\": " + problem;
            continue;
        }
        m_written << Shown(raw);
    }
    // The remaining entries have been unpacked, yet the result is false so that the list gets
    // shown.
    if (!bad.isEmpty())
        return Fail("These entries were not unpacked, their data does not match the archive:\n" + bad.join('\n'));
    // Brings both percentages to 100 even when there were only folders or empty files, for which
    // the loop reports nothing.
    ReportBytes(0, 0);
    return true;
}
