/*
 * Works out names, paths, positions and sizes for viewing and previewing, in functions that share
 * no changing state; only TempFolder and TempCopyPath touch the disk. IsPictureName and
 * PreviewKind both go through UpperExtension and so ignore case, and both rectangle functions
 * round with RoundHalfEven.
 */
#include "ViewRules.h"

#include "Paths.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>

namespace ViewRules {

qint64 RoundHalfEven(double v)
{
    // floor goes down for negative values too, so the fraction is never negative: -2.5 gives -3
    // and 0.5, and the odd -3 moves up to -2.
    const double f = std::floor(v);
    const double diff = v - f;
    qint64 r = qint64(f);
    if (diff > 0.5 || (diff == 0.5 && (r % 2 != 0)))
        ++r;
    return r;
}

QString UpperExtension(const QString& name)
{
    // Only the part after the last slash counts: "a.b/readme" has no extension, and
    // "x/pack.tar.gz" gives ".GZ".
    const QString base = name.section(QLatin1Char('/'), -1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : base.mid(dot).toUpper();
}

bool IsPictureName(const QString& name)
{
    static const QStringList pictures = {".JPG", ".JPEG", ".GIF", ".PNG", ".BMP"};
    return pictures.contains(UpperExtension(name));
}

QString TempFolder()
{
    const QString temp = Platform::ProgramFile(QStringLiteral("Temp"));
    if (!QFileInfo(temp).isDir() && !QDir().mkpath(temp))
        return QString();
    return temp;
}

QString TempCopyPath(const QString& remoteName)
{
    const QString temp = TempFolder();
    if (temp.isEmpty())
        return QString();
    const QString path = Paths::Join(temp, Paths::SafeCopyName(remoteName));
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    return path;
}

int PreviousImageIndex(int count, int index, const std::function<bool(int)>& isPicture)
{
    if (count <= 0)
        return -1;
    // At most `count` steps try each item once, a valid `index` last: with 4 items and index 0 the
    // order is 3, 2, 1, 0. An `index` past the end starts at the last item.
    int i = index - 1;
    for (int steps = 0; steps < count; ++steps, --i) {
        if (i < 0)
            i = count - 1;
        if (i >= count)
            i = count - 1;
        if (isPicture(i))
            return i;
    }
    return -1;
}

int NextImageIndex(int count, int index, const std::function<bool(int)>& isPicture)
{
    if (count <= 0)
        return -1;
    int i = index + 1;
    for (int steps = 0; steps < count; ++steps, ++i) {
        if (i >= count || i < 0)
            i = 0;
        if (isPicture(i))
            return i;
    }
    return -1;
}

QRect StretchRect(const QSize& picture, const QSize& box)
{
    qint64 w = picture.width();
    qint64 h = picture.height();
    const int bw = box.width();
    const int bh = box.height();
    // The height needs the old width, so it is computed first. A picture of 1000 by 500 in a box
    // of 400 by 300 gets height 200 and width 395, placed at left 2, top 50.
    if (w > 0 && bw < w) {
        h = RoundHalfEven(double(h) * bw / double(w));
        w = bw - 5;
    }
    if (h > 0 && bh < h) {
        w = RoundHalfEven(double(w) * bh / double(h));
        h = bh - 10;
    }
    const qint64 left = w < bw ? (bw - w) / 2 : 0;
    const qint64 top = h < bh ? (bh - h) / 2 : 0;
    return QRect(int(left), int(top), int(qMax<qint64>(w, 0)), int(qMax<qint64>(h, 0)));
}

QRect PrintRect(const QSize& picture, int rx, int ry, const QSize& page)
{
    // At 300 dots per inch, 144 by 72 pixels become 600 by 300 dots; on a page of 2400 by 3000
    // they start at 900, 1350.
    const double w = double(picture.width()) * rx / 72.0;
    const double h = double(picture.height()) * ry / 72.0;
    const qint64 left = RoundHalfEven((page.width() - w) / 2.0);
    const qint64 top = RoundHalfEven((page.height() - h) / 2.0);
    return QRect(int(left), int(top), int(RoundHalfEven(w)), int(RoundHalfEven(h)));
}

TPreviewKind PreviewKind(const QString& path)
{
    // These lists differ from the one in IsPictureName: a JPG or GIF is a picture there but goes
    // to the browser here.
    static const QStringList browser = {".JPG", ".JPEG", ".GIF", ".HTM", ".HTML", ".SHTML", ".SWF"};
    static const QStringList picture = {".BMP", ".WMF", ".PNG", ".ICO", ".PCX", ".TGA", ".CEL",
                                        ".PIC", ".RGB", ".PCD", ".PSD", ".PDD", ".TIFF", ".TIF"};
    const QString ext = UpperExtension(path);
    if (browser.contains(ext))
        return pkBrowser;
    if (picture.contains(ext))
        return pkPicture;
    return pkFormatList;
}

QStringList PreviewFormatLines()
{
    return {"  CompuServe Gif files (gif) ",     "  Portable Graphics Network image (png) ",
            "  Bitmap files (bmp) ",             "  Jpeg files (jpg, jpeg) ",
            "  ZSoft PCX images (pcx) ",         "  Truevision images TRGA (tga) ",
            "  Autodesk images (cel, pic) ",     "  SGI images (bw, rgb) ",
            "  Kodak Photo-CD images (pcd) ",    "  Photoshop images (psd, pdd) ",
            "  TIFF images (tif, tiff) ",        "  Metafiles (wmf) ",
            "  HTML files (htm, html, shtml)",   "  Macromedia Flash (swf)"};
}

} // namespace ViewRules
