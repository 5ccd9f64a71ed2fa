#pragma once

// "File/Folder Properties" of several remote items: the location, the number
// of files and folders, the files' total size, and the commands.

#include "PropertiesCommon.h"
#include "RemoteListModel.h"

#include <QDialog>

class QLabel;
class QTabWidget;

class TManyFilePropForm : public QDialog {
    Q_OBJECT
public:
    explicit TManyFilePropForm(QWidget* parent = nullptr);

    void Prepare(const QList<RemoteRow>& rows, const QString& location);
    TPropCommand Pending() const { return m_pending; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Close(TPropCommand c);

    QTabWidget* m_pages;
    QLabel* m_location;
    QLabel* m_size;
    QLabel* m_number;
    TPropCommand m_pending = pcNone;
};
