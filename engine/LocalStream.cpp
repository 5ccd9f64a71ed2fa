/*
 * Gives a transfer sequential access to one local file through a raw POSIX descriptor. The
 * factories open, optionally lock and position the descriptor, and return null with it closed if a
 * step fails. One buffer serves either direction: for a writer m_used counts the bytes waiting for
 * Flush, for a reader it is what the last read brought in and m_pos how much of that was handed
 * out. A failure is sticky: once m_failed is set, Write and Read refuse, and Close reports false.
 */
#include "LocalStream.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 BufSize = 512 * 1024;
constexpr qint64 DirectSize = 64 * 1024;
} // namespace

bool TLocalStream::WriteAll(int fd, const char* p, qint64 n)
{
    // The system may take fewer bytes than asked, so the loop goes on from where it stopped until
    // nothing is left.
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(n));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

TLocalStream::TLocalStream(int fd, bool writing)
    : m_fd(fd)
    , m_writing(writing)
    , m_buf(std::make_unique_for_overwrite<char[]>(size_t(BufSize)))
{
}

TLocalStream::~TLocalStream() { Close(); }

int TLocalStream::OpenFd(const QString& path, int flags, Lock lock)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return -1;
    const int fd = ::open(name.constData(), flags | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (lock != LockNone) {
        // LOCK_NB makes a conflicting lock fail the open at once instead of blocking until the
        // holder lets go.
        if (::flock(fd, (lock == LockExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

TLocalStream* TLocalStream::Create(const QString& path, Lock lock)
{
    // Create first, then lock and empty it: truncating before the lock would
    // destroy a file another transfer holds.
    const int fd = OpenFd(path, O_WRONLY | O_CREAT, lock);
    if (fd < 0)
        return nullptr;
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    return new TLocalStream(fd, true);
}

TLocalStream* TLocalStream::OpenWrite(const QString& path, qint64 offset, Lock lock)
{
    const int fd = OpenFd(path, O_WRONLY, lock);
    if (fd < 0)
        return nullptr;
    if (::lseek(fd, off_t(offset), SEEK_SET) < 0) {
        ::close(fd);
        return nullptr;
    }
    return new TLocalStream(fd, true);
}

TLocalStream* TLocalStream::OpenRead(const QString& path, qint64 offset, Lock lock)
{
    const int fd = OpenFd(path, O_RDONLY, lock);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // A directory can be opened read-only and would fail only at the first read, so it is refused
    // here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    if (offset > 0 && ::lseek(fd, off_t(offset), SEEK_SET) < 0) {
        ::close(fd);
        return nullptr;
    }
    return new TLocalStream(fd, false);
}

bool TLocalStream::Write(const char* data, qint64 len)
{
    if (m_fd < 0 || m_failed)
        return false;
    // Flushing first keeps the file in order. With 500 KiB held, a 16 KiB block would pass 512
    // KiB, so the buffer goes out and the block starts a new one. With 100 KiB held, even a 64 KiB
    // block is copied, because it still fits.
    if (m_used + len > BufSize || (m_used == 0 && len >= DirectSize)) {
        if (!Flush())
            return false;
        if (len >= DirectSize) {
            if (!WriteAll(m_fd, data, len)) {
                m_failed = true;
                return false;
            }
            return true;
        }
    }
    std::memcpy(m_buf.get() + m_used, data, size_t(len));
    m_used += len;
    return true;
}

bool TLocalStream::Flush()
{
    // In a reader m_used counts bytes that came from the file, which must not be written back.
    if (m_fd < 0 || !m_writing)
        return !m_failed;
    if (m_used > 0) {
        if (!WriteAll(m_fd, m_buf.get(), m_used))
            m_failed = true;
        // The buffer is emptied after a failure too: part of it may already be in the file, and a
        // second try would write that part twice.
        m_used = 0;
    }
    return !m_failed;
}

qint64 TLocalStream::Read(char* data, qint64 len)
{
    if (m_fd < 0 || m_failed)
        return -1;
    if (m_pos >= m_used && len >= DirectSize) {
        // A large read skips the buffer: one copy fewer.
        for (;;) {
            const ssize_t r = ::read(m_fd, data, size_t(len));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                m_failed = true;
            return r < 0 ? -1 : qint64(r);
        }
    }
    if (m_pos >= m_used) {
        m_pos = 0;
        m_used = 0;
        for (;;) {
            const ssize_t r = ::read(m_fd, m_buf.get(), size_t(BufSize));
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                m_failed = true;
                return -1;
            }
            m_used = r;
            break;
        }
        if (m_used == 0)
            return 0;
    }
    const qint64 n = std::min(len, m_used - m_pos);
    std::memcpy(data, m_buf.get() + m_pos, size_t(n));
    m_pos += n;
    return n;
}

bool TLocalStream::Close()
{
    if (m_fd < 0)
        return !m_failed;
    Flush();
    // A delayed write error may show up only at close, so its result counts for a writer.
    if (::close(m_fd) != 0 && m_writing)
        m_failed = true;
    m_fd = -1;
    return !m_failed;
}

qint64 TLocalStream::FileSize(const QString& path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return -1;
    return qint64(st.st_size);
}
