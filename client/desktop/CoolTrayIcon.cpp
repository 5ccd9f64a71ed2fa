#include "CoolTrayIcon.h"

#include "AppIcon.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

TCoolTrayIcon::TCoolTrayIcon(QWidget& mainWindow) : QSystemTrayIcon(&mainWindow), m_main(mainWindow)
{
    setObjectName("CoolTrayIcon");
    setToolTip("Zar AVA Ruvude ZO");
    // The program's icon, transparent around it (the drop window's pictures
    // carry a key colour that only its window shape hides).
    setIcon(Platform::ClientIcon());
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == Trigger || reason == DoubleClick)
            CoolTrayIconClick();
    });
    m_main.installEventFilter(this);
    show();
}

void TCoolTrayIcon::CoolTrayIconClick()
{
    m_main.setWindowState(m_main.windowState() & ~Qt::WindowMinimized);
    m_main.show();
    m_main.raise();
    m_main.activateWindow();
}

bool TCoolTrayIcon::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == &m_main && e->type() == QEvent::WindowStateChange && m_main.isMinimized() && m_minimizeToTray
        && TrayAvailable && TrayAvailable()) {
        // Hidden once the state change is through; the icon brings it back.
        QPointer<QWidget> main(&m_main);
        QTimer::singleShot(0, this, [main] {
            if (main && main->isMinimized())
                main->hide();
        });
    }
    return QSystemTrayIcon::eventFilter(watched, e);
}
