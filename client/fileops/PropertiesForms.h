#pragma once

// "File/Folder Properties": what the listing says about one remote item
// (TOneFilePropertiesForm) or a sum over several (TManyFilePropForm), with
// shortcuts to the remote commands. A command that closes the window is
// remembered in Pending() and run by the caller once the window is gone,
// so a window it opens (the delete progress, the permissions) is never
// blocked by this one.

#include "RemoteListModel.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;

enum TPropCommand { pcNone, pcDownload, pcDelete, pcView, pcExecute, pcPermissions, pcUpperCase, pcLowerCase,
                    pcAsSentence };

// "1536 Bytes (2 KBytes)" for a size text that is a whole number (64-bit);
// any other text is shown as it is.
QString PropertiesSizeText(const QString& size);
QString PropertiesSizeText(qint64 bytes);

class TOneFilePropertiesForm : public QDialog {
    Q_OBJECT
public:
    explicit TOneFilePropertiesForm(QWidget* parent = nullptr);

    // Fills the window for one row; location is the path box's text.
    void Prepare(const RemoteRow& row, const QString& location);
    // The name the item has on the server now (changed by "Change").
    QString CurrentName() const { return m_currentName; }
    TPropCommand Pending() const { return m_pending; }
    QMenu* PopupMenu1() const { return m_popup; }

    // "Change" beside the name: renames the item from the current name to
    // the text typed; returns false when nothing was sent.
    std::function<bool(const QString& oldName, const QString& newName)> OnRename;
    // "Change" on the "Permissions" tab (the window stays open).
    std::function<void()> OnChangePermissions;

    void ChangeNameButtonClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Close(TPropCommand c);

    QTabWidget* m_pages;
    QLabel* m_itemImage;
    QLineEdit* m_nameEdit;
    QLabel* m_location;
    QLabel* m_type;
    QLabel* m_size;
    QLabel* m_modified;
    QLabel* m_permissions;
    QLabel* m_user;
    QLabel* m_group;
    QCheckBox* m_boxes[9] = {};
    QMenu* m_popup;
    QString m_currentName;
    TPropCommand m_pending = pcNone;
};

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
