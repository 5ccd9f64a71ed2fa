/*
 * Turns a password into text for storage and back, using AES-256-GCM with a random key kept in a
 * file. The stored text is the marker followed by the Base64 of nonce, ciphertext and tag, in that
 * order. Both directions get the key from GetKey, but only Protect lets it create a missing one.
 * Failures come back as a null string from Protect and as false from Unprotect, which then leaves
 * its output argument unchanged.
 */
#include "PasswordProtection.h"

#include "Settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PasswordProtection {

namespace {
constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// Authenticated with each password but not stored in the text. Both directions must use the same
// bytes: after a change here, text stored earlier fails the tag check.
const QByteArray Aad = QByteArrayLiteral("RVPW1");

// Wipes the key bytes when the holder goes.
struct TKey {
    QByteArray Bytes;
    ~TKey()
    {
        if (!Bytes.isEmpty())
            OPENSSL_cleanse(Bytes.data(), size_t(Bytes.size()));
    }
};

bool ReadKey(const QString& path, TKey& key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than a key has, so a file that is too long shows up as 33 bytes and
    // is refused just like a short one.
    key.Bytes = f.read(KeySize + 1);
    if (key.Bytes.size() != KeySize) {
        qWarning("PasswordProtection: the key file %s is damaged; stored passwords cannot be read",
                 qPrintable(path));
        return false;
    }
    return true;
}

// A write may take only part of the data: if 20 of 32 bytes go out, the loop continues with the
// remaining 12. A call interrupted by a signal is repeated.
bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A new key: written whole to a temp file (mode 0600) and linked to its name,
// which fails when another process made the key meanwhile; that key is used.
bool CreateKey(const QString& path, TKey& key)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    TKey fresh;
    fresh.Bytes.resize(KeySize);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.Bytes.data()), KeySize) != 1)
        return false;
    // The temp file lies in the key's own folder because a hard link cannot cross file systems.
    QByteArray tmp = QFile::encodeName(path + ".XXXXXX");
    const int fd = ::mkstemp(tmp.data()); // mode 0600
    if (fd < 0)
        return false;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // Synced before the link is made, so the key's name does not appear before its bytes are on
    // disk.
    const bool written = WriteAll(fd, fresh.Bytes.constData(), KeySize) && ::fsync(fd) == 0;
    ::close(fd);
    bool linked = false;
    int linkErr = 0;
    if (written) {
        // Unlike a rename, link never replaces an existing file, so two processes starting
        // together end up with one key. The error number is saved at once, as the unlink below may
        // change errno.
        linked = ::link(tmp.constData(), QFile::encodeName(path).constData()) == 0;
        linkErr = errno;
    }
    ::unlink(tmp.constData());
    if (linked) {
        key.Bytes = fresh.Bytes;
        return true;
    }
    if (written && linkErr == EEXIST)
        return ReadKey(path, key);
    return false;
}

bool GetKey(bool create, TKey& key)
{
    const QString path = KeyFilePath();
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // A symbolic link with no target also counts as existing here. A replaced key would make the
    // passwords stored so far unreadable.
    if (::lstat(native.constData(), &st) == 0)
        return ReadKey(path, key); // exists: used or refused, never replaced
    // Only "no such file" allows a new key; other errors, such as a denied folder, may hide a key
    // that is there.
    if (errno != ENOENT || !create)
        return false;
    return CreateKey(path, key);
}

// Frees the context on every way out. Creation can fail, so users test p before the first call.
struct TCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~TCtx() { EVP_CIPHER_CTX_free(p); }
};

const unsigned char* U(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}
} // namespace

QString KeyFilePath()
{
    return TSettings::Folder() + "/rovevu.key";
}

bool IsProtected(const QString& stored)
{
    return stored.startsWith(QLatin1String(Marker));
}

// An 8-byte password gives 12 + 8 + 16 = 36 bytes, so 48 Base64 characters follow the marker. An
// empty password is encrypted too and gives 28 bytes.
QString Protect(const QString& plain)
{
    TKey key;
    if (!GetKey(true, key)) {
        qWarning("PasswordProtection: no key in %s; the password is not stored", qPrintable(KeyFilePath()));
        return QString();
    }
    QByteArray in = plain.toUtf8();
    // Drawn anew for each call, as GCM must not see the same nonce twice under one key. Equal
    // passwords therefore give different texts.
    QByteArray nonce(NonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), NonceSize) != 1)
        return QString();
    QByteArray out(in.size() + 16, '\0');
    QByteArray tag(TagSize, '\0');
    TCtx ctx;
    int len = 0, total = 0;
    bool ok = ctx.p && EVP_EncryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(ctx.p, nullptr, nullptr, U(key.Bytes), U(nonce)) == 1
        && EVP_EncryptUpdate(ctx.p, nullptr, &len, U(Aad), int(Aad.size())) == 1
        && EVP_EncryptUpdate(ctx.p, reinterpret_cast<unsigned char*>(out.data()), &len, U(in), int(in.size())) == 1;
    if (ok) {
        total = len;
        // The tag exists only after the final step, so the order of these two calls matters.
        ok = EVP_EncryptFinal_ex(ctx.p, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1
            && EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) == 1;
        total += len;
    }
    OPENSSL_cleanse(in.data(), size_t(in.size()));
    if (!ok)
        return QString();
    out.truncate(total);
    return QLatin1String(Marker) + QString::fromLatin1((nonce + out + tag).toBase64());
}

bool Unprotect(const QString& stored, QString& plain)
{
    if (!IsProtected(stored))
        return false;
    const QString text = stored.mid(int(qstrlen(Marker)));
    bool ascii = true;
    // toLatin1 would replace characters it cannot represent, so text outside ASCII is refused
    // before the conversion.
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            ascii = false;
    if (!ascii)
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // 28 bytes is the least possible: nonce and tag around an empty password. The check also keeps
    // the length of the middle part below from going negative.
    if (!decoded || decoded.decoded.size() < NonceSize + TagSize)
        return false;
    const QByteArray& all = decoded.decoded;
    const QByteArray nonce = all.left(NonceSize);
    const QByteArray cipher = all.mid(NonceSize, all.size() - NonceSize - TagSize);
    QByteArray tag = all.right(TagSize);
    TKey key;
    // Never creates a key here, since a new one could not open text made with another.
    if (!GetKey(false, key))
        return false;
    QByteArray out(cipher.size() + 16, '\0');
    TCtx ctx;
    int len = 0, total = 0;
    bool ok = ctx.p && EVP_DecryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(ctx.p, nullptr, nullptr, U(key.Bytes), U(nonce)) == 1
        && EVP_DecryptUpdate(ctx.p, nullptr, &len, U(Aad), int(Aad.size())) == 1
        && EVP_DecryptUpdate(ctx.p, reinterpret_cast<unsigned char*>(out.data()), &len, U(cipher), int(cipher.size())) == 1;
    if (ok) {
        total = len;
        // The tag has to be set before the final step, which compares it. Until that succeeds the
        // bytes in out are unverified, so on failure they are wiped and not returned.
        ok = EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1
            && EVP_DecryptFinal_ex(ctx.p, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
        total += len;
    }
    if (!ok) {
        OPENSSL_cleanse(out.data(), size_t(out.size()));
        return false;
    }
    out.truncate(total);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString result = utf8(out);
    const bool valid = !utf8.hasError();
    OPENSSL_cleanse(out.data(), size_t(out.size()));
    if (!valid)
        return false;
    // The only write to plain, reached after both the tag and the UTF-8 check have passed.
    plain = result;
    return true;
}

} // namespace PasswordProtection
