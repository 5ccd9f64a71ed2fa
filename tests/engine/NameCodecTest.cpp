#include "NameCodec.h"

#include <gtest/gtest.h>

// Any byte string survives decode + encode, and valid UTF-8 decodes to its text.
TEST(NameCodec, RoundTripsEveryByteString)
{
    const QByteArray cases[] = {
        "plain.txt",
        "caf\xc3\xa9.txt",                 // valid UTF-8
        "caf\xe9.txt",                     // Latin-1 byte
        "\xff\xfe\x80\x81",                // never valid
        "\xc3",                            // cut sequence at the end
        "\xe2\x82",                        // cut three-byte sequence
        "\xed\xa0\x80",                    // encoded surrogate (invalid)
        "\xc0\xaf",                        // overlong slash
        "\xf0\x9f\x98\x80 emoji",          // four-byte sequence
        "\xf0\x9f\x98\x80\xed\xb2\x80",    // valid pair followed by junk that looks like a low surrogate
        QByteArray("nul\0inside", 10),
    };
    for (const QByteArray& raw : cases) {
        const QString text = NameCodec::Decode(raw);
        EXPECT_EQ(NameCodec::Encode(text), raw) << raw.toHex().constData();
    }
    EXPECT_EQ(NameCodec::Decode(QByteArray("caf\xc3\xa9")), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(NameCodec::Decode(QByteArray("caf\xe9")).at(3).unicode(), 0xDCE9);
}
