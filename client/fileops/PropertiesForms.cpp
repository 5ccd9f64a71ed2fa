/*
 * Shows what a listing says about one remote item, or the totals of several, in tabbed windows
 * that also offer commands. The caller runs Prepare, shows the window modally and then reads
 * Pending. A command button goes through Close, which stores the command and accepts the dialog;
 * OK accepts without storing one, so Pending stays pcNone. Renaming and changing permissions from
 * the single-item window go through the OnRename and OnChangePermissions callbacks instead and do
 * not close it.
 */
#include "PropertiesForms.h"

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

#include <limits>

QString PropertiesSizeText(qint64 bytes)
{
    return QString::number(bytes) + " Bytes (" + QString::number(RemoteListModel::KiloBytes(bytes)) + " KBytes)";
}

QString PropertiesSizeText(const QString& size)
{
    bool ok = false;
    // Blanks around the digits are allowed, but letters, an empty text or a value past 64 bits
    // fail, and the caller's text is returned as it came.
    const qint64 v = QStringView(size).trimmed().toLongLong(&ok);
    return ok ? PropertiesSizeText(v) : size;
}

namespace {

QLabel* ValueLabel(const char* name)
{
    auto* l = new QLabel;
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QPushButton* CommandButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setMinimumWidth(160);
    return b;
}

QWidget* OkRow(QDialog* dlg)
{
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("Button1");
    // Enter presses OK unless another push button has the focus.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    l->addStretch();
    l->addWidget(ok);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------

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
    // Each menu entry rewrites only the text in the name box; nothing reaches the server until
    // Change is pressed. The function pointer is copied into the connection, since the arguments
    // of addCase are gone when the entry is chosen.
    auto addCase = [this](const char* name, const char* caption, QString (*fn)(const QString&)) {
        QAction* a = m_popup->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, fn] { m_nameEdit->setText(fn(m_nameEdit->text())); });
    };
    addCase("UPPERCASE1", "UPPER CASE", &TNameCaseText::Upper);
    addCase("lowercase1", "lower case", &TNameCaseText::Lower);
    addCase("Assentence2", "As sentence", &TNameCaseText::Sentence);
    connect(caseButton, &QToolButton::clicked, this, [this] { m_popup->popup(QCursor::pos()); });
    nameRow->addWidget(m_itemImage);
    nameRow->addWidget(m_nameEdit, 1);
    nameRow->addWidget(caseButton);
    nameRow->addWidget(change);
    gl->addLayout(nameRow);
    auto* form = new QFormLayout;
    m_location = ValueLabel("LocationLabel");
    m_type = ValueLabel("TypeLabel");
    m_size = ValueLabel("SizeLabel");
    m_modified = ValueLabel("ModifiedLabel");
    m_permissions = ValueLabel("PermissionsLabel");
    m_user = ValueLabel("UserLabel");
    m_group = ValueLabel("GroupLabel");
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
    // The row buttons serve here only as captions, so they are disabled; the boxes are too, since
    // Prepare alone sets them.
    QAbstractButton* rows[3];
    const char* rowCaptions[] = {"Owner:", "Group:", "Public:"};
    for (int r = 0; r < 3; ++r) {
        auto* b = new QToolButton;
        b->setText(rowCaptions[r]);
        b->setAutoRaise(true);
        b->setEnabled(false);
        rows[r] = b;
    }
    // m_boxes follows the order of BoxNames, which is also the order of BoxesOf, so index 0 is the
    // owner's read box and 8 the public execute box.
    for (int i = 0; i < 9; ++i) {
        m_boxes[i] = new QCheckBox;
        m_boxes[i]->setObjectName(TPermissionsForm::BoxNames[i]);
        m_boxes[i]->setEnabled(false);
    }
    AddPermissionGrid(*grid, m_boxes, rows);
    pl->addLayout(grid);
    auto* changePerm = new QPushButton("Change");
    changePerm->setObjectName("ChangePermissionsButton");
    connect(changePerm, &QPushButton::clicked, this, [this] {
        if (OnChangePermissions)
            OnChangePermissions();
    });
    pl->addWidget(changePerm, 0, Qt::AlignLeft);
    pl->addStretch();
    m_pages->addTab(perm, "Permissions");

    // Commands
    auto* commands = new QWidget;
    auto* cl = new QVBoxLayout(commands);
    const std::pair<const char*, std::pair<const char*, TPropCommand>> buttons[] = {
        {"DownloadButton", {"Download", pcDownload}},
        {"DeleteButton", {"Delete", pcDelete}},
        {"ViewButton", {"View", pcView}},
        {"ExecButton", {"Execute", pcExecute}}};
    for (const auto& [name, what] : buttons) {
        QPushButton* b = CommandButton(name, what.first);
        // Copied to a local because the table ends with the constructor and a C++17 lambda cannot
        // capture a structured binding.
        const TPropCommand c = what.second;
        connect(b, &QPushButton::clicked, this, [this, c] { Close(c); });
        cl->addWidget(b, 0, Qt::AlignLeft);
    }
    cl->addStretch();
    m_pages->addTab(commands, "Commands");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(OkRow(this));
    setMinimumSize(380, 360);
}

void TOneFilePropertiesForm::Prepare(const RemoteRow& row, const QString& location)
{
    // Cleared because the window is reused: after an earlier Delete, closing with OK would
    // otherwise leave pcDelete behind for the caller to run again.
    m_pending = pcNone;
    m_itemImage->setPixmap(row.Icon.pixmap(32, 32));
    m_nameEdit->setText(row.Caption);
    // Kept apart from the edit box, whose text can change without a rename.
    m_currentName = row.Caption;
    m_location->setText(location);
    m_type->setText(row.TypeText);
    m_modified->setText(row.Date);
    m_permissions->setText(row.Permissions);
    m_user->setText(row.Owner);
    m_group->setText(row.Group);
    m_size->setText(PropertiesSizeText(row.Size));
    // For drwxr-xr-x the boxes are true, true, true, true, false, true, true, false, true. The
    // loop needs nine entries, whatever the permissions text holds.
    const QList<bool> boxes = TPermissionsForm::BoxesOf(row.Permissions);
    for (int i = 0; i < 9; ++i)
        m_boxes[i]->setChecked(boxes[i]);
}

void TOneFilePropertiesForm::ChangeNameButtonClick()
{
    const QString typed = m_nameEdit->text();
    // The current name moves on only when the callback reports success, so the next rename starts
    // from the right name: after a.txt became b.txt, typing c.txt asks for b.txt to c.txt. On
    // failure the typed text stays in the box. Without a callback nothing happens.
    if (OnRename && OnRename(m_currentName, typed))
        m_currentName = typed;
}

void TOneFilePropertiesForm::Close(TPropCommand c)
{
    // Stored first, since accept ends the modal loop and the caller reads Pending right after.
    m_pending = c;
    accept();
}

void TOneFilePropertiesForm::showEvent(QShowEvent* e)
{
    // The window is reused, so it would otherwise open on the tab last used.
    m_pages->setCurrentIndex(0);
    CentreOnParent(*this);
    QDialog::showEvent(e);
}

// ---------------------------------------------------------------------------

TManyFilePropForm::TManyFilePropForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ManyFilePropForm");
    setWindowTitle("File/Folder Properties");
    m_pages = new QTabWidget;
    m_pages->setObjectName("PageControl1");

    auto* general = new QWidget;
    auto* form = new QFormLayout(general);
    m_location = ValueLabel("LocationLabel");
    m_size = ValueLabel("SizeLabel");
    m_number = ValueLabel("NumberOfFileLabel");
    form->addRow("Location:", m_location);
    form->addRow("Size:", m_size);
    form->addRow("Contains:", m_number);
    m_pages->addTab(general, "General");

    auto* commands = new QWidget;
    auto* cl = new QVBoxLayout(commands);
    // The command value, not the object name, decides what a button does: ViewButton stands for
    // pcPermissions here but for pcView in the single-item window.
    const std::pair<const char*, std::pair<const char*, TPropCommand>> buttons[] = {
        {"DownloadButton", {"Download", pcDownload}},
        {"DeleteButton", {"Delete", pcDelete}},
        {"ViewButton", {"Permissions", pcPermissions}},
        {"SpeedButton1", {"Upper case file names", pcUpperCase}},
        {"SpeedButton2", {"Lower case file names", pcLowerCase}},
        {"SpeedButton3", {"As sentence", pcAsSentence}}};
    for (const auto& [name, what] : buttons) {
        QPushButton* b = CommandButton(name, what.first);
        const TPropCommand c = what.second;
        connect(b, &QPushButton::clicked, this, [this, c] { Close(c); });
        cl->addWidget(b, 0, Qt::AlignLeft);
    }
    cl->addStretch();
    m_pages->addTab(commands, "Commands");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(OkRow(this));
    setMinimumSize(340, 300);
}

// Counts folders and files apart and adds up the sizes of the files only. One folder with files of
// 1536 and 512 bytes gives a total of 2048 and "2 Files, 1 Folders"; an empty list gives zeros.
void TManyFilePropForm::Prepare(const QList<RemoteRow>& rows, const QString& location)
{
    // A command left from the last showing must not be run again.
    m_pending = pcNone;
    m_location->setText(location);
    qint64 total = 0;
    int files = 0;
    int folders = 0;
    for (const RemoteRow& r : rows) {
        if (r.TypeText == QLatin1String("Folder")) {
            ++folders;
            continue;
        }
        ++files;
        // The test below subtracts from the maximum, because adding first could already overflow.
        // With total 10 below the maximum and v 20, total is greater than the maximum minus 20, so
        // the maximum is kept. The check for v > 0 comes first, since subtracting a negative v
        // would overflow too.
        const qint64 v = RemoteListModel::SizeValue(r.Size);
        // Sums that would pass the 64-bit range stay at its top.
        total = (v > 0 && total > std::numeric_limits<qint64>::max() - v) ? std::numeric_limits<qint64>::max()
                                                                          : total + v;
    }
    m_size->setText(PropertiesSizeText(total));
    m_number->setText(QString::number(files) + " Files, " + QString::number(folders) + " Folders");
}

void TManyFilePropForm::Close(TPropCommand c)
{
    m_pending = c;
    accept();
}

void TManyFilePropForm::showEvent(QShowEvent* e)
{
    m_pages->setCurrentIndex(0);
    CentreOnParent(*this);
    QDialog::showEvent(e);
}
