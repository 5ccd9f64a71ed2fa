/*
 * Lists, peeks into and unpacks a zip archive through libzip. UnZipTo first has ReadEntries check
 * the stored names and fill the entry list, then opens the archive again and walks it by the same
 * indexes, so a position in the list is also the archive index. Each target is checked against the
 * destination folder, with links followed, before it is written. A failure returns false with a
 * text in m_error, except in Peek, which returns empty bytes; files unpacked before a failure stay
 * on disk.
 */
#include "Zipper.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <memory>

namespace {

struct ArchiveCloser {
    // Closes without writing anything back, which suits archives opened read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryFile = std::unique_ptr<zip_file_t, FileCloser>;

QString ZipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

Archive OpenArchive(const QString& name, QString& error)
{
    int code = 0;
    // ZIP_CHECKCONS adds stricter consistency checks and makes the open fail when they do. The
    // caller then gets an empty Archive and must test it.
    zip_t* z = zip_open(QFile::encodeName(name).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z)
        error = QStringLiteral("Cannot open the archive \"%1\": %2").arg(name, ZipErrorText(code));
    return Archive(z);
}

bool IsFolderEntry(const QString& name) { return name.endsWith('/'); }

// True when `path` (which need not exist yet) resolves to a place inside
// `root`, following the symbolic links of the parts that exist.
bool StaysInside(const QString& root, const QString& path)
{
    // Empty when the root does not exist, which makes the result false; UnZipTo therefore creates
    // the root before it asks.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    QString probe = path;
    // Climbs to the nearest part that exists. A dangling link also stops the climb; if it lies
    // above `path`, its canonical path is empty and the answer is false.
    while (!QFileInfo::exists(probe) && !QFileInfo(probe).isSymLink()) {
        const QString up = QFileInfo(probe).absolutePath();
        if (up == probe)
            return false;
        probe = up;
    }
    QFileInfo existing(probe);
    // A link at the very place of the file is replaced, not followed.
    if (probe == path && existing.isSymLink())
        existing = QFileInfo(existing.absolutePath());
    const QString real = existing.canonicalFilePath();
    return !realRoot.isEmpty() && (real == realRoot || real.startsWith(realRoot + '/'));
}

} // namespace

// Judges the text of the name alone, without looking at the disk. Only a whole part ".." is
// refused, so "a..b" passes while "bin/../x" fails, although it would end up inside.
bool TZipper::IsSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith('/') || name.startsWith('\\') || name.contains(QChar(0)))
        return false;
    if (name.size() > 1 && name.at(1) == ':') // "C:..." from another system
        return false;
    const QStringList parts = QString(name).replace('\\', '/').split('/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString& p : parts)
        if (p == "..")
            return false;
    return true;
}

// Returns false so that callers can record the text and leave in one statement.
bool TZipper::Fail(const QString& text)
{
    m_error = text;
    return false;
}

bool TZipper::ReadEntries()
{
    m_entries.clear();
    m_error.clear();
    Archive z = OpenArchive(m_zipName, m_error);
    if (!z)
        return false;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    // Names are gathered here and stored only when all have passed, so a failure leaves m_entries
    // empty, not half filled.
    QStringList names;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(z.get(), i, ZIP_FL_ENC_GUESS);
        if (!raw)
            return Fail(QStringLiteral("The archive \"%1\" is damaged: entry %2 has no name.").arg(m_zipName).arg(i + 1));
        const QString name = QString::fromUtf8(raw);
        if (!IsSafeEntryName(name))
            return Fail(QStringLiteral("The archive \"%1\" is damaged: the entry \"%2\" would be written outside the "
                                       "installation folder.")
                            .arg(m_zipName, name));
        names << name;
    }
    m_entries = names;
    return true;
}

// Returns at most `count` bytes from the start of the entry, fewer when it is shorter. The open
// error stays local, so m_error is not touched.
QByteArray TZipper::Peek(const QString& name, int count)
{
    QString error;
    Archive z = OpenArchive(m_zipName, error);
    if (!z)
        return {};
    EntryFile f(zip_fopen(z.get(), name.toUtf8().constData(), 0));
    if (!f)
        return {};
    QByteArray buf(count, '\0');
    const zip_int64_t got = zip_fread(f.get(), buf.data(), count);
    return got < 0 ? QByteArray() : buf.left(int(got));
}

bool TZipper::UnZip()
{
    return UnZipTo(m_destDir, [](const QString&) { return true; });
}

bool TZipper::UnZipTo(const QString& dir, const std::function<bool(const QString& name)>& want)
{
    if (!ReadEntries())
        return false;
    if (dir.isEmpty())
        return Fail(QStringLiteral("No folder to unpack into."));
    const QString root = QDir::cleanPath(QDir(dir).absolutePath());
    if (!QDir().mkpath(root))
        return Fail(QStringLiteral("Cannot create the folder \"%1\".").arg(root));
    Archive z = OpenArchive(m_zipName, m_error);
    if (!z)
        return false;

    // Total progress counts bytes, so one large program file moves the bar
    // as much as it weighs.
    QList<zip_uint64_t> sizes;
    zip_uint64_t total = 0;
    // `sizes` runs parallel to m_entries, with 0 for entries that are unwanted or have no known
    // size. `want` is asked again in the unpacking loop, so it must give the same answer both
    // times.
    for (int i = 0; i < m_entries.size(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_uint64_t size = 0;
        if (want(m_entries[i]) && zip_stat_index(z.get(), i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            size = st.size;
        sizes << size;
        total += size;
    }
    zip_uint64_t done = 0;
    auto totalPercent = [&](zip_uint64_t extra) {
        // `extra` is the part of the current entry written so far: with a total of 400, 100 done
        // and 100 extra, this reports 50. A total of 0 reports 100 and avoids dividing by zero.
        if (OnTotalPercentDone)
            OnTotalPercentDone(*this, total ? int((done + extra) * 100 / total) : 100);
    };

    QByteArray buf(64 * 1024, '\0');
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString& name = m_entries[i];
        if (!want(name))
            continue;
        m_current = name;
        const QString target = QDir::cleanPath(root + '/' + QString(name).replace('\\', '/'));
        if (IsFolderEntry(name)) {
            if (!StaysInside(root, target))
                return Fail(QStringLiteral("The entry \"%1\" would be written outside \"%2\".").arg(name, root));
            if (!QDir().mkpath(target))
                return Fail(QStringLiteral("Cannot create the folder \"%1\".").arg(target));
            continue;
        }
        const QString parent = QFileInfo(target).absolutePath();
        // A parent that is itself a link is judged by its own folder in the first call; the second
        // call starts from the target and so follows that link.
        if (!StaysInside(root, parent) || !StaysInside(root, target))
            return Fail(QStringLiteral("The entry \"%1\" would be written outside \"%2\".").arg(name, root));
        if (!QDir().mkpath(parent) || !StaysInside(root, parent))
            return Fail(QStringLiteral("Cannot create the folder \"%1\".").arg(parent));

        EntryFile in(zip_fopen_index(z.get(), i, 0));
        if (!in)
            return Fail(QStringLiteral("Cannot read \"%1\" from the archive: %2")
                            .arg(name, QString::fromUtf8(zip_strerror(z.get()))));
        // Written beside the target and renamed over it: a running program
        // or a link at the target's place is replaced, never written through.
        // QSaveFile would write through a link: a link at the target's place goes first.
        if (QFileInfo(target).isSymLink() && !QFile::remove(target))
            return Fail(QStringLiteral("Cannot replace the link \"%1\".").arg(target));
        // A return before commit() discards the temporary file, so a regular file already at the
        // target keeps its old content.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("Cannot create the file \"%1\": %2").arg(target, out.errorString()));
        zip_uint64_t written = 0;
        if (OnFilePercentDone)
            OnFilePercentDone(*this, 0);
        for (;;) {
            const zip_int64_t got = zip_fread(in.get(), buf.data(), buf.size());
            if (got < 0)
                return Fail(QStringLiteral("The archive \"%1\" is damaged: cannot unpack \"%2\": %3")
                                .arg(m_zipName, name, QString::fromUtf8(zip_file_strerror(in.get()))));
            if (got == 0)
                break;
            if (out.write(buf.constData(), got) != got)
                return Fail(QStringLiteral("Cannot write the file \"%1\": %2").arg(target, out.errorString()));
            written += zip_uint64_t(got);
            // A size of 0 would divide by zero, so such entries report only 0 and 100. The cap
            // holds the value at 100 if more bytes arrive than declared: 250 written of 200 counts
            // as 200.
            if (OnFilePercentDone && sizes[i])
                OnFilePercentDone(*this, int(qMin<zip_uint64_t>(written, sizes[i]) * 100 / sizes[i]));
            totalPercent(qMin<zip_uint64_t>(written, sizes[i]));
        }
        if (!out.commit())
            return Fail(QStringLiteral("Cannot write the file \"%1\": %2").arg(target, out.errorString()));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Keep the execute bits the packer stored (programs stay runnable).
        if (zip_file_get_external_attributes(z.get(), i, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = (attributes >> 16) & 0777;
            // One stored execute bit turns on all three, and the other stored bits are ignored: a
            // file created as 0644 with stored mode 0744 ends as 0755.
            if (mode & 0111)
                QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::ExeOwner |
                                             QFileDevice::ExeGroup | QFileDevice::ExeOther);
        }
        // Adds the declared size, not the bytes written, so that `done` ends exactly at `total`.
        done += sizes[i];
        if (OnFilePercentDone)
            OnFilePercentDone(*this, 100);
        totalPercent(0);
    }
    // Brings the total to 100 even when no entry was wanted and the loop reported nothing.
    totalPercent(0);
    return true;
}
