#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// The local file of a transfer. Reads and writes go through a large buffer of
// our own, so the small protocol blocks cost a copy, not a system call each.
// Sharing modes map onto advisory locks (flock): deny-write and deny-read
// modes take a shared or exclusive lock, compat and deny-none take none.
class TLocalStream {
public:
    enum Lock { LockNone, LockShared, LockExclusive };

    ~TLocalStream();

    // Creates the file empty (replacing it) and opens it for writing.
    static TLocalStream* Create(const QString& path, Lock lock);
    // Opens an existing file for writing, positioned at `offset`.
    static TLocalStream* OpenWrite(const QString& path, qint64 offset, Lock lock);
    // Opens an existing file for reading, positioned at `offset`.
    static TLocalStream* OpenRead(const QString& path, qint64 offset, Lock lock);

    // Buffered write; false when the data could not be written. A write of
    // 64 KiB or more goes straight to the file.
    bool Write(const char* data, qint64 len);
    // Buffered read; the count read, 0 at the end, -1 on failure. A read of
    // 64 KiB or more goes straight into `data` when nothing is buffered.
    qint64 Read(char* data, qint64 len);
    // Writes what is buffered; false on failure.
    bool Flush();
    // Flushes and closes; false when anything failed on the way.
    bool Close();
    bool Failed() const { return m_failed; }

    static qint64 FileSize(const QString& path); // -1 when the file does not exist
    // Writes all n bytes to fd, retrying after signals; false on an error.
    static bool WriteAll(int fd, const char* p, qint64 n);

private:
    explicit TLocalStream(int fd, bool writing);
    static int OpenFd(const QString& path, int flags, Lock lock);

    int m_fd = -1;
    bool m_writing = false;
    bool m_failed = false;
    // Not zero-filled: a tree of small files opens one stream per file.
    std::unique_ptr<char[]> m_buf;
    qint64 m_used = 0;   // bytes held in the buffer
    qint64 m_pos = 0;    // read position inside the buffer
};
