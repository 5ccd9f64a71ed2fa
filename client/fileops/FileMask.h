#pragma once

// The name test of "File find on remote server": a mask against a remote
// name. The asterisk is the only wildcard and stands for any run of
// characters, also an empty one; every other character stands for itself.
//
// - With "Ignore case" both sides are upper-cased first (ASCII letters only).
// - A name equal to the mask matches; an empty mask matches every name.
// - A mask without a dot is matched against the whole name ("a*" matches
//   "abc.txt", "*" matches everything).
// - A mask with a dot has a base part (before its first dot) and an extension
//   part (after it), matched separately: the name is split at one of its
//   dots so that both parts match ("*.gz" matches "x.tar.gz", "index.*"
//   matches "index.htm" but not "main.htm"). A name without a dot has an
//   empty extension, so "*.*" matches "README".

#include <QString>
#include <QStringView>

class TFileMask {
public:
    static bool Matches(const QString& mask, const QString& name, bool ignoreCase);

    // `text` against `pattern`, where "*" is any run of characters.
    static bool Wildcard(QStringView pattern, QStringView text);

    // Upper case of ASCII letters only; everything else is kept.
    static QString AsciiUpper(const QString& s);
};
