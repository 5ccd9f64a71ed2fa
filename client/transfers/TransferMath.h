#pragma once

// The arithmetic of the transfer status window, free of widgets: bar units,
// percentages, the speed and time-left lines. Every byte count is 64-bit, so
// files of 2 GiB and more show their size, progress and time left correctly.

#include <QString>
#include <QtGlobal>

namespace TransferMath {

// n / d rounded to the nearest integer, a half going to the even neighbour.
// d must not be 0; negative numbers are rounded symmetrically.
qint64 RoundDiv(qint64 n, qint64 d);

// The bars count in units of 1000 bytes.
inline constexpr qint64 BarUnit = 1000;

// Maximum of the current-file bar for a file of `size` bytes: size / 1000,
// rounded down. Files of 1000 bytes or less (and empty files) get a bar of one
// unit, which fills when the whole file is done, so a small file never shows
// the range and position of the file before it.
qint64 FileBarMax(qint64 size);

// Position of the current-file bar after `done` bytes of a file of `size`
// bytes whose bar maximum is `max`: done / 1000 rounded to the nearest, kept
// within 0..max; for a file of 1000 bytes or less, 1 once done reaches the
// size and 0 before.
qint64 FileBarPosition(qint64 done, qint64 size, qint64 max);

// Maximum of the "All" bar of an upload of `totalBytes`: total / 1000
// rounded to the nearest.
qint64 AllBarMax(qint64 totalBytes);

// What one finished file adds to the "All" bar: size / 1000, rounded down.
qint64 AllBarStep(qint64 size);

// position / max * 100, rounded to the nearest (halves to even); 0 when max
// is not above 0.
int Percent(qint64 position, qint64 max);

// "<percent>% copying".
QString CopyingCaption(int percent);

// The engine's TransferSpeed text read as a number: 0 when it is empty, not
// a decimal number, or negative.
qint64 RateFromText(const QString& transferSpeed);

// "Speed: " + rate / 1024 with three decimals + " (KBytes/sec)".
QString SpeedText(qint64 rate);

// Seconds left for the rest of a file at `rate` bytes per second: (size -
// done) / rate rounded to the nearest. False (nothing to show) when the rate
// is not above 0 or done is beyond size.
bool SecondsLeft(qint64 size, qint64 done, qint64 rate, qint64& seconds);

// "Time: <minutes> min <seconds> sec".
QString TimeText(qint64 seconds);

// The end line shown once the current file's bar is full.
QString CompleteText();
// The time line of a file whose transfer failed.
QString FailedText(const QString& why);

// The local folder an "Open folder" click opens, from the destination line
// ("To:" + path): the text from its fourth character on, up to and including
// its last "/". Empty when there is no "/".
QString FolderOfToLine(const QString& toLine);

} // namespace TransferMath
