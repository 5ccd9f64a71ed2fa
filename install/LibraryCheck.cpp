/*
 * Runs ldd on programs, picks out the libraries it cannot resolve, and words a message naming the
 * packages to install. Missing gathers the names through MissingInLddOutput; Report maps such a
 * list through DebianPackage and sets the names without a known package apart.
 */
#include "LibraryCheck.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace LibraryCheck {

QStringList MissingInLddOutput(const QString& output)
{
    // From a line "libzip.so.4 => not found" this captures "libzip.so.4"; the multiline option
    // lets ^ and $ match at each line of the output.
    static const QRegularExpression line(QStringLiteral(R"(^\s*(\S+)\s+=>\s+not found\s*$)"),
                                         QRegularExpression::MultilineOption);
    QStringList missing;
    for (auto it = line.globalMatch(output); it.hasNext();) {
        const QString lib = it.next().captured(1);
        if (!missing.contains(lib))
            missing << lib;
    }
    return missing;
}

QString DebianPackage(const QString& library)
{
    static const struct {
        const char* Pattern;
        const char* Package;
    } table[] = {
        {R"(^libQt6(\w+)\.so\.6$)", ""}, // libqt6<module>6
        {R"(^libzip\.so\.4$)", "libzip4"},
        {R"(^libgif\.so\.7$)", "libgif7"},
        {R"(^lib(crypto|ssl)\.so\.3$)", "libssl3"},
        {R"(^libstdc\+\+\.so\.6$)", "libstdc++6"},
        {R"(^libgcc_s\.so\.1$)", "libgcc-s1"},
        {R"(^libGLX?\.so\.\d+$)", "libgl1"},
        {R"(^libOpenGL\.so\.0$)", "libopengl0"},
        {R"(^libEGL\.so\.1$)", "libegl1"},
        {R"(^libxkbcommon\.so\.0$)", "libxkbcommon0"},
        {R"(^libpulse\.so\.0$)", "libpulse0"},
    };
    // Patterns cover the whole name including its major version, so "libzip.so.5" matches no row
    // and gives an empty result.
    for (const auto& row : table) {
        const QRegularExpressionMatch m = QRegularExpression(row.Pattern).match(library);
        if (!m.hasMatch())
            continue;
        // The empty package marks the Qt row, where the name is built from the captured module:
        // "libQt6Core.so.6" gives "libqt6core6".
        if (*row.Package)
            return row.Package;
        return "libqt6" + m.captured(1).toLower() + "6";
    }
    return {};
}

QStringList Missing(const QStringList& programs)
{
    const QString ldd = QStandardPaths::findExecutable("ldd");
    QStringList missing;
    if (ldd.isEmpty())
        return missing;
    for (const QString& program : programs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(ldd, {program});
        // A program whose ldd does not start or takes over 20 seconds is skipped and adds nothing
        // to the list. The second wait lets the killed process end before its QProcess is
        // destroyed.
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(1000);
            continue;
        }
        for (const QString& lib : MissingInLddOutput(QString::fromLocal8Bit(p.readAll())))
            if (!missing.contains(lib))
                missing << lib;
    }
    return missing;
}

QString Report(const QStringList& missing)
{
    QStringList packages, unknown;
    for (const QString& lib : missing) {
        const QString pkg = DebianPackage(lib);
        // Libraries can share a package: libcrypto.so.3 and libssl.so.3 both give libssl3, which
        // must appear once in the command.
        if (pkg.isEmpty())
            unknown << lib;
        else if (!packages.contains(pkg))
            packages << pkg;
    }
    QString text = QStringLiteral("Zar AVA Ruvude ZO cannot start on this computer: these libraries are missing:\n\n  ") +
                   missing.join("\n  ") + "\n\n";
    if (!packages.isEmpty())
        text += QStringLiteral("Install them with\n\n  sudo apt install %1\n\n").arg(packages.join(' '));
    if (!unknown.isEmpty())
        text += QStringLiteral("Install the packages that provide %1.\n\n").arg(unknown.join(", "));
    text += QStringLiteral("Then click \"Copy >>\" again.");
    return text;
}

} // namespace LibraryCheck
