// Small helpers shared by all test executables.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <functional>

class QProcess;

// Runs the event loop of the calling thread until cond() is true or ms milliseconds have passed.
// Sleeps in the event loop between events (no busy spinning); cond() is checked after every batch
// of events and at least every 20 ms. Returns the final value of cond().
bool PumpUntil(const std::function<bool()>& cond, int ms);

// Runs the event loop of the calling thread for ms milliseconds.
void PumpFor(int ms);

// Writes a file whole, making its folder first; a failure fails the test.
void WriteFile(const QString& path, const QByteArray& bytes);
// A file's bytes, or "<missing>" when it cannot be read.
QByteArray ReadFile(const QString& path);

// Every item below root by relative path, hidden ones too: files with their
// bytes, folders as "name/" with none.
QMap<QString, QByteArray> TreeOf(const QString& root);

// n pseudo-random bytes, always the same for the same seed.
QByteArray RandomBytes(qsizetype n, quint32 seed);

// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0 and released again).
// Returns 0 when no port could be bound.
quint16 FreeLoopbackPort();

// Makes a process started afterwards get SIGTERM when the test process dies, so a crashed test
// leaves no server behind. Call before QProcess::start().
void DieWithParent(QProcess& process);

// Ends a started process: SIGTERM, and SIGKILL when it has not exited after graceMs.
void StopProcess(QProcess& process, int graceMs = 2000);
