#pragma once

// Joining remote and local paths, and telling which names may become a
// folder to enter or a local file name.

#include <QString>

namespace RemotePath {
// dir + "/" + name with exactly one slash between; an empty dir is "/".
QString Join(const QString& dir, const QString& name);
// The path without trailing slashes ("/" stays "/", "" becomes "/").
QString Trimmed(const QString& path);
// The folder above a path ("/a/b" -> "/a", "/a" -> "/", "/" -> "/").
QString Parent(const QString& path);
// A name that may be entered or written below a folder: not empty, not
// "." or "..", holding no "/" and no NUL.
bool IsSafeName(const QString& name);
// A name usable as one local file name: "/", "\", NUL, control characters
// and the characters other systems refuse (: * ? " < > |) become "_"; a
// name that is empty, "." or ".." becomes "_".
QString SafeLocalName(const QString& name);
} // namespace RemotePath
