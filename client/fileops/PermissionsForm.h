#pragma once

// "File permissions": nine boxes for read, write and execute of owner, group
// and public, the mode number they make in ManualEdit (which the user may
// also type), shortcuts that check a whole row or a whole column, and the
// owner, group and name of what is being changed.

#include "RemoteListModel.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QAbstractButton;

class TPermissionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TPermissionsForm(QWidget* parent = nullptr);

    // The boxes in the order of the permission letters (owner rwx, group
    // rwx, public rwx), with weights 400, 200, 100, 40, 20, 10, 4, 2, 1.
    static constexpr int BoxCount = 9;
    static const char* const BoxNames[BoxCount];
    static const int Weights[BoxCount];

    // Which boxes a permissions text (drwxr-xr-x) checks: characters 2 to
    // 10, only the lower-case letters r, w and x at their own places.
    static QList<bool> BoxesOf(const QString& permissions);
    // The mode number of checked boxes: the weights added, in decimal.
    static QString ModeOf(const QList<bool>& boxes);
    // "3 Files, 1 Folders".
    static QString CountsText(int files, int folders);

    // Fills the window for the selected rows (the first one gives owner,
    // group and boxes). Called before every showing.
    void Prepare(const QList<RemoteRow>& selected);
    QCheckBox* Box(int i) const { return m_boxes[i]; }
    QString ManualText() const;
    void SetBoxes(const QList<bool>& boxes);

    // Recomputes ManualEdit from the boxes (a click on any box).
    void OwnerReadClick();

    // Help page 82 of the web site.
    std::function<void(int page)> OnHelp;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void CheckBoxes(std::initializer_list<int> which);

    QCheckBox* m_boxes[BoxCount] = {};
    QLabel* m_userLabel;
    QLabel* m_groupLabel;
    QLabel* m_filenameLabel;
    QLineEdit* m_manualEdit;
};

// The nine permission boxes as a group with row and column captions; the
// properties window shows the same grid, disabled.
class QGridLayout;
void AddPermissionGrid(QGridLayout& grid, QCheckBox* const boxes[9], QAbstractButton* const rowButtons[3]);
