#pragma once

#include <QString>

// Stored passwords are protected with AES-256-GCM under a random per-user key
// kept in the settings folder (mode 0600). The stored form is the marker
// "RVPW1:" followed by base64 of nonce (12 bytes), cipher text (the UTF-8
// bytes of the password) and tag (16 bytes); the marker is authenticated too.
//
// The key file is made on the first Protect, 32 random bytes, mode 0600,
// written to a temp file and linked into place, so it is never half written
// and a key that exists is never replaced. A key file that cannot be read or
// does not hold exactly 32 bytes is left alone: Protect and Unprotect fail.
namespace PasswordProtection {
constexpr const char* Marker = "RVPW1:";
// The key file: TSettings::Folder() + "/rovevu.key".
QString KeyFilePath();
// The protected form; an empty string when no key can be had (no password is
// ever returned in clear).
QString Protect(const QString& plain);
// False when `stored` is not in the protected form or does not decrypt.
bool Unprotect(const QString& stored, QString& plain);
bool IsProtected(const QString& stored);
} // namespace PasswordProtection
