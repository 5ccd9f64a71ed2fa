/*
 * Checks which files PlaySound accepts, that real playback neither blocks nor warns, and that URL
 * requests can be captured. The recorder objects take the place of the real sound and browser
 * calls and collect the requests in Played and Opened. The real playback test creates no recorder
 * and counts Qt messages through its own handler.
 */
#include "Sound.h"
#include "UrlOpener.h"

#include "TestSupport.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// A short silent PCM wave file.
void WriteWave(const QString& path)
{
    const quint32 samples = 800; // 0.1 s at 8 kHz, 8-bit mono
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream s(&f);
    // QDataStream writes big-endian by default, while RIFF numbers are little-endian: 800 must go
    // out as the bytes 20 03 00 00.
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    // Counts the bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data
    // header and 800 samples, 836 in all.
    s << quint32(36 + samples);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(8000) << quint16(1) << quint16(8);
    s.writeRawData("data", 4);
    s << samples;
    for (quint32 i = 0; i < samples; ++i)
        s << quint8(128);
}

// A Qt message handler is a plain function without user data, so the count has to live outside it.
int g_warnings = 0;
void CountingHandler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        ++g_warnings;
        fprintf(stderr, "message: %s\n", qPrintable(msg));
    }
}
} // namespace

TEST(Sound, EmptyOrMissingFileIsSilent)
{
    QTemporaryDir dir;
    Platform::TSoundRecorder rec;
    PlaySound("");
    PlaySound(dir.filePath("Connect.wav"));
    PlaySound(dir.path()); // a folder is no sound file
    EXPECT_TRUE(rec.Played.isEmpty());
}

TEST(Sound, ExistingFileIsPlayedRelativeNamesFromTheCurrentFolder)
{
    QTemporaryDir dir;
    WriteWave(dir.filePath("Transfer.wav"));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    Platform::TSoundRecorder rec;
    PlaySound("Transfer.wav");
    PlaySound(dir.filePath("Transfer.wav"));
    // Restored before the assertions, because a failing ASSERT leaves the test at once and the
    // process would stay in a folder about to be deleted.
    QDir::setCurrent(cwd);
    const QString abs = QDir(dir.path()).canonicalPath() + "/Transfer.wav";
    ASSERT_EQ(rec.Played.size(), 2);
    EXPECT_EQ(QFileInfo(rec.Played[0]).canonicalFilePath(), abs);
    EXPECT_EQ(QFileInfo(rec.Played[1]).canonicalFilePath(), abs);
}

TEST(Sound, RealPlayReturnsAtOnceWithoutHangOrWarnings)
{
    // On a machine without an audio device this must stay silent; with one it plays 0.1 s of silence.
    QTemporaryDir dir;
    WriteWave(dir.filePath("Connect.wav"));
    g_warnings = 0;
    QtMessageHandler old = qInstallMessageHandler(CountingHandler);
    QElapsedTimer t;
    t.start();
    PlaySound(dir.filePath("Connect.wav"));
    PlaySound(dir.filePath("missing.wav"));
    EXPECT_LT(t.elapsed(), 2000);
    // Gives the short sound time to finish, so that late warnings are counted before the old
    // handler returns.
    PumpFor(300);
    qInstallMessageHandler(old);
    EXPECT_EQ(g_warnings, 0);
}

TEST(UrlOpener, RecorderRecordsInsteadOfOpening)
{
    {
        Platform::TUrlRecorder rec;
        EXPECT_TRUE(OpenUrl(QUrl("https://example.org/products.php?helpid=45&product=8")));
        EXPECT_TRUE(Platform::OpenUrl(QUrl::fromLocalFile("/tmp")));
        ASSERT_EQ(rec.Opened.size(), 2);
        EXPECT_EQ(rec.Opened[0].query(), "helpid=45&product=8");
        EXPECT_EQ(rec.Opened[1].toLocalFile(), "/tmp");
    }
    // A recorder built with false still records the request but makes OpenUrl report failure.
    Platform::TUrlRecorder failing(false);
    EXPECT_FALSE(OpenUrl(QUrl("mailto:someone@example.org")));
    EXPECT_EQ(failing.Opened.size(), 1);
}
