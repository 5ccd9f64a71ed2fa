#include "LoadingForm.h"

#include "Centre.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

TLoadingForm::TLoadingForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LoadingForm"));
    setWindowTitle(QStringLiteral("Ruz IVE Darezi"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_picture = Picture();
    setFixedSize(m_picture.deviceIndependentSize().toSize());
}

QPixmap TLoadingForm::Picture(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF r(QPointF(0, 0), QSizeF(size));
    QLinearGradient sky(r.topLeft(), r.bottomRight());
    sky.setColorAt(0.0, QColor(0x1d, 0x3f, 0x72));
    sky.setColorAt(1.0, QColor(0x3d, 0x8e, 0xc9));
    p.fillRect(r, sky);

    // Two arrows, one up and one down: what the program is for.
    const qreal unit = size.height() / 10.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    auto arrow = [&](qreal x, bool up) {
        QPainterPath path;
        const qreal top = unit * 2, bottom = unit * 8, w = unit * 1.6;
        if (up) {
            path.moveTo(x, top);
            path.lineTo(x + w, top + w);
            path.lineTo(x + w / 2, top + w);
            path.lineTo(x + w / 2, bottom);
            path.lineTo(x - w / 2, bottom);
            path.lineTo(x - w / 2, top + w);
            path.lineTo(x - w, top + w);
        } else {
            path.moveTo(x, bottom);
            path.lineTo(x + w, bottom - w);
            path.lineTo(x + w / 2, bottom - w);
            path.lineTo(x + w / 2, top);
            path.lineTo(x - w / 2, top);
            path.lineTo(x - w / 2, bottom - w);
            path.lineTo(x - w, bottom - w);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    arrow(size.width() - unit * 4.0, true);
    arrow(size.width() - unit * 1.9, false);

    // The name in the largest type that fits left of the arrows.
    const QRectF textRect(unit * 1.2, unit * 2.5, size.width() - unit * 7.2, unit * 3);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setBold(true);
    for (int px = int(unit * 1.9); px > 6; --px) {
        title.setPixelSize(px);
        if (QFontMetricsF(title).horizontalAdvance(QStringLiteral("Ruz IVE Darezi")) <= textRect.width())
            break;
    }
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ruz IVE Darezi"));

    QFont small = title;
    small.setBold(false);
    small.setPixelSize(std::max(8, int(unit * 0.8)));
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QRectF(unit * 1.2, unit * 5.5, size.width() - unit * 7, unit * 1.5), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("FTP client"));

    p.setPen(QColor(255, 255, 255, 120));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    return pixmap;
}

void TLoadingForm::ShowAndPaint()
{
    show();
    raise();
    // Let the window system map the window, then paint it now: the event
    // loop does not run until the main window is ready.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TLoadingForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    CentreOver(*this, nullptr);
}

void TLoadingForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), m_picture);
}
