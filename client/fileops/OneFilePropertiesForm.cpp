/*
 * Shows one remote row on three tabs and lets the user rename it, change its permissions or pick a
 * command. Prepare loads the row into the widgets and resets the state left from an earlier
 * showing. Renaming and permission changes go out through the OnRename and OnChangePermissions
 * callbacks while the window stays open. A command is instead stored, and the dialog is accepted
 * so that the caller can read it from Pending(). The edited text and m_currentName are kept apart,
 * because a rename needs both the old and the new name.
 */
#include "OneFilePropertiesForm.h"

#include "CentreOnParent.h"
#include "NameCaseText.h"
#include "PermissionsForm.h"

#include <QCheckBox>
#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TOneFilePropertiesForm::TOneFilePropertiesForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("OneFilePropertiesForm");
    setWindowTitle("File/Folder Properties");
    m_pages = new QTabWidget;
    m_pages->setObjectName("PageControl1");

    // General
    auto* general = new QWidget;
    auto* gl = new QVBoxLayout(general);
    auto* nameRow = new QHBoxLayout;
    m_itemImage = new QLabel;
    m_itemImage->setObjectName("ItemImage");
    m_itemImage->setFixedSize(36, 36);
    m_nameEdit = new QLineEdit;
    m_nameEdit->setObjectName("NameEdit");
    auto* change = new QPushButton("Change");
    change->setObjectName("ChangeNameButton");
    connect(change, &QPushButton::clicked, this, [this] { ChangeNameButtonClick(); });
    auto* caseButton = new QToolButton;
    caseButton->setObjectName("BitBtn1");
    caseButton->setText("Aa");
    caseButton->setToolTip("Change the case of the name");
    m_popup = new QMenu(this);
    m_popup->setObjectName("PopupMenu1");
    // These entries rewrite just the text in the edit box; nothing is renamed until "Change" is
    // pressed. The inner lambda copies fn, so the connection stays valid after addCase has gone
    // out of scope.
    auto addCase = [this](const char* name, const char* caption, QString (*fn)(const QString&)) {
        QAction* a = m_popup->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, fn] { m_nameEdit->setText(fn(m_nameEdit->text())); });
    };
    addCase("UPPERCASE1", "UPPER CASE", &TNameCaseText::Upper);
    addCase("lowercase1", "lower case", &TNameCaseText::Lower);
    addCase("Assentence2", "As sentence", &TNameCaseText::Sentence);
    // popup() returns at once, unlike exec(), and the chosen entry does its work through its own
    // triggered connection.
    connect(caseButton, &QToolButton::clicked, this, [this] { m_popup->popup(QCursor::pos()); });
    nameRow->addWidget(m_itemImage);
    nameRow->addWidget(m_nameEdit, 1);
    nameRow->addWidget(caseButton);
    nameRow->addWidget(change);
    gl->addLayout(nameRow);
    auto* form = new QFormLayout;
    m_location = PropertiesValueLabel("LocationLabel");
    m_type = PropertiesValueLabel("TypeLabel");
    m_size = PropertiesValueLabel("SizeLabel");
    m_modified = PropertiesValueLabel("ModifiedLabel");
    m_permissions = PropertiesValueLabel("PermissionsLabel");
    m_user = PropertiesValueLabel("UserLabel");
    m_group = PropertiesValueLabel("GroupLabel");
    form->addRow("Location:", m_location);
    form->addRow("Type:", m_type);
    form->addRow("Size:", m_size);
    form->addRow("Modified:", m_modified);
    form->addRow("Permissions:", m_permissions);
    form->addRow("User:", m_user);
    form->addRow("Group:", m_group);
    gl->addLayout(form);
    gl->addStretch();
    m_pages->addTab(general, "General");

    // Permissions (display only)
    auto* perm = new QWidget;
    auto* pl = new QVBoxLayout(perm);
    auto* grid = new QGridLayout;
    // AddPermissionGrid wants buttons for its first column, so the captions are buttons here too,
    // disabled because this tab only displays.
    QAbstractButton* rows[3];
    const char* rowCaptions[] = {"Owner:", "Group:", "Public:"};
    for (int r = 0; r < 3; ++r) {
        auto* b = new QToolButton;
        b->setText(rowCaptions[r]);
        b->setAutoRaise(true);
        b->setEnabled(false);
        rows[r] = b;
    }
    for (int i = 0; i < 9; ++i) {
        m_boxes[i] = new QCheckBox;
        // The names come from the permissions form's table, so index i means the same permission
        // in both windows: owner, group, public, each as read, write, execute.
        m_boxes[i]->setObjectName(TPermissionsForm::BoxNames[i]);
        m_boxes[i]->setEnabled(false);
    }
    AddPermissionGrid(*grid, m_boxes, rows);
    pl->addLayout(grid);
    auto* changePerm = new QPushButton("Change");
    changePerm->setObjectName("ChangePermissionsButton");
    // The callback is tested at each click, so it may be set after construction; while it is unset
    // the button does nothing.
    connect(changePerm, &QPushButton::clicked, this, [this] {
        if (OnChangePermissions)
            OnChangePermissions();
    });
    pl->addWidget(changePerm, 0, Qt::AlignLeft);
    pl->addStretch();
    m_pages->addTab(perm, "Permissions");

    // Commands
    QWidget* commands = PropertiesCommandsPage({{"DownloadButton", "Download", pcDownload},
                                               {"DeleteButton", "Delete", pcDelete},
                                               {"ViewButton", "View", pcView},
                                               {"ExecButton", "Execute", pcExecute}},
                                               [this](TPropCommand c) { Close(c); });
    m_pages->addTab(commands, "Commands");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(PropertiesOkRow(this));
    setMinimumSize(380, 360);
}

void TOneFilePropertiesForm::Prepare(const RemoteRow& row, const QString& location)
{
    // A command left from an earlier showing must not be reported if the window is now closed
    // without one.
    m_pending = pcNone;
    m_itemImage->setPixmap(row.Icon.pixmap(32, 32));
    m_nameEdit->setText(row.Caption);
    // Kept apart from the edit box, whose text the user may change without renaming anything.
    m_currentName = row.Caption;
    m_location->setText(location);
    m_type->setText(row.TypeText);
    m_modified->setText(row.Date);
    m_permissions->setText(row.Permissions);
    m_user->setText(row.Owner);
    m_group->setText(row.Group);
    m_size->setText(PropertiesSizeText(row.Size));
    // BoxesOf returns nine values however short the text is, so the loop can index them directly.
    // "-rw-r--r--" checks boxes 0, 1, 3 and 6.
    const QList<bool> boxes = TPermissionsForm::BoxesOf(row.Permissions);
    for (int i = 0; i < 9; ++i)
        m_boxes[i]->setChecked(boxes[i]);
}

void TOneFilePropertiesForm::ChangeNameButtonClick()
{
    // Read once, so the name passed to the callback and the name remembered afterwards are the
    // same text.
    const QString typed = m_nameEdit->text();
    // The current name moves on only when the callback returns true; otherwise the next attempt
    // still starts from the old name. After a.txt has become b.txt, typing c.txt calls OnRename
    // with "b.txt" and "c.txt".
    if (OnRename && OnRename(m_currentName, typed))
        m_currentName = typed;
}

void TOneFilePropertiesForm::Close(TPropCommand c)
{
    // Stored before accept(), so that handlers of the dialog's end already find the command.
    m_pending = c;
    accept();
}

void TOneFilePropertiesForm::showEvent(QShowEvent* e)
{
    // The tab widget remembers its last page between showings, so each showing is put back to
    // "General".
    m_pages->setCurrentIndex(0);
    CentreOnParent(*this);
    QDialog::showEvent(e);
}

