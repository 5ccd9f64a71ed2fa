/*
 * Turns byte counts and a transfer rate into bar ranges, positions, percentages and status texts.
 * The functions share no state and work from their arguments alone. Divisions that must round go
 * through RoundDiv, and RateFromText turns unusable text into 0, which SecondsLeft refuses.
 */
#include "TransferMath.h"

#include <limits>

namespace TransferMath {

qint64 RoundDiv(qint64 n, qint64 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const bool negative = n < 0;
    // Negating as unsigned keeps the lowest qint64 valid, which has no positive counterpart.
    const quint64 un = negative ? quint64(0) - quint64(n) : quint64(n);
    const quint64 ud = quint64(d);
    quint64 q = un / ud;
    const quint64 r = un % ud;
    // Compare 2r with d without overflowing: r >= d - r.
    const quint64 rest = ud - r;
    // On an exact half only an odd quotient moves up: 2500 / 1000 stays 2, 3500 / 1000 becomes 4.
    if (r > rest || (r == rest && (q & 1)))
        ++q;
    return negative ? -qint64(q) : qint64(q);
}

qint64 FileBarMax(qint64 size) { return size > BarUnit ? size / BarUnit : 1; }

qint64 FileBarPosition(qint64 done, qint64 size, qint64 max)
{
    if (done <= 0)
        return 0;
    if (size <= BarUnit)
        return done >= size ? qMin<qint64>(1, max) : 0;
    // Rounding can pass the rounded-down maximum: 1999 bytes of 1999 give 2, cut to a max of 1.
    return qBound<qint64>(0, RoundDiv(done, BarUnit), max);
}

qint64 AllBarMax(qint64 totalBytes) { return totalBytes > 0 ? RoundDiv(totalBytes, BarUnit) : 0; }

// Rounding down keeps the steps' sum within AllBarMax of the same files: two of 1500 bytes add 2
// of 3.
qint64 AllBarStep(qint64 size) { return size > 0 ? size / BarUnit : 0; }

int Percent(qint64 position, qint64 max)
{
    if (max <= 0 || position <= 0)
        return 0;
    position = qMin(position, max);
    // A bar never holds more than its maximum; scale absurd ranges down so
    // position * 100 stays within 64 bits.
    while (max > std::numeric_limits<qint64>::max() / 100) {
        // Shrinking both by the same factor keeps their ratio.
        position /= 1024;
        max /= 1024;
    }
    return int(RoundDiv(position * 100, max));
}

QString CopyingCaption(int percent) { return QString::number(percent) + "% copying"; }

qint64 RateFromText(const QString& transferSpeed)
{
    bool ok = false;
    const qint64 v = transferSpeed.toLongLong(&ok);
    return ok && v > 0 ? v : 0;
}

QString SpeedText(qint64 rate)
{
    return "Speed: " + QString::number(double(rate) / 1024.0, 'f', 3) + " (KBytes/sec)";
}

bool SecondsLeft(qint64 size, qint64 done, qint64 rate, qint64& seconds)
{
    // On false, seconds is left untouched; size equal to done gives true with 0 seconds.
    if (rate <= 0 || size < done)
        return false;
    seconds = RoundDiv(size - done, rate);
    return true;
}

QString TimeText(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 rest = seconds - 60 * minutes;
    return "Time: " + QString::number(minutes) + " min " + QString::number(rest) + " sec";
}

QString CompleteText() { return "Copying complete!!! Please wait while save file"; }

QString FailedText(const QString& why) { return "Copying failed: " + why; }

QString FolderOfToLine(const QString& toLine)
{
    // Drops the three characters of "To:", so "To:/a/b.txt" yields "/a/".
    const QString path = toLine.mid(3);
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace TransferMath
