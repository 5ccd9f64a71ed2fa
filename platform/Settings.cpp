/*
 * Stores named options as text in a per-user INI file through QSettings, under one group. The
 * typed writers go through WriteString, and the typed readers parse what ReadString returns,
 * falling back to the caller's default when the entry is missing or malformed. Sync writes pending
 * changes out and reports whether that worked.
 */
#include "Settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

// FilePath() builds its own QSettings from the same four arguments; change both together, or
// Folder() names a place other than the one written to.
struct TSettings::Impl {
    QSettings Store{QSettings::IniFormat, QSettings::UserScope, "Zaz", "FTP Client"};
};

namespace {
const QString Group = QStringLiteral("Option");

QString Key(const QString& name)
{
    return Group + "/" + name;
}
} // namespace

TSettings::TSettings() : d(new Impl) {}

TSettings::~TSettings()
{
    delete d;
}

// Accepts an optional minus and ASCII digits, nothing else: "", "-", "+5", " 5" and "12a" fail and
// leave `value` alone.
bool TSettings::ParseDecimal(const QString& text, int& value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    const bool negative = n > 0 && text[0] == u'-';
    if (negative)
        i = 1;
    if (i >= n)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        // One above INT_MAX is let through so that "-2147483648" can be negated; a positive
        // 2147483648 fails in the check after the loop. Stopping here also keeps `v` far from
        // 64-bit overflow.
        if (v > qint64(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = int(v);
    return true;
}

int TSettings::ReadInteger(const QString& name, int def) const
{
    if (!Contains(name))
        return def;
    int v = 0;
    return ParseDecimal(ReadString(name, QString()), v) ? v : def;
}

bool TSettings::ReadBool(const QString& name, bool def) const
{
    if (!Contains(name))
        return def;
    // Only "1" and "0" count; a hand-written "true" gives the default.
    const QString s = ReadString(name, QString());
    if (s == "1")
        return true;
    if (s == "0")
        return false;
    return def;
}

QString TSettings::ReadString(const QString& name, const QString& def) const
{
    const QVariant v = d->Store.value(Key(name));
    if (!v.isValid())
        return def;
    // A hand-written INI line "a, b" reads back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(", ");
    return v.toString();
}

bool TSettings::Contains(const QString& name) const
{
    return d->Store.contains(Key(name));
}

void TSettings::WriteInteger(const QString& name, int value)
{
    WriteString(name, QString::number(value));
}

void TSettings::WriteBool(const QString& name, bool value)
{
    WriteString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TSettings::WriteString(const QString& name, const QString& value)
{
    d->Store.setValue(Key(name), value);
}

void TSettings::Remove(const QString& name)
{
    d->Store.remove(Key(name));
}

bool TSettings::Sync(QString* error)
{
    // Comes before status(), so that the outcome of this write is included.
    d->Store.sync();
    QString reason;
    switch (d->Store.status()) {
    case QSettings::NoError: break;
    case QSettings::AccessError: reason = QStringLiteral("the file or its folder cannot be written"); break;
    case QSettings::FormatError: reason = QStringLiteral("the file is not in the settings format"); break;
    }
    // On success `reason` is empty, so an old message in `*error` is cleared.
    if (error)
        *error = reason;
    return reason.isEmpty();
}

QString TSettings::FilePath()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Zaz", "FTP Client").fileName();
}

QString TSettings::Folder()
{
    return QFileInfo(FilePath()).absolutePath();
}
