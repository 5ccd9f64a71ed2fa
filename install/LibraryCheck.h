#pragma once

// Before installing, the unpacked programs are checked with ldd: a library
// that does not resolve is named with the Debian package that provides it,
// instead of installing a program that cannot start.

#include <QString>
#include <QStringList>

namespace LibraryCheck {

// The libraries `ldd` reports as "not found", in order, without repeats.
QStringList MissingInLddOutput(const QString& output);
// The Debian package for a library name ("libQt6Multimedia.so.6" ->
// "libqt6multimedia6"); empty when we do not know it.
QString DebianPackage(const QString& library);
// Runs ldd on each program; the missing libraries of all of them. A system
// without ldd checks nothing.
QStringList Missing(const QStringList& programs);
// The message for the user: the libraries and the command that installs them.
QString Report(const QStringList& missing);

} // namespace LibraryCheck
