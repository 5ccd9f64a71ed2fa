#pragma once

// The rules of viewing remote files and previewing local ones, without a
// window: the temporary copies in "Temp", which names are pictures, how the
// image viewer steps through the pictures of a folder, how it scales a
// picture to its box and onto a printed page, and which local files the
// Preview page shows in which way.

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

namespace ViewRules {

// Nearest whole number, a half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
qint64 RoundHalfEven(double v);

// The upper-cased extension of a file name with its dot ("" without one).
QString UpperExtension(const QString& name);

// ".JPG", ".JPEG", ".GIF", ".PNG" and ".BMP" open in the image viewer.
bool IsPictureName(const QString& name);

// The program's "Temp" folder (created when missing); empty when it cannot
// be created.
QString TempFolder();
// TempFolder() + "/" + the remote name made a safe local name
// (Paths::SafeCopyName), so the copy always lands in Temp; empty when Temp
// cannot be made. A link in the copy's place is removed first, so nothing is written
// through it.
QString TempCopyPath(const QString& remoteName);

// Previous and Next of the image viewer over `count` items of the remote list
// (`isPicture(i)` tells which are pictures). Previous starts one before
// `index` and goes towards the start, Next one after it towards the end; past
// either end the search wraps once and ends where it began, so the last
// picture goes on to the first, and a folder's only picture is found again.
// -1 when there is no picture at all.
int PreviousImageIndex(int count, int index, const std::function<bool(int)>& isPicture);
int NextImageIndex(int count, int index, const std::function<bool(int)>& isPicture);

// "Stretch image view": the picture's place in a box of `box`, proportions
// kept. A picture wider than the box gets h := round(h * boxW / w),
// w := boxW - 5; then one higher than the box gets w := round(w * boxH / h),
// h := boxH - 10. It is centred in each direction where it is smaller than
// the box, else placed at 0.
QRect StretchRect(const QSize& picture, const QSize& box);

// "Print image": each picture pixel is 1/72 inch on a page of `page` dots at
// rx by ry dots per inch, centred.
QRect PrintRect(const QSize& picture, int rx, int ry, const QSize& page);

// How the Preview page shows a local file.
enum TPreviewKind { pkBrowser, pkPicture, pkFormatList };
TPreviewKind PreviewKind(const QString& path);

// The lines of the format list shown for other files.
QStringList PreviewFormatLines();

} // namespace ViewRules
