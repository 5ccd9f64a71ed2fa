#pragma once

#include <QByteArray>
#include <QString>

// Text on the control connection is UTF-8, but servers list names in any
// encoding. Bytes that are not valid UTF-8 map to lone surrogates
// U+DC80..U+DCFF and back, so a name read from a server can be sent back
// byte for byte.
namespace NameCodec {
QString Decode(const char* data, qsizetype size);
inline QString Decode(const QByteArray& bytes) { return Decode(bytes.constData(), bytes.size()); }
QByteArray Encode(const QString& text);
} // namespace NameCodec
