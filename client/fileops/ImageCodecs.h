#pragma once

// Writers of the image viewer's "Save image": PNG with the Up row filter on
// every row, GIF through giflib (Qt cannot write GIF), JPEG with quality,
// grey scale and smoothing, and BMP. Each writes the file whole through a
// temp file beside it, so a failed save never leaves a cut file in place.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ImageCodecs {

// The encoded bytes; empty on failure.
QByteArray EncodePngUp(const QImage& image);
QByteArray EncodeGif(const QImage& image);
QByteArray EncodeJpeg(const QImage& image, int quality, bool grayscale, bool smoothing);
QByteArray EncodeBmp(const QImage& image);

// Writes bytes whole (temp file + rename); false on failure or empty bytes.
bool WriteWhole(const QString& path, const QByteArray& bytes);

} // namespace ImageCodecs
