#include "Centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint CentredPosition(const QRect& outer, const QSize& size)
{
    return QPoint(outer.left() + (outer.width() - size.width()) / 2,
                  outer.top() + (outer.height() - size.height()) / 2);
}

QPoint KeepOnScreen(const QPoint& pos, const QSize& size, const QRect& available)
{
    if (!available.isValid())
        return pos;
    // Right and bottom edges first, then left and top, so that a dialog
    // larger than the screen shows its top-left corner.
    int x = std::min(pos.x(), available.left() + available.width() - size.width());
    int y = std::min(pos.y(), available.top() + available.height() - size.height());
    x = std::max(x, available.left());
    y = std::max(y, available.top());
    return QPoint(x, y);
}

void CentreOver(QWidget& dlg, const QWidget* main)
{
    if (main)
        main = main->window();
    // Before the first showing the frame is not known yet; the frame
    // geometry is then the plain geometry, which is the best we have.
    const QSize size = dlg.frameGeometry().size();
    QScreen* screen = nullptr;
    QRect outer;
    if (main && main != &dlg) {
        outer = main->frameGeometry();
        screen = main->screen();
    } else {
        screen = dlg.screen() ? dlg.screen() : QGuiApplication::primaryScreen();
        if (screen)
            outer = screen->availableGeometry();
    }
    QPoint pos = CentredPosition(outer, size);
    if (screen)
        pos = KeepOnScreen(pos, size, screen->availableGeometry());
    dlg.move(pos);
}
