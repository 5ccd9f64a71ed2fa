#pragma once

// The file-operation dialogs open centred over the main window (their
// parent's window): left = main left + (main width - own width) / 2, top
// likewise, integer division.

#include <QWidget>

inline void CentreOnParent(QWidget& dlg)
{
    const QWidget* p = dlg.parentWidget();
    if (!p)
        return;
    const QRect r = p->window()->geometry();
    dlg.move(r.left() + (r.width() - dlg.width()) / 2, r.top() + (r.height() - dlg.height()) / 2);
}
