/*
 * Turns a QImage into the bytes of a PNG, GIF, JPEG or BMP file in memory, and puts such bytes on
 * disk as a separate step. PNG is assembled here chunk by chunk, GIF goes through giflib with a
 * callback that appends to a QByteArray, and JPEG and BMP go through QImageWriter into a buffer.
 * An encoder answers a null image or a failure it detects with an empty array, and WriteWhole
 * refuses an empty array, so a caller can pass the result straight on and check only the last
 * step.
 */
#include "ImageCodecs.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSaveFile>
#include <QtEndian>

#include <gif_lib.h>

#include <array>
#include <cstring>

namespace {

// The result lacks the final inversion, so the value of one block can seed the next; Chunk applies
// the inversion itself.
quint32 Crc32(const QByteArray& data, quint32 crc = 0xFFFFFFFFu)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc;
}

// Appends the most significant byte first, as PNG requires: 258 becomes 00 00 01 02.
void PutU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void Chunk(QByteArray& out, const char* type, const QByteArray& data)
{
    // The length counts the data alone, while the checksum also covers the four type letters. IEND
    // therefore has length 0 and still carries a checksum.
    PutU32(out, quint32(data.size()));
    QByteArray body(type, 4);
    body += data;
    out += body;
    PutU32(out, Crc32(body) ^ 0xFFFFFFFFu);
}

int GifWrite(GifFileType* gif, const GifByteType* data, int len)
{
    // UserData is the QByteArray handed to EGifOpen, which has to outlive the handle. Returning
    // len tells giflib that every byte was taken.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), len);
    return len;
}

} // namespace

namespace ImageCodecs {

QByteArray EncodePngUp(const QImage& source)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage img = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int w = img.width();
    const int h = img.height();
    const int bpp = alpha ? 4 : 3;
    const qsizetype rowBytes = qsizetype(w) * bpp;

    // Every row carries filter type 2 (Up): each byte minus the byte above it.
    QByteArray raw;
    raw.reserve((rowBytes + 1) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* row = img.constScanLine(y);
        const uchar* above = y > 0 ? img.constScanLine(y - 1) : nullptr;
        raw.append(char(2));
        // The loop stops at rowBytes because scan lines are padded to four bytes: 3 RGB pixels use
        // 9 bytes of a 12-byte line. The difference wraps modulo 256, so 5 below 10 is stored as
        // 251, and the first row is taken against zeros.
        for (qsizetype x = 0; x < rowBytes; ++x)
            raw.append(char(quint8(row[x] - (above ? above[x] : 0))));
    }
    // qCompress gives a zlib stream after a 4-byte length: PNG's IDAT wants that stream.
    const QByteArray z = qCompress(raw, 9).mid(4);

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    PutU32(ihdr, quint32(w));
    PutU32(ihdr, quint32(h));
    ihdr.append(char(8));               // bit depth
    ihdr.append(char(alpha ? 6 : 2));   // RGBA or RGB
    ihdr.append(char(0));               // deflate
    ihdr.append(char(0));               // adaptive filtering
    ihdr.append(char(0));               // no interlace
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

QByteArray EncodeGif(const QImage& source)
{
    if (source.isNull())
        return {};
    // The step through RGB888 drops transparency before the colours are reduced to a palette of at
    // most 256.
    const QImage img = source.convertToFormat(QImage::Format_RGB888)
                           .convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
    const QList<QRgb> table = img.colorTable();
    // A GIF colour table has a power of two as its size: 100 colours give 128 entries, and the 28
    // spare ones are filled with black.
    int colours = 2;
    while (colours < table.size() && colours < 256)
        colours *= 2;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    if (!map)
        return {};
    for (int i = 0; i < colours; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        map->Colors[i].Red = GifByteType(qRed(c));
        map->Colors[i].Green = GifByteType(qGreen(c));
        map->Colors[i].Blue = GifByteType(qBlue(c));
    }
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return {};
    }
    bool ok = EGifPutScreenDesc(gif, img.width(), img.height(), 8, 0, map) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, img.width(), img.height(), false, nullptr) == GIF_OK;
    QByteArray line(img.width(), 0);
    for (int y = 0; ok && y < img.height(); ++y) {
        // EGifPutLine takes a non-const pointer, so it gets a copy of the row and the image stays
        // untouched.
        memcpy(line.data(), img.constScanLine(y), size_t(img.width()));
        ok = EGifPutLine(gif, reinterpret_cast<GifPixelType*>(line.data()), img.width()) == GIF_OK;
    }
    // Closing writes the end of the file and releases the handle, so it runs after a failed step
    // too, and its own failure discards the result.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    GifFreeMapObject(map);
    return ok ? out : QByteArray();
}

QByteArray EncodeJpeg(const QImage& source, int quality, bool grayscale, bool smoothing)
{
    if (source.isNull())
        return {};
    QImage img = source.convertToFormat(QImage::Format_RGB32);
    if (smoothing && img.width() > 2 && img.height() > 2) {
        // A light 3x3 smoothing before encoding takes the edge off noise and dither.
        QImage soft(img.size(), QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* dst = reinterpret_cast<QRgb*>(soft.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    const int yy = y + dy;
                    if (yy < 0 || yy >= img.height())
                        continue;
                    const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(yy));
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx;
                        if (xx < 0 || xx >= img.width())
                            continue;
                        // The centre counts four times. The weights add up to 12 inside the
                        // picture, 9 on an edge and 7 in a corner, and dividing by n keeps the
                        // borders from darkening. A lone 120 among zeros inside becomes 480 / 12 =
                        // 40.
                        const int weight = (dx == 0 && dy == 0) ? 4 : 1;
                        r += qRed(src[xx]) * weight;
                        g += qGreen(src[xx]) * weight;
                        b += qBlue(src[xx]) * weight;
                        n += weight;
                    }
                }
                dst[x] = qRgb(r / n, g / n, b / n);
            }
        }
        img = soft;
    }
    if (grayscale)
        img = img.convertToFormat(QImage::Format_Grayscale8);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(qBound(0, quality, 100));
    return writer.write(img) ? out : QByteArray();
}

QByteArray EncodeBmp(const QImage& source)
{
    if (source.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    return writer.write(source.convertToFormat(QImage::Format_RGB32)) ? out : QByteArray();
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
    // The target is replaced only by commit; every earlier return drops the temporary file and
    // leaves an existing target as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace ImageCodecs
