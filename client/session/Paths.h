#pragma once

// Paths and names, remote and local alike: joining a folder and a name,
// comparing folders, the folder above, and which names may be entered or
// become a local file. Every walk and command builds its paths here.

#include <QString>

namespace Paths {
// dir + "/" + name with exactly one slash between; an empty dir is "/".
// Serves remote paths and local ones.
QString Join(const QString& dir, const QString& name);
// The path without trailing slashes ("/" stays "/", "" becomes "/").
QString Trimmed(const QString& path);
// True when both name the same folder, trailing slashes aside.
bool SameFolder(const QString& a, const QString& b);
// The folder above a path ("/a/b" -> "/a", "/a" -> "/", "/" -> "/").
QString Parent(const QString& path);
// A name that may be entered or written below a folder: not empty, not
// "." or "..", holding no "/" and no NUL. A listed name that fails this is
// never used to build a path.
bool IsSafeName(const QString& name);
// A name usable as one local file name on any system: "/", "\", NUL,
// control characters and the characters other systems refuse
// (: * ? " < > |) become "_"; a name that is empty, "." or ".." becomes "_".
QString SafeLocalName(const QString& name);
// The name of a local copy of a remote file: the remote name itself when it
// is safe; otherwise "/" and NUL become "_", and an empty name, "." or ".."
// become underscores.
QString SafeCopyName(const QString& remoteName);
} // namespace Paths
