#pragma once

// What the two "File/Folder Properties" windows share: the command a window
// closes with (remembered in Pending() and run by the caller once the window
// is gone, so a window the command opens is never blocked by this one), the
// size text, and the look of their value labels and command buttons.

#include "RemoteListModel.h"

#include <QString>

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
// "OK" at the bottom right, closing the window.
QWidget* PropertiesOkRow(QDialog* dlg);
