/*
 * Moves the user's choices between a TOptions value, the settings store and two list files, and
 * hands the transfer choices to an engine. Load and Save both walk ForEachKey, with TReader or
 * TWriter as the visitor, so a setting is read and written under the same name. BinaryList and
 * AsciiList stay outside that table: LoadLists and SaveLists carry them, so a caller that wants
 * everything needs both pairs.
 */
#include "Options.h"

#include "Ftpcli.h"
#include "ProgramFolder.h"
#include "Settings.h"
#include "TextFile.h"

namespace {
const char* const BinaryFile = "Binare.lst";
const char* const AsciiFile = "ascii.lst";

// The one table of setting names: calls visit(name, field, default) for
// every value the settings keep.
template <typename Options, typename Visit>
void ForEachKey(Options& o, const TOptions& d, Visit&& visit)
{
    visit("Mail", o.Mail, d.Mail);
    visit("Proxy", o.Proxy, d.Proxy);
    visit("Autorun", o.AutoRun, d.AutoRun);
    visit("PreviewFiles", o.PreviewFiles, d.PreviewFiles);
    visit("TrayBar", o.TrayBar, d.TrayBar);
    visit("Minimized", o.Minimized, d.Minimized);
    visit("KeepTimes", o.KeepTimes, d.KeepTimes);
    visit("SizeCheck", o.SizeCheck, d.SizeCheck);
    visit("TempUpload", o.TempUpload, d.TempUpload);
    // The fourth argument picks the visitors' int overloads; without it TReader has no overload
    // that takes an int.
    visit("KeepAlive", o.KeepAlive, d.KeepAlive, TOptions::MaxKeepAlive);
    visit("ReconnectTries", o.ReconnectTries, d.ReconnectTries, TOptions::MaxReconnectTries);
    visit("ConnectSound", o.ConnectSound, d.ConnectSound);
    visit("DisconnectSound", o.DisconnectSound, d.DisconnectSound);
    visit("TransferSound", o.TransferSound, d.TransferSound);
    // The key is the spelling used in the settings, so changing it would leave a saved choice
    // unread and load the default.
    visit("Alwas", o.DblClick.AlwaysDo, d.DblClick.AlwaysDo);
    visit("AlwasRun", o.DblClick.Run, d.DblClick.Run);
    visit("AlwasUpload", o.DblClick.Upload, d.DblClick.Upload);
}

struct TReader {
    const TSettings& S;
    void operator()(const char* key, QString& v, const QString& def) const { v = S.ReadString(key, def); }
    void operator()(const char* key, bool& v, bool def) const { v = S.ReadBool(key, def); }
    void operator()(const char* key, int& v, int def, int max) const
    {
        v = S.ReadInteger(key, def);
        // An out-of-range number is replaced by the default, not clamped: a KeepAlive of 4000 is
        // above 3600 and reads as 0.
        if (v < 0 || v > max)
            v = def;
    }
};

struct TWriter {
    TSettings& S;
    void operator()(const char* key, const QString& v, const QString&) const { S.WriteString(key, v); }
    void operator()(const char* key, bool v, bool) const { S.WriteBool(key, v); }
    void operator()(const char* key, int v, int, int) const { S.WriteInteger(key, v); }
};
} // namespace

void TOptions::Load(const TSettings& s) { ForEachKey(*this, TOptions(), TReader{s}); }

void TOptions::Save(TSettings& s) const { ForEachKey(*this, TOptions(), TWriter{s}); }

void TOptions::ApplyTransferChoices(TFtpClient& ftp) const
{
    // Starts from the engine's present options so that only ftpKeepModTime changes and the others
    // stay as they are.
    TFtpOptions options = ftp.Options();
    if (KeepTimes)
        options.Include(ftpKeepModTime);
    else
        options.Exclude(ftpKeepModTime);
    ftp.SetOptions(options);
    ftp.SetSizeCheck(SizeCheck);
    ftp.SetTempUpload(TempUpload);
}

void TOptions::LoadLists()
{
    BinaryList = TextFile::ReadLines(Platform::ProgramFile(QString::fromLatin1(BinaryFile)));
    AsciiList = TextFile::ReadLines(Platform::ProgramFile(QString::fromLatin1(AsciiFile)));
}

QStringList TOptions::SaveLists() const
{
    QStringList failed;
    const struct {
        const char* file;
        const QStringList& lines;
    } lists[] = {{BinaryFile, BinaryList}, {AsciiFile, AsciiList}};
    // A failed write does not end the loop, so the second list is still tried and both paths may
    // be returned.
    for (const auto& l : lists) {
        const QString path = Platform::ProgramFile(QString::fromLatin1(l.file));
        if (!TextFile::WriteLines(path, l.lines))
            failed << path;
    }
    return failed;
}

QString TOptions::SoundFile(const QString& settingName) const
{
    if (settingName == QLatin1String("ConnectSound"))
        return ConnectSound;
    if (settingName == QLatin1String("DisconnectSound"))
        return DisconnectSound;
    if (settingName == QLatin1String("TransferSound"))
        return TransferSound;
    return QString();
}

QString TOptions::NormaliseExtension(const QString& text)
{
    QString ext = text.startsWith(QLatin1Char('.')) ? text : QLatin1Char('.') + text;
    // Only a-z change, so "tar.gz" becomes ".TAR.GZ" while digits and accented letters stay as
    // typed.
    for (QChar& c : ext)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return ext;
}
