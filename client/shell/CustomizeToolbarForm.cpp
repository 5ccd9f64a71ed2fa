/*
 * Edits the buttons and visibility of live toolbars in a dialog that is not modal, and turns
 * toolbar layouts into JSON and back. There is no separate edit state: each change goes straight
 * to the QToolBar, and RefreshActions then rebuilds both command lists from it. Two pairings carry
 * the logic: a row in the toolbar list is an index into m_toolbars, and a row in the current list
 * is an index into the toolbar's actions(). m_refreshing is set while code changes the toolbar
 * list, so that its signals are taken for user input only at other times. SaveLayout and
 * RestoreLayout work from their arguments alone and identify toolbars and commands by object name.
 */
#include "CustomizeToolbarForm.h"

#include "Centre.h"
#include "DialogPieces.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Stands for a separator in a saved layout, so no command may use it as its object name.
const char* const SeparatorName = "-";
const int ActionRole = Qt::UserRole;

QString PlainText(const QAction& action)
{
    // The caption as a menu shows it, without the accelerator marks.
    QString t = action.text();
    // Doubled marks are parked as a control character so that the next step removes only the
    // single ones. "Save && &Close" loses its accelerator mark and ends as "Save & Close";
    // removing every mark at once would lose the real ampersand too.
    t.replace(QLatin1String("&&"), QString(QChar(0x1)));
    t.remove(QLatin1Char('&'));
    t.replace(QChar(0x1), QLatin1Char('&'));
    return t.isEmpty() ? action.objectName() : t;
}

// The item is made without a list; addItem in RefreshActions hands it to the list, which then owns
// it and deletes it on clear().
QListWidgetItem* ActionItem(QAction* action)
{
    auto* item = new QListWidgetItem;
    if (action->isSeparator()) {
        item->setText(QStringLiteral("---- Separator ----"));
        item->setForeground(QColor(Qt::gray));
    } else {
        item->setText(PlainText(*action));
        item->setIcon(action->icon());
        item->setToolTip(action->toolTip());
    }
    // Stored as QObject* because AddButtonClick reads exactly that type back; a QVariant holding
    // another pointer type might not convert.
    item->setData(ActionRole, QVariant::fromValue(static_cast<QObject*>(action)));
    return item;
}
} // namespace

TCustomizeToolbarForm::TCustomizeToolbarForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CustomizeToolbarForm"));
    setWindowTitle(QStringLiteral("Customize toolbar"));
    // The dialog floats above the main window without blocking it, so toolbars can be shown,
    // hidden or even destroyed while it is open. The QPointers and the toggled connections in
    // SetToolbars deal with that.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);

    m_toolbarList = new QListWidget(this);
    m_toolbarList->setObjectName(QStringLiteral("ToolbarList"));
    m_availableList = new QListWidget(this);
    m_availableList->setObjectName(QStringLiteral("AvailableList"));
    m_currentList = new QListWidget(this);
    m_currentList->setObjectName(QStringLiteral("CurrentList"));
    for (QListWidget* list : {m_toolbarList, m_availableList, m_currentList}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setMinimumWidth(150);
    }

    auto* toolbarsLabel = new QLabel(QStringLiteral("Toolbars:"), this);
    toolbarsLabel->setBuddy(m_toolbarList);
    auto* availableLabel = new QLabel(QStringLiteral("Available commands:"), this);
    availableLabel->setBuddy(m_availableList);
    auto* currentLabel = new QLabel(QStringLiteral("Buttons on the toolbar:"), this);
    currentLabel->setBuddy(m_currentList);

    auto* add = MakeButton(QStringLiteral("Add"), "AddButton", this);
    auto* remove = MakeButton(QStringLiteral("Remove"), "RemoveButton", this);
    auto* up = MakeButton(QStringLiteral("Move up"), "MoveUpButton", this);
    auto* down = MakeButton(QStringLiteral("Move down"), "MoveDownButton", this);
    auto* separator = MakeButton(QStringLiteral("Add separator"), "AddSeparatorButton", this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);

    connect(add, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(remove, &QPushButton::clicked, this, [this] { RemoveButtonClick(); });
    connect(up, &QPushButton::clicked, this, [this] { MoveUpButtonClick(); });
    connect(down, &QPushButton::clicked, this, [this] { MoveDownButtonClick(); });
    connect(separator, &QPushButton::clicked, this, [this] { AddSeparatorButtonClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_availableList, &QListWidget::itemDoubleClicked, this, [this] { AddButtonClick(); });
    connect(m_currentList, &QListWidget::itemDoubleClicked, this, [this] { RemoveButtonClick(); });
    // This signal also comes from setCurrentRow and clear(), hence the guard; SelectToolbar calls
    // RefreshActions itself.
    connect(m_toolbarList, &QListWidget::currentRowChanged, this, [this] {
        if (!m_refreshing)
            RefreshActions();
    });
    // itemChanged reports every change to an item, not just a click on its box. Without the guard,
    // setText in RefreshToolbars would arrive here before the check state is set, read as
    // unchecked, and hide the toolbar.
    connect(m_toolbarList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_refreshing)
            ToolbarCheckChanged(m_toolbarList->row(item));
    });

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addSpacing(12);
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addSpacing(12);
    buttons->addWidget(separator);
    buttons->addStretch(1);

    auto* grid = new QGridLayout;
    grid->addWidget(toolbarsLabel, 0, 0);
    grid->addWidget(m_toolbarList, 1, 0);
    grid->addWidget(availableLabel, 0, 1);
    grid->addWidget(m_availableList, 1, 1);
    grid->addLayout(buttons, 1, 2);
    grid->addWidget(currentLabel, 0, 3);
    grid->addWidget(m_currentList, 1, 3);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 3);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(bottom);
    resize(680, 380);
}

TCustomizeToolbarForm::TCustomizeToolbarForm(const QList<QToolBar*>& toolbars, const QList<QAction*>& all,
                                             QWidget* parent)
    : TCustomizeToolbarForm(parent)
{
    SetToolbars(toolbars, all);
}

// May be called again with other toolbars: the old connections are dropped first, or a toolbar
// given twice would report each toggle twice. The toolbars must not be null, while null entries in
// all are skipped later by AvailableActions. The order of all is the order of the available list.
void TCustomizeToolbarForm::SetToolbars(const QList<QToolBar*>& toolbars, const QList<QAction*>& all)
{
    for (const QPointer<QToolBar>& tb : m_toolbars)
        if (tb)
            disconnect(tb->toggleViewAction(), nullptr, this, nullptr);
    m_toolbars.clear();
    for (QToolBar* tb : toolbars) {
        m_toolbars << QPointer<QToolBar>(tb);
        // Hidden or shown elsewhere (its context menu): show it here too.
        connect(tb->toggleViewAction(), &QAction::toggled, this, [this] { UpdateToolbarChecks(); });
    }
    m_all.clear();
    for (QAction* a : all)
        m_all << QPointer<QAction>(a);
    RefreshToolbars();
    // Row -1 means no toolbar and leaves both command lists empty.
    SelectToolbar(m_toolbars.isEmpty() ? -1 : 0);
}

// Toolbars may have changed while the dialog was hidden, so both levels are read again. The chosen
// row is kept if there was one.
void TCustomizeToolbarForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    const int row = m_toolbarList->currentRow();
    RefreshToolbars();
    SelectToolbar(row >= 0 ? row : (m_toolbars.isEmpty() ? -1 : 0));
    CentreOver(*this, parentWidget());
}

int TCustomizeToolbarForm::CurrentToolbar() const { return m_toolbarList->currentRow(); }

// Returns null when no row is chosen or when the chosen toolbar has been destroyed, so each caller
// has to check.
QToolBar* TCustomizeToolbarForm::Current() const
{
    const int row = m_toolbarList->currentRow();
    return row >= 0 && row < m_toolbars.size() ? m_toolbars.at(row).data() : nullptr;
}

// The guard holds back the row signal and RefreshActions is called directly. That fills the lists
// exactly once, and also when index is already the current row and no signal would come.
void TCustomizeToolbarForm::SelectToolbar(int index)
{
    m_refreshing = true;
    m_toolbarList->setCurrentRow(index);
    m_refreshing = false;
    RefreshActions();
}

// Rebuilds only the toolbar rows; SetToolbars and showEvent follow it with SelectToolbar to fill
// the command lists.
void TCustomizeToolbarForm::RefreshToolbars()
{
    m_refreshing = true;
    const int row = m_toolbarList->currentRow();
    m_toolbarList->clear();
    for (const QPointer<QToolBar>& tb : m_toolbars) {
        auto* item = new QListWidgetItem(m_toolbarList);
        // A destroyed toolbar keeps a disabled row. Leaving it out would shift the rows after it
        // away from their indexes in m_toolbars.
        if (!tb) {
            item->setText(QStringLiteral("(gone)"));
            item->setFlags(Qt::NoItemFlags);
            continue;
        }
        item->setText(tb->windowTitle().isEmpty() ? tb->objectName() : tb->windowTitle());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // isHidden tells whether the toolbar itself was hidden; isVisible would also be false
        // while its main window is not shown.
        item->setCheckState(tb->isHidden() ? Qt::Unchecked : Qt::Checked);
    }
    m_toolbarList->setCurrentRow(row);
    m_refreshing = false;
}

// Changes the check marks in place, so the selection and the command lists stay as they are. The
// guard stops setCheckState from coming back through itemChanged as a request to show or hide.
void TCustomizeToolbarForm::UpdateToolbarChecks()
{
    m_refreshing = true;
    for (int i = 0; i < m_toolbars.size() && i < m_toolbarList->count(); ++i)
        if (m_toolbars.at(i))
            m_toolbarList->item(i)->setCheckState(m_toolbars.at(i)->isHidden() ? Qt::Unchecked : Qt::Checked);
    m_refreshing = false;
}

// Every action of the toolbar gets a row, separators included, which is what makes a row usable as
// a position in RemoveAt, MoveUp and MoveDown. A currentRow outside the list chooses nothing.
void TCustomizeToolbarForm::RefreshActions(int currentRow)
{
    m_currentList->clear();
    m_availableList->clear();
    QToolBar* tb = Current();
    if (!tb)
        return;
    const QList<QAction*> on = tb->actions();
    for (QAction* a : on)
        m_currentList->addItem(ActionItem(a));
    for (QAction* a : AvailableActions())
        m_availableList->addItem(ActionItem(a));
    if (currentRow >= 0 && currentRow < m_currentList->count())
        m_currentList->setCurrentRow(currentRow);
}

QList<QAction*> TCustomizeToolbarForm::AvailableActions() const
{
    QList<QAction*> out;
    QToolBar* tb = Current();
    if (!tb)
        return out;
    const QList<QAction*> on = tb->actions();
    // An action needs an object name to be offered, since SaveLayout could not record it
    // otherwise. Only the current toolbar is compared, so one command can sit on several toolbars;
    // one listed twice in all is offered once.
    for (const QPointer<QAction>& a : m_all)
        if (a && !a->isSeparator() && !a->objectName().isEmpty() && !on.contains(a.data()) && !out.contains(a.data()))
            out << a.data();
    return out;
}

// The marks are then set from the toolbar's real state, so the box is right whether the call came
// from a click or from other code.
void TCustomizeToolbarForm::SetToolbarVisible(int index, bool visible)
{
    if (index < 0 || index >= m_toolbars.size() || !m_toolbars.at(index))
        return;
    m_toolbars.at(index)->setVisible(visible);
    UpdateToolbarChecks();
}

void TCustomizeToolbarForm::ToolbarCheckChanged(int row)
{
    QListWidgetItem* item = m_toolbarList->item(row);
    if (item)
        SetToolbarVisible(row, item->checkState() == Qt::Checked);
}

// The action goes in front of the one now at position. Any position outside the list, such as -1
// or the count itself, gives a null before, which makes insertAction append.
void TCustomizeToolbarForm::InsertAt(QToolBar& toolbar, QAction* action, int position)
{
    const QList<QAction*> on = toolbar.actions();
    QAction* before = position >= 0 && position < on.size() ? on.at(position) : nullptr;
    toolbar.insertAction(before, action);
}

// Deleting a QAction also takes it off its widgets, so no removeAction is needed. The caller must
// not use the pointer afterwards. A separator with another parent is only taken off and left to
// its owner.
void TCustomizeToolbarForm::RemoveFromToolbar(QToolBar& toolbar, QAction* action)
{
    // A separator belongs to its toolbar and has no other use; a command
    // stays alive for the menus and the other toolbars.
    if (action->isSeparator() && action->parent() == &toolbar)
        delete action;
    else
        toolbar.removeAction(action);
}

// Refuses an action that is already there, because insertAction would move it instead of adding
// it.
bool TCustomizeToolbarForm::AddAction(QAction* action, int position)
{
    QToolBar* tb = Current();
    if (!tb || !action || tb->actions().contains(action))
        return false;
    InsertAt(*tb, action, position);
    // The index is looked up because position may have been -1 for an append.
    RefreshActions(int(tb->actions().indexOf(action)));
    return true;
}

void TCustomizeToolbarForm::AddSeparator(int position)
{
    QToolBar* tb = Current();
    if (!tb)
        return;
    // The toolbar as parent is the sign by which RemoveFromToolbar knows it may delete the
    // separator.
    auto* separator = new QAction(tb);
    separator->setSeparator(true);
    InsertAt(*tb, separator, position);
    RefreshActions(int(tb->actions().indexOf(separator)));
}

void TCustomizeToolbarForm::RemoveAt(int position)
{
    QToolBar* tb = Current();
    if (!tb)
        return;
    const QList<QAction*> on = tb->actions();
    if (position < 0 || position >= on.size())
        return;
    RemoveFromToolbar(*tb, on.at(position));
    // on still has the old count, so size minus 2 is the last row left. With 5 buttons, removing
    // row 4 chooses row 3, and removing row 1 keeps row 1, now the next button. Removing the only
    // button gives -1, no choice.
    RefreshActions(std::min(position, int(on.size()) - 2));
}

void TCustomizeToolbarForm::MoveUp(int position)
{
    QToolBar* tb = Current();
    if (!tb)
        return;
    const QList<QAction*> on = tb->actions();
    if (position <= 0 || position >= on.size())
        return;
    // insertAction first takes off an action that is already on the toolbar, so this is a move.
    // With Open, Save, Print and position 2, Print goes before Save and row 1 is chosen.
    tb->insertAction(on.at(position - 1), on.at(position));
    RefreshActions(position - 1);
}

void TCustomizeToolbarForm::MoveDown(int position)
{
    QToolBar* tb = Current();
    if (!tb)
        return;
    const QList<QAction*> on = tb->actions();
    if (position < 0 || position >= on.size() - 1)
        return;
    // The target is two places on, because the action has to land behind its next neighbour. With
    // four buttons, position 1 goes before the one at 3; position 2 has nothing at 4, so null puts
    // it at the end.
    tb->insertAction(position + 2 < on.size() ? on.at(position + 2) : nullptr, on.at(position));
    RefreshActions(position + 1);
}

void TCustomizeToolbarForm::AddButtonClick()
{
    QListWidgetItem* item = m_availableList->currentItem();
    if (!item)
        return;
    auto* action = qobject_cast<QAction*>(item->data(ActionRole).value<QObject*>());
    // Read before AddAction rebuilds the list. The new button goes behind the chosen one and
    // becomes the chosen row itself, so several added in turn keep their order; with no choice it
    // is appended.
    const int row = m_currentList->currentRow();
    AddAction(action, row >= 0 ? row + 1 : -1);
}

// With nothing chosen these pass -1, which the range checks of all three methods reject.
void TCustomizeToolbarForm::RemoveButtonClick() { RemoveAt(m_currentList->currentRow()); }
void TCustomizeToolbarForm::MoveUpButtonClick() { MoveUp(m_currentList->currentRow()); }
void TCustomizeToolbarForm::MoveDownButtonClick() { MoveDown(m_currentList->currentRow()); }

void TCustomizeToolbarForm::AddSeparatorButtonClick()
{
    const int row = m_currentList->currentRow();
    AddSeparator(row >= 0 ? row + 1 : -1);
}

// Gives for example {"format":1,"toolbars":{"Main":["Open","-","Save"]}}. Toolbars and commands
// without an object name are left out, as nothing could find them again. An empty toolbar is saved
// as an empty array and comes back empty. Visibility is not part of the layout.
QByteArray TCustomizeToolbarForm::SaveLayout(const QList<QToolBar*>& toolbars)
{
    QJsonObject bars;
    for (QToolBar* tb : toolbars) {
        if (!tb || tb->objectName().isEmpty())
            continue;
        QJsonArray names;
        for (QAction* a : tb->actions()) {
            if (a->isSeparator())
                names.append(QLatin1String(SeparatorName));
            else if (!a->objectName().isEmpty())
                names.append(a->objectName());
        }
        bars.insert(tb->objectName(), names);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), 1);
    root.insert(QStringLiteral("toolbars"), bars);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool TCustomizeToolbarForm::RestoreLayout(const QList<QToolBar*>& toolbars, const QList<QAction*>& all,
                                          const QByteArray& layout)
{
    // Read and check everything first; only a sound blob changes a toolbar.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(layout, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    // toInt gives 0 for a missing or non-numeric format, so that is refused as well.
    if (root.value(QStringLiteral("format")).toInt() != 1 || !root.value(QStringLiteral("toolbars")).isObject())
        return false;
    const QJsonObject bars = root.value(QStringLiteral("toolbars")).toObject();
    // One entry of the wrong type rejects the whole layout, and up to this point no toolbar has
    // been touched.
    QMap<QString, QStringList> wanted;
    for (auto it = bars.begin(); it != bars.end(); ++it) {
        if (!it.value().isArray())
            return false;
        QStringList names;
        for (const QJsonValue& v : it.value().toArray()) {
            if (!v.isString())
                return false;
            names << v.toString();
        }
        wanted.insert(it.key(), names);
    }

    // When two actions share an object name, the first one in all is used.
    QMap<QString, QAction*> byName;
    for (QAction* a : all)
        if (a && !a->objectName().isEmpty() && !byName.contains(a->objectName()))
            byName.insert(a->objectName(), a);

    for (QToolBar* tb : toolbars) {
        // Toolbars the layout does not mention keep their buttons.
        if (!tb || tb->objectName().isEmpty() || !wanted.contains(tb->objectName()))
            continue;
        // actions() returns a copy, so taking actions off inside the loop is fine. All of them go;
        // a command comes back only if the layout names it and all contains it.
        for (QAction* a : tb->actions())
            RemoveFromToolbar(*tb, a);
        for (const QString& name : wanted.value(tb->objectName())) {
            if (name == QLatin1String(SeparatorName)) {
                auto* separator = new QAction(tb);
                separator->setSeparator(true);
                tb->addAction(separator);
                continue;
            }
            QAction* a = byName.value(name);
            // An unknown name gives null and is skipped. A name listed twice is placed once, at
            // its first position, since adding it again would move it.
            if (a && !tb->actions().contains(a))
                tb->addAction(a);
        }
    }
    // True means that the layout was readable, not that a toolbar matched it.
    return true;
}
