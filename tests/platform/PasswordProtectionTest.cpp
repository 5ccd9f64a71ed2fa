/*
 * Checks that Protect and Unprotect form a pair around a key file, and that damaged text or a
 * damaged key is refused. The stored form is a marker followed by base64 of a 12-byte nonce, the
 * cipher text and a 16-byte tag; Encode and Decode let the tests reach those bytes. The tests
 * share one key file, so those that replace or move it put the first key back, and they call
 * Protect beforehand to make sure it exists.
 */
#include "PasswordProtection.h"
#include "Settings.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// An unreadable file gives the same empty result as an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Puts other bytes in place of the key for one test and restores the key after it.
class KeySwap {
public:
    // The key file must exist by now: otherwise m_saved would be empty and the destructor would
    // leave an empty key behind.
    explicit KeySwap(const QByteArray& replacement)
    {
        m_saved = ReadBytes(PasswordProtection::KeyFilePath());
        WriteBytes(PasswordProtection::KeyFilePath(), replacement);
    }
    // Running in the destructor restores the key even when a failed ASSERT leaves the test early.
    ~KeySwap() { WriteBytes(PasswordProtection::KeyFilePath(), m_saved); }

private:
    QByteArray m_saved;
};

QString Encode(const QByteArray& raw)
{
    return QString(PasswordProtection::Marker) + QString::fromLatin1(raw.toBase64());
}

// Expects text that starts with the marker; its length is cut off without looking.
QByteArray Decode(const QString& stored)
{
    return QByteArray::fromBase64(stored.mid(int(qstrlen(PasswordProtection::Marker))).toLatin1());
}
} // namespace

TEST(PasswordProtection, RoundTripAndNoClearText)
{
    // Includes the marker itself as a password, which must be treated like other text, and an
    // empty one, which still yields a nonce and a tag.
    const QString passwords[] = {"secret", "p", "ünï € 😀", "with\r\nnewline", "XXXXX", "RVPW1:", " spaces ",
                                 QString(300, u'a'), ""};
    for (const QString& p : passwords) {
        const QString stored = PasswordProtection::Protect(p);
        ASSERT_TRUE(stored.startsWith("RVPW1:")) << p.toStdString();
        EXPECT_TRUE(PasswordProtection::IsProtected(stored));
        // Very short passwords such as "p" can turn up in base64 by chance, so they are left out.
        if (p.size() > 3) {
            EXPECT_FALSE(stored.mid(6).contains(p)) << p.toStdString();
        }
        EXPECT_FALSE(stored.contains(u'\n'));
        // The length counts UTF-8 bytes, not characters: "secret" gives 12 + 6 + 16 = 34, and "ünï
        // € 😀" with 14 bytes gives 42.
        EXPECT_EQ(Decode(stored).size(), 12 + p.toUtf8().size() + 16);
        QString back = "untouched";
        ASSERT_TRUE(PasswordProtection::Unprotect(stored, back)) << p.toStdString();
        EXPECT_EQ(back, p);
    }
}

TEST(PasswordProtection, EveryProtectUsesAFreshNonce)
{
    // With the same key and nonce, equal passwords would give equal stored text and so reveal that
    // they are equal.
    EXPECT_NE(PasswordProtection::Protect("same"), PasswordProtection::Protect("same"));
}

TEST(PasswordProtection, KeyFileIs32BytesMode0600InTheSettingsFolder)
{
    PasswordProtection::Protect("make sure the key exists");
    const QString path = PasswordProtection::KeyFilePath();
    EXPECT_EQ(path, TSettings::Folder() + "/rovevu.key");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask also covers the setuid, setgid and sticky bits, so none of those may be set either.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // The key stays the same from one protect to the next.
    const QByteArray key = ReadBytes(path);
    PasswordProtection::Protect("again");
    EXPECT_EQ(ReadBytes(path), key);
}

TEST(PasswordProtection, TamperingIsDetected)
{
    const QString stored = PasswordProtection::Protect("secret");
    const QByteArray raw = Decode(stored);
    ASSERT_EQ(raw.size(), 12 + 6 + 16);
    // Every single flipped bit, in nonce, cipher text and tag, is refused.
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray bad = raw;
        // Flips the lowest bit of one byte per round, in a new copy. For "secret", bytes 0 to 11
        // are the nonce, 12 to 17 the cipher text and 18 to 33 the tag.
        bad[i] = char(bad[i] ^ 0x01);
        QString plain = "untouched";
        EXPECT_FALSE(PasswordProtection::Unprotect(Encode(bad), plain)) << "byte " << i;
        // A failed Unprotect must leave the caller's string as it was.
        EXPECT_EQ(plain, "untouched");
    }
    QString plain;
    EXPECT_FALSE(PasswordProtection::Unprotect(Encode(raw.left(raw.size() - 1)), plain)); // cut tag
    EXPECT_FALSE(PasswordProtection::Unprotect(Encode(raw + "x"), plain));                // extra byte
    // Nonce and tag alone take 28 bytes, so 27 is the longest input that is too short.
    EXPECT_FALSE(PasswordProtection::Unprotect(Encode(raw.left(27)), plain));             // shorter than nonce + tag
}

TEST(PasswordProtection, MalformedTextIsRefused)
{
    // The marker is case-sensitive. The hundred letters decode to 75 bytes, long enough for nonce
    // and tag, so that case has to fail at the tag and not at the length.
    const QString cases[] = {"", "secret", "XXXXXsecret", "RVPW1:", "RVPW1:!!!!", "RVPW1:ü", "rvpw1:AAAA",
                             "RVPW1:" + QString(100, u'A')};
    for (const QString& c : cases) {
        QString plain = "untouched";
        EXPECT_FALSE(PasswordProtection::Unprotect(c, plain)) << c.toStdString();
        EXPECT_EQ(plain, "untouched");
    }
    EXPECT_FALSE(PasswordProtection::IsProtected("XXXXXsecret"));
    EXPECT_FALSE(PasswordProtection::IsProtected(""));
}

TEST(PasswordProtection, AnotherKeyCannotRead)
{
    const QString stored = PasswordProtection::Protect("secret");
    {
        // This key has the right length, so the refusal must come from the tag. The inner block
        // ends the swap before the stored text is read again.
        KeySwap swap(QByteArray(32, 'k'));
        QString plain;
        EXPECT_FALSE(PasswordProtection::Unprotect(stored, plain));
    }
    QString plain;
    EXPECT_TRUE(PasswordProtection::Unprotect(stored, plain));
    EXPECT_EQ(plain, "secret");
}

TEST(PasswordProtection, DamagedKeyIsNeitherUsedNorReplaced)
{
    const QString stored = PasswordProtection::Protect("secret");
    // One byte too few, one too many and none at all.
    for (const QByteArray& damaged : {QByteArray(31, 'k'), QByteArray(33, 'k'), QByteArray()}) {
        KeySwap swap(damaged);
        QString plain;
        EXPECT_FALSE(PasswordProtection::Unprotect(stored, plain));
        EXPECT_EQ(PasswordProtection::Protect("new"), QString()); // never a clear text
        // Compared while the swap is still in place. A silently renewed key would make passwords
        // stored earlier unreadable.
        EXPECT_EQ(ReadBytes(PasswordProtection::KeyFilePath()), damaged);
    }
}

TEST(PasswordProtection, MissingKeyIsCreatedByProtectOnly)
{
    const QString path = PasswordProtection::KeyFilePath();
    const QString stored = PasswordProtection::Protect("secret");
    const QString aside = path + ".aside";
    // QFile::rename does not overwrite, so a leftover from an aborted run has to go first.
    QFile::remove(aside);
    ASSERT_TRUE(QFile::rename(path, aside));
    QString plain;
    EXPECT_FALSE(PasswordProtection::Unprotect(stored, plain));
    EXPECT_FALSE(QFileInfo::exists(path)); // Unprotect made no key
    const QString other = PasswordProtection::Protect("other");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(PasswordProtection::Unprotect(other, plain));
    EXPECT_EQ(plain, "other");
    // The new key is removed for the same reason: the first key could not be moved back onto it.
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(aside, path));
    EXPECT_TRUE(PasswordProtection::Unprotect(stored, plain));
    EXPECT_EQ(plain, "secret");
}
