#pragma once

// "File/Folder Properties" of one remote item: name (with "Change" and the
// case pop-up), type, location, size, date, permissions, owner and group,
// the permission boxes (display only, "Change" runs CHMOD) and the commands.

#include "PropertiesCommon.h"
#include "RemoteListModel.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;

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

