#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Dialogs open centred over the main window:
//   left = main left + (main width - dialog width) / 2, top likewise,
// with integer division. The result is then kept inside the available area
// of the screen, so a dialog larger than a main window near the screen edge
// never puts its title bar out of reach.
QPoint CentredPosition(const QRect& outer, const QSize& size);
QPoint KeepOnScreen(const QPoint& pos, const QSize& size, const QRect& available);

// Moves `dlg` centred over `main` (its top-level window); with no main
// window, centred on the screen. Call it when the dialog is shown, after its
// layout has given it its size.
void CentreOver(QWidget& dlg, const QWidget* main);
