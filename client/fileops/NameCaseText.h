#pragma once

// Case changes of remote names by the user's locale (not plain ASCII):
// whole name upper case, whole name lower case, or "As sentence": the first
// character upper case and the rest lower case, for names of any length.
// A character outside the Basic Multilingual Plane counts as one character,
// and code units that stand for bytes a server sent outside UTF-8 (lone
// surrogates) come back unchanged.

#include <QString>

struct TNameCaseText {
    static QString Upper(const QString& name);
    static QString Lower(const QString& name);
    static QString Sentence(const QString& name);
    // The name case setting: 0 keeps the text, 1 upper case, anything else lower case.
    static QString ForSetting(int nameCase, const QString& typed);
    // True when a typed text may go into a command line (no CR, no LF).
    static bool OneLine(const QString& text);
};
