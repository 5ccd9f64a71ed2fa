#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>

class QAction;
class QListWidget;
class QToolBar;

// "Customize toolbar": shows the main window's toolbars with a visibility
// check each, and for the toolbar chosen in the list its buttons (with
// separators) beside the commands that can still be put on it. Every change
// applies to the toolbar at once. The window stays on top and is not modal.
//
// SaveLayout/RestoreLayout keep what is on each toolbar, by the objectNames of
// the toolbars and actions ("-" for a separator); QMainWindow::saveState keeps
// where the toolbars are and whether they show.
class TCustomizeToolbarForm : public QDialog {
    Q_OBJECT
public:
    explicit TCustomizeToolbarForm(QWidget* parent = nullptr);
    TCustomizeToolbarForm(const QList<QToolBar*>& toolbars, const QList<QAction*>& all, QWidget* parent = nullptr);

    // The toolbars to edit and every action that may go on them.
    void SetToolbars(const QList<QToolBar*>& toolbars, const QList<QAction*>& all);

    // The toolbar chosen in the list (index into the toolbars given), -1 none.
    int CurrentToolbar() const;
    void SelectToolbar(int index);
    void SetToolbarVisible(int index, bool visible);

    // Edits of the chosen toolbar; positions are indexes into its actions().
    // A position of -1, or past the end, means at the end.
    bool AddAction(QAction* action, int position = -1);
    void AddSeparator(int position = -1);
    void RemoveAt(int position);
    void MoveUp(int position);
    void MoveDown(int position);

    // Commands not on the chosen toolbar, in the order given.
    QList<QAction*> AvailableActions() const;

    // Button handlers: they work on the rows chosen in the lists.
    void AddButtonClick();
    void RemoveButtonClick();
    void MoveUpButtonClick();
    void MoveDownButtonClick();
    void AddSeparatorButtonClick();

    static QByteArray SaveLayout(const QList<QToolBar*>& toolbars);
    // Puts the stored actions on each toolbar named in `layout`; names of
    // toolbars or actions not found are skipped. A blob that cannot be read
    // changes nothing and gives false.
    static bool RestoreLayout(const QList<QToolBar*>& toolbars, const QList<QAction*>& all,
                              const QByteArray& layout);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QToolBar* Current() const;
    void RefreshToolbars();
    void UpdateToolbarChecks();
    void RefreshActions(int currentRow = -1);
    void ToolbarCheckChanged(int row);
    static void RemoveFromToolbar(QToolBar& toolbar, QAction* action);
    static void InsertAt(QToolBar& toolbar, QAction* action, int position);

    QList<QPointer<QToolBar>> m_toolbars;
    QList<QPointer<QAction>> m_all;
    QListWidget* m_toolbarList;
    QListWidget* m_currentList;
    QListWidget* m_availableList;
    bool m_refreshing = false;
};
