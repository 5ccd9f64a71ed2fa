/*
 * Lets the user set nine permission boxes for one or more remote rows and turns them into the
 * number in the manual field. Prepare takes the labels and the starting boxes from the selection.
 * After that, box clicks, row captions and the "All" buttons end in OwnerReadClick, which rewrites
 * the number from the boxes. This goes one way: a number typed by hand leaves the boxes alone, and
 * the next such click replaces it. The caller gets the field's text from ManualText(), whichever
 * way it was made.
 */
#include "PermissionsForm.h"

#include "CentreOnParent.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The order is shared by Weights, BoxesOf, the grid and the index lists in the constructor, so a
// change here has to be made in all of them.
const char* const TPermissionsForm::BoxNames[BoxCount] = {
    "OwnerRead", "OwnerWrite", "OwnerExecute", "GroupRead", "GroupWrite",
    "GroupExecute", "PublicRead", "PublicWrite", "PublicExecute"};
// Decimal numbers that spell the octal digits of a mode. Each digit adds up to 7 at most, so
// nothing carries into the next: 400 + 200 + 40 + 4 gives 644.
const int TPermissionsForm::Weights[BoxCount] = {400, 200, 100, 40, 20, 10, 4, 2, 1};

// Row 0 holds the headings and column 0 the captions, so box r * 3 + c goes to cell (r + 1, c +
// 1). Box 5, "GroupExecute", has r = 1 and c = 2 and lands in cell (2, 3). The boxes and buttons
// must exist before the call.
void AddPermissionGrid(QGridLayout& grid, QCheckBox* const boxes[9], QAbstractButton* const rowButtons[3])
{
    const char* columns[] = {"Read", "Write", "Execute"};
    for (int c = 0; c < 3; ++c) {
        auto* head = new QLabel(columns[c]);
        head->setAlignment(Qt::AlignCenter);
        grid.addWidget(head, 0, c + 1);
    }
    for (int r = 0; r < 3; ++r) {
        grid.addWidget(rowButtons[r], r + 1, 0);
        for (int c = 0; c < 3; ++c)
            grid.addWidget(boxes[r * 3 + c], r + 1, c + 1, Qt::AlignCenter);
    }
}

TPermissionsForm::TPermissionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("PermissionsForm");
    setWindowTitle("File permissions");

    auto* info = new QGridLayout;
    m_filenameLabel = new QLabel;
    m_filenameLabel->setObjectName("FilenameLabel");
    m_filenameLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_userLabel = new QLabel;
    m_userLabel->setObjectName("UserLabel");
    m_groupLabel = new QLabel;
    m_groupLabel->setObjectName("GroupLabel");
    info->addWidget(new QLabel("Name:"), 0, 0);
    info->addWidget(m_filenameLabel, 0, 1);
    info->addWidget(new QLabel("User:"), 1, 0);
    info->addWidget(m_userLabel, 1, 1);
    info->addWidget(new QLabel("Group:"), 2, 0);
    info->addWidget(m_groupLabel, 2, 1);
    info->setColumnStretch(1, 1);

    for (int i = 0; i < BoxCount; ++i) {
        m_boxes[i] = new QCheckBox;
        m_boxes[i]->setObjectName(BoxNames[i]);
        // clicked comes from the user's clicks and not from setChecked(), so code that sets boxes
        // itself has to call OwnerReadClick afterwards.
        connect(m_boxes[i], &QCheckBox::clicked, this, [this] { OwnerReadClick(); });
    }
    // The row captions are flat buttons: a click checks the whole row.
    const char* rowNames[] = {"Ownerpermissions", "GroupPermissions", "PublicPermissions"};
    const char* rowCaptions[] = {"Owner:", "Group:", "Public:"};
    QAbstractButton* rows[3];
    for (int r = 0; r < 3; ++r) {
        auto* b = new QToolButton;
        b->setObjectName(rowNames[r]);
        b->setText(rowCaptions[r]);
        b->setAutoRaise(true);
        // chopped(1) drops the colon, giving "Check all of Owner".
        b->setToolTip(QString("Check all of %1").arg(QString(rowCaptions[r]).chopped(1)));
        // A row is three neighbouring indexes; r = 1 gives 3, 4 and 5.
        connect(b, &QToolButton::clicked, this, [this, r] { CheckBoxes({r * 3, r * 3 + 1, r * 3 + 2}); });
        rows[r] = b;
    }
    auto* boxGroup = new QGroupBox("Permissions");
    auto* grid = new QGridLayout(boxGroup);
    AddPermissionGrid(*grid, m_boxes, rows);

    auto* allRead = new QPushButton("All Read");
    allRead->setObjectName("BitBtn3");
    auto* allWrite = new QPushButton("All Write");
    allWrite->setObjectName("BitBtn4");
    auto* allExec = new QPushButton("All Execute");
    allExec->setObjectName("Button1");
    // A column is every third index, starting at 0 for read, 1 for write and 2 for execute.
    connect(allRead, &QPushButton::clicked, this, [this] { CheckBoxes({0, 3, 6}); });
    connect(allWrite, &QPushButton::clicked, this, [this] { CheckBoxes({1, 4, 7}); });
    connect(allExec, &QPushButton::clicked, this, [this] { CheckBoxes({2, 5, 8}); });
    auto* allRow = new QHBoxLayout;
    allRow->addWidget(allRead);
    allRow->addWidget(allWrite);
    allRow->addWidget(allExec);

    auto* manualLabel = new QLabel("Manual");
    manualLabel->setObjectName("Label100");
    m_manualEdit = new QLineEdit;
    m_manualEdit->setObjectName("ManualEdit");
    manualLabel->setBuddy(m_manualEdit);
    auto* manualRow = new QHBoxLayout;
    manualRow->addWidget(manualLabel);
    manualRow->addWidget(m_manualEdit, 1);

    auto* note = new QLabel("NOTE: This command  may not work with some servers");
    note->setObjectName("StaticText1");

    auto* ok = new QPushButton("OK");
    ok->setObjectName("BitBtn1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("BitBtn2");
    auto* help = new QPushButton("Help");
    help->setObjectName("Button2");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Help leaves the dialog open, and does nothing while OnHelp is unset.
    connect(help, &QPushButton::clicked, this, [this] {
        if (OnHelp)
            OnHelp(82);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(info);
    layout->addWidget(boxGroup);
    layout->addLayout(allRow);
    layout->addLayout(manualRow);
    layout->addWidget(note);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

// Reads a listing text such as "-rwxr-xr--", whose first character is the item's type; hence the i
// + 1. That example checks boxes 0, 1, 2, 3, 5 and 6. Positions past the end of a short text count
// as unchecked, so the result has nine entries even for an empty one.
QList<bool> TPermissionsForm::BoxesOf(const QString& permissions)
{
    static const char letters[BoxCount] = {'r', 'w', 'x', 'r', 'w', 'x', 'r', 'w', 'x'};
    QList<bool> out;
    for (int i = 0; i < BoxCount; ++i)
        out << (permissions.size() > i + 1 && permissions.at(i + 1) == QLatin1Char(letters[i]));
    return out;
}

// Adds the weights of the checked boxes; entries absent from a short list count as unchecked. The
// number has no leading zeros: no box gives "0", and public read alone gives "4".
QString TPermissionsForm::ModeOf(const QList<bool>& boxes)
{
    int sum = 0;
    for (int i = 0; i < BoxCount && i < boxes.size(); ++i)
        if (boxes[i])
            sum += Weights[i];
    return QString::number(sum);
}

QString TPermissionsForm::CountsText(int files, int folders)
{
    return QString::number(files) + " Files, " + QString::number(folders) + " Folders";
}

// Boxes without an entry in the list are cleared, so nothing remains from the previous selection.
// The manual text isn't updated here.
void TPermissionsForm::SetBoxes(const QList<bool>& boxes)
{
    for (int i = 0; i < BoxCount; ++i)
        m_boxes[i]->setChecked(i < boxes.size() && boxes[i]);
}

void TPermissionsForm::Prepare(const QList<RemoteRow>& selected)
{
    // With an empty selection a default row stands in, as first() needs a non-empty list. With
    // several rows, the user, the group and the boxes come from the first one alone.
    const RemoteRow first = selected.isEmpty() ? RemoteRow() : selected.first();
    m_userLabel->setText(first.Owner);
    m_groupLabel->setText(first.Group);
    if (selected.size() == 1) {
        m_filenameLabel->setText(first.Caption);
    } else {
        // Rows not typed "Folder" count as files: five rows with two folders show "3 Files, 2
        // Folders".
        int folders = 0;
        for (const RemoteRow& r : selected)
            if (r.TypeText == QLatin1String("Folder"))
                ++folders;
        m_filenameLabel->setText(CountsText(int(selected.size()) - folders, folders));
    }
    SetBoxes(BoxesOf(first.Permissions));
    // SetBoxes emits no clicked signal, so the number is worked out here; this also replaces text
    // typed during an earlier use.
    OwnerReadClick();
}

QString TPermissionsForm::ManualText() const { return m_manualEdit->text(); }

void TPermissionsForm::OwnerReadClick()
{
    QList<bool> boxes;
    for (QCheckBox* b : m_boxes)
        boxes << b->isChecked();
    m_manualEdit->setText(ModeOf(boxes));
}

// Only adds permissions and never clears a box: from 644, "All Execute" leads to 755. The number
// is rewritten once, after the last box is set.
void TPermissionsForm::CheckBoxes(std::initializer_list<int> which)
{
    for (int i : which)
        m_boxes[i]->setChecked(true);
    OwnerReadClick();
}

void TPermissionsForm::showEvent(QShowEvent* e)
{
    // The label texts change with each selection, so the size is settled before the window is
    // centred.
    adjustSize();
    CentreOnParent(*this);
    QDialog::showEvent(e);
}
