#pragma once

// The notification-area icon of the main window. A click brings the main
// window back and to the front. With "minimize to tray" set, minimising the
// main window hides it, leaving only this icon; where the desktop has no
// notification area the window stays minimised as usual, so it can always
// be reached from the task bar.

#include <QSystemTrayIcon>

#include <functional>

class TCoolTrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    // Watches `mainWindow` for minimising; shows itself at once.
    explicit TCoolTrayIcon(QWidget& mainWindow);

    bool MinimizeToTray() const { return m_minimizeToTray; }
    void SetMinimizeToTray(bool on) { m_minimizeToTray = on; }

    // Whether the desktop has a notification area (by default asks Qt).
    std::function<bool()> TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

    // Restores the main window (shown again if it was hidden to the tray) and
    // brings it to the front.
    void CoolTrayIconClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget& m_main;
    bool m_minimizeToTray = false;
};
