#pragma once

// What the two "File/Folder Properties" windows share: the command a window
// closes with (remembered in Pending() and run by the caller once the window
// is gone, so a window the command opens is never blocked by this one), the
// size text, and the look of their value labels and command buttons.

#include "RemoteListModel.h"

#include <QString>

#include <functional>
#include <initializer_list>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

enum TPropCommand { pcNone, pcDownload, pcDelete, pcView, pcExecute, pcPermissions, pcUpperCase, pcLowerCase,
                    pcAsSentence };

// "1536 Bytes (2 KBytes)" for a size text that is a whole number (64-bit);
// any other text is shown as it is.
QString PropertiesSizeText(const QString& size);
QString PropertiesSizeText(qint64 bytes);

QLabel* PropertiesValueLabel(const char* name);
QPushButton* PropertiesCommandButton(const char* name, const QString& caption);

// The "Commands" page: one button a command (object name, caption, command),
// each closing the window through `close`.
struct TPropButton {
    const char* Name;
    const char* Caption;
    TPropCommand Command;
};
QWidget* PropertiesCommandsPage(std::initializer_list<TPropButton> buttons,
                                const std::function<void(TPropCommand)>& close);
// "OK" at the bottom right, closing the window.
QWidget* PropertiesOkRow(QDialog* dlg);
