/*
 * Finds the type, icon and default program of a file name extension in two stages. ReadAssociation
 * fills in what the MIME database knows and leaves the type name in m_pendingType. The first
 * access to OpenWith or ParamString, by getter or setter, goes through ResolveOpenCommand, which
 * asks xdg-mime for a desktop file id, locates that file, reads its Exec line and splits it into
 * program and parameters. Commands are kept per MIME type in a table shared by all TShellExt
 * objects under a mutex.
 */
#include "ShellExt.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace {

// xdg-mime is a shell script; a hung one must not freeze the window for long.
constexpr int kXdgMimeTimeoutMs = 3000;
// A .desktop file is small; anything bigger is not read whole.
constexpr qint64 kMaxDesktopFileSize = 1024 * 1024;

// Guards the table returned by OpenCommands; hold it for as long as the reference or an iterator
// into the table is in use.
QMutex g_commandsMutex;
QHash<QString, QString>& OpenCommands()
{
    static QHash<QString, QString> commands;
    return commands;
}

// A desktop file id as xdg-mime prints it: a plain file name ending in
// ".desktop", never a path.
bool IsDesktopId(const QString& id)
{
    // The suffix alone is 8 characters, so something must stand before it. Refusing "/" matters
    // because the id is next joined to the applications folders.
    return id.endsWith(QLatin1String(".desktop")) && id.size() > 8 && !id.contains(QLatin1Char('/'))
        && !id.contains(QChar(0)) && !id.startsWith(QLatin1Char('.'));
}

QString LocateDesktopFile(const QString& id)
{
    QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    if (!path.isEmpty())
        return path;
    // "vendor-app.desktop" may also live as applications/vendor/app.desktop.
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0; dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        QString candidate = id;
        candidate[dash] = QLatin1Char('/');
        path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, candidate);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString QueryDefaultDesktopId(const QString& mimeType)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (exe.isEmpty())
        return QString();
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(exe, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!p.waitForStarted(kXdgMimeTimeoutMs))
        return QString();
    // The calling thread blocks here. Starting and finishing have a limit of 3 seconds each, and a
    // killed process gets 1 more second to be reaped.
    if (!p.waitForFinished(kXdgMimeTimeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString id = out.section(QLatin1Char('\n'), 0, 0).trimmed();
    return IsDesktopId(id) ? id : QString();
}

QString UnescapeDesktopValue(QStringView v)
{
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        // A lone backslash at the end of the value has no partner and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= v.size()) {
            out.append(c);
            continue;
        }
        // Both characters of a pair are consumed together, so an escaped backslash followed by "s"
        // gives a backslash and an "s", not a space.
        const QChar e = v[++i];
        switch (e.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            // Not a value escape: the Exec quoting rules handle it later.
            out.append(c).append(e);
            break;
        }
    }
    return out;
}

} // namespace

TShellExt::TShellExt(QObject* parent)
    : QObject(parent)
    , m_openWith(QStringLiteral("[Self]"))
{
}

void TShellExt::SetExtension(const QString& ext)
{
    // Just stores the text; the results of the previous lookup stay until ReadAssociation is
    // called.
    if (ext != m_extension)
        m_extension = ext;
}

QString TShellExt::OpenWith() const
{
    ResolveOpenCommand();
    return m_openWith;
}

void TShellExt::SetOpenWith(const QString& program)
{
    // Resolved first, or a pending lookup would overwrite the new value at the next read. As
    // m_openWithMe starts out true, a fresh object ignores the program until ReadAssociation or
    // SetOpenWithMe(false).
    ResolveOpenCommand();
    if (!m_openWithMe)
        m_openWith = program;
}

void TShellExt::SetOpenWithMe(bool value)
{
    ResolveOpenCommand();
    m_openWithMe = value;
    // The program path needs an application object, so "[Self]" stands in when there is none.
    // Passing false leaves m_openWith unchanged.
    if (value)
        m_openWith = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QStringLiteral("[Self]");
}

QString TShellExt::ParamString() const
{
    ResolveOpenCommand();
    return m_paramString;
}

void TShellExt::SetParamString(const QString& params)
{
    ResolveOpenCommand();
    m_paramString = params;
}

void TShellExt::ResolveOpenCommand() const
{
    if (m_pendingType.isEmpty())
        return;
    // Emptied before the query, so a type is asked for once even when no command is found; both
    // texts are then empty.
    const QString type = std::exchange(m_pendingType, QString());
    SplitOpenCommand(DefaultOpenCommand(type), m_openWith, m_paramString);
}

bool TShellExt::ReadAssociation()
{
    m_extDescription.clear();
    m_fileDescription.clear();
    m_icon = QIcon();
    m_openWithMe = false;
    m_openWith.clear();
    m_paramString.clear();
    m_pendingType.clear();

    // Either character would break the made-up file name below. The result is true here as on the
    // other paths, so an unknown extension shows in the empty texts, not in the return value.
    if (m_extension.isEmpty() || m_extension.contains(QLatin1Char('/')) || m_extension.contains(QChar(0)))
        return true;

    const QMimeDatabase db;
    // ".txt" is looked up as "file.txt"; MatchExtension goes by the name alone, so no such file
    // has to exist.
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("file") + m_extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return true; // nobody knows this extension

    m_extDescription = type.name();
    m_fileDescription = type.comment();
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    m_icon = icon;
    m_pendingType = type.name();
    return true;
}

void TShellExt::SplitOpenCommand(const QString& cmd, QString& openWith, QString& params)
{
    const QChar quote = QLatin1Char('"');
    if (cmd.startsWith(quote)) {
        const qsizetype close = cmd.indexOf(quote, 1);
        // With no closing quote, everything after the opening one is taken as the program.
        if (close < 0) {
            openWith = cmd.mid(1);
            params.clear();
            return;
        }
        openWith = cmd.mid(1, close - 1);
        QStringView rest = QStringView(cmd).mid(close + 1);
        while (!rest.isEmpty() && rest.front() == QLatin1Char(' '))
            rest = rest.mid(1);
        // Quotes are removed only around a single parameter: "%1" becomes %1, while "%1" "%2"
        // holds four quotes and stays whole.
        if (rest.size() >= 2 && rest.front() == quote && rest.back() == quote && rest.count(quote) == 2)
            rest = rest.mid(1, rest.size() - 2);
        params = rest.toString();
        return;
    }
    const qsizetype space = cmd.indexOf(QLatin1Char(' '));
    if (space < 0) {
        openWith = cmd;
        params.clear();
    } else {
        openWith = cmd.left(space);
        params = cmd.mid(space + 1);
    }
}

QString TShellExt::ExecLineOf(const QString& desktopFilePath)
{
    QFile f(desktopFilePath);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxDesktopFileSize)
        return QString();
    const QString text = QString::fromUtf8(f.readAll());
    bool inEntry = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.startsWith(u"Exec"))
            continue;
        // Spaces around the equals sign are allowed, so "Exec = ed %F" gives "ed %F".
        QStringView rest = line.mid(4).trimmed();
        if (!rest.startsWith(QLatin1Char('=')))
            continue; // Exec[xx]= or another key that starts with Exec
        // Trimmed before unescaping, so a space written as \s at either end survives.
        return UnescapeDesktopValue(rest.mid(1).trimmed());
    }
    return QString();
}

QString TShellExt::DefaultOpenCommand(const QString& mimeType)
{
    if (mimeType.isEmpty())
        return QString();
    {
        // The lock is released before xdg-mime runs, so a slow query does not hold up other
        // threads. Two threads may then ask for the same type, and the later answer replaces the
        // earlier.
        QMutexLocker lock(&g_commandsMutex);
        const auto it = OpenCommands().constFind(mimeType);
        if (it != OpenCommands().constEnd())
            return it.value();
    }
    QString command;
    const QString id = QueryDefaultDesktopId(mimeType);
    if (!id.isEmpty()) {
        const QString path = LocateDesktopFile(id);
        if (!path.isEmpty())
            command = ExecLineOf(path);
    }
    QMutexLocker lock(&g_commandsMutex);
    // An empty command is stored too, so a type without a default program does not start a process
    // again until ForgetOpenCommands.
    OpenCommands().insert(mimeType, command);
    return command;
}

void TShellExt::ForgetOpenCommands()
{
    QMutexLocker lock(&g_commandsMutex);
    OpenCommands().clear();
}
