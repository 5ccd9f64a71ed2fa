/*
 * Paints two icons from vector shapes, each as a set of pixmaps in eight sizes. The public
 * functions hand a drawing routine to a shared helper, which calls it once per size with the
 * painter already scaled. Each call paints anew, and the pixmaps need an existing GUI application
 * object.
 */
#include "AppIcon.h"

#include <QPainter>
#include <QPixmap>

#include <functional>

namespace Platform {

namespace {

// Draws `paint` (on a 48 x 48 canvas) at each size a desktop uses.
QIcon Drawn(const std::function<void(QPainter&)>& paint)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        // A new pixmap starts with undefined contents, so it is cleared before anything is drawn.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps 48 units to the pixmap's width: at size 16 the factor is 1/3, so a 36-unit shape is
        // 12 pixels.
        p.scale(size / 48.0, size / 48.0);
        paint(p);
        // The painter must let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace

QIcon ClientIcon()
{
    return Drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#1d4f91"));
        p.drawRoundedRect(QRectF(2, 6, 44, 36), 4, 4);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5, 12, 18, 27));
        p.drawRect(QRectF(25, 12, 18, 27));
        p.setBrush(QColor("#8fb8ee"));
        p.drawRect(QRectF(5, 8, 38, 3));
        // A file going each way between the two panes.
        const auto arrow = [&p](const QColor& colour, qreal x0, qreal dir, qreal y) {
            // The sign mirrors the arrow: from 8 with 1 the tip lies at 8 + 16 = 24, from 40 with
            // -1 at 40 - 16 = 24. Both tips meet the middle line from opposite sides, so the heads
            // do not overlap.
            const qreal d = dir;
            p.setBrush(colour);
            p.drawPolygon(QPolygonF({{x0, y},
                                     {x0 + d * 10, y},
                                     {x0 + d * 10, y - 4},
                                     {x0 + d * 16, y + 3},
                                     {x0 + d * 10, y + 10},
                                     {x0 + d * 10, y + 6},
                                     {x0, y + 6}}));
        };
        arrow(QColor("#2e9e44"), 8, 1, 20);
        arrow(QColor("#e07a1f"), 40, -1, 30);
    });
}

QIcon EditorIcon()
{
    return Drawn([](QPainter& p) {
        const QColor ink("#3a3a3a");
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{9, 3}, {31, 3}, {40, 12}, {40, 45}, {9, 45}}));
        p.setBrush(QColor("#d8d8d8"));
        p.drawPolygon(QPolygonF({{31, 3}, {31, 12}, {40, 12}}));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor("#1d4f91"), 3));
        // The two brackets mirror each other about x = 24 (13 and 35, 19 and 29).
        p.drawPolyline(QPolygonF({{19, 20}, {13, 26}, {19, 32}}));
        p.drawPolyline(QPolygonF({{29, 20}, {35, 26}, {29, 32}}));
        p.setPen(QPen(QColor("#e07a1f"), 3));
        p.drawLine(QPointF(26, 18), QPointF(22, 34));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#8fb8ee"));
        p.drawRect(QRectF(13, 37, 22, 3));
    });
}

} // namespace Platform
