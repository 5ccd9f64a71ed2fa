/*
 * Builds a tabbed settings dialog and moves values between its controls and a TOptions object held
 * by reference. The constructor creates and connects the controls but leaves them unfilled; each
 * show event fills them through FormShow and ShowOptions. After that there are three ways back:
 * the double-click choice is stored at each toggle, the two extension lists stay in their widgets
 * until accept copies them, and the remaining fields are copied by StoreFields when the dialog
 * ends. Both accept and reject finish in done, which stores those fields, closes the dialog and
 * then calls OnClosed.
 */
#include "OptionForm.h"

#include "Centre.h"
#include "DialogPieces.h"
#include "Options.h"
#include "ProgramFolder.h"
#include "Prompt.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QCheckBox* MakeCheck(const QString& text, const char* name, QWidget* parent)
{
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

QLineEdit* MakeEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The new page's layout comes back through the last parameter, so the constructor reuses one
// pointer for page after page. Tabs appear in the order of the calls.
QWidget* MakePage(QTabWidget* tabs, const char* name, const QString& caption, QVBoxLayout*& layout)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(name));
    layout = new QVBoxLayout(page);
    layout->addWidget(MakeHeading(QStringLiteral("General options"), page));
    tabs->addTab(page, caption);
    return page;
}

// Copies the texts in row order and keeps duplicates, so the stored list matches exactly what the
// widget shows.
QStringList Items(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}
} // namespace

// The options are kept by reference, not copied, so they must outlive the dialog. The controls do
// not show the option values until the first show event.
TOptionForm::TOptionForm(TOptions& options, QWidget* parent) : QDialog(parent), m_options(options)
{
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(QStringLiteral("FTP Client option"));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    // MakePage points this at the layout of the page it has just made. Widgets added through it
    // must therefore stand between their own page's MakePage call and the next one.
    QVBoxLayout* pl = nullptr;

    // "General"
    QWidget* general = MakePage(m_pages, "GeneralPage", QStringLiteral("General"), pl);
    m_mail = MakeEdit("MailEdit", general);
    m_mail->setMinimumWidth(260);
    m_proxy = MakeEdit("ProxyEdit", general);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Mail address"), m_mail);
    form->addRow(QStringLiteral("Proxy server"), m_proxy);
    pl->addLayout(form);
    m_autoRun = MakeCheck(QStringLiteral("Autorun program when I log in"), "AutoRunCB", general);
    m_previewFiles = MakeCheck(QStringLiteral("Auto preview local files"), "PreviewFilesCB", general);
    m_trayBar = MakeCheck(QStringLiteral("Minimize to the TrayBar"), "TrayBarCB", general);
    m_minimized = MakeCheck(QStringLiteral("Run minimized"), "MinimizedCB", general);
    m_keepTimes = MakeCheck(QStringLiteral("Keep the modification time of transferred files"), "KeepTimesCB", general);
    m_keepTimes->setToolTip(QStringLiteral("Where the server offers MFMT or MDTM"));
    pl->addWidget(m_autoRun);
    pl->addWidget(m_previewFiles);
    pl->addWidget(m_trayBar);
    pl->addWidget(m_minimized);
    pl->addWidget(m_keepTimes);
    m_sizeCheck = MakeCheck(QStringLiteral("Check the size of every transferred file"), "SizeCheckCB", general);
    m_sizeCheck->setToolTip(QStringLiteral("Binary transfers fail when the server's size differs"));
    m_tempUpload
        = MakeCheck(QStringLiteral("Upload to a temporary name, rename when complete"), "TempUploadCB", general);
    pl->addWidget(m_sizeCheck);
    pl->addWidget(m_tempUpload);
    m_keepAlive = new QSpinBox(general);
    m_keepAlive->setObjectName(QStringLiteral("KeepAliveEdit"));
    // The range must be set before ShowOptions calls setValue, because a spin box clamps to its
    // range. A stored value above the maximum would be shown as the maximum, and StoreFields would
    // then write that back.
    m_keepAlive->setRange(0, TOptions::MaxKeepAlive);
    m_keepAlive->setSuffix(QStringLiteral(" s"));
    // The special text replaces the lowest value of the range, so 0 reads "Never" without the
    // suffix, while 60 reads "60 s".
    m_keepAlive->setSpecialValueText(QStringLiteral("Never"));
    auto* keepAliveRow = new QFormLayout;
    keepAliveRow->addRow(QStringLiteral("Keep the connection alive when idle for"), m_keepAlive);
    m_reconnectTries = new QSpinBox(general);
    m_reconnectTries->setObjectName(QStringLiteral("ReconnectTriesEdit"));
    m_reconnectTries->setRange(0, TOptions::MaxReconnectTries);
    m_reconnectTries->setSpecialValueText(QStringLiteral("Never"));
    m_reconnectTries->setToolTip(QStringLiteral("Tries when the connection drops during a transfer"));
    keepAliveRow->addRow(QStringLiteral("Reconnect when the connection drops, tries"), m_reconnectTries);
    pl->addLayout(keepAliveRow);
    pl->addStretch(1);

    // "Transfer type"
    QWidget* transfer = MakePage(m_pages, "TransferPage", QStringLiteral("Transfer type"), pl);
    auto* lists = new QGridLayout;
    // Fills one grid column: caption in row 0, list in row 1, the two buttons in row 2. The list
    // goes out through the reference parameter into its member, and the buttons are returned so
    // that the caller can connect them to the handlers of that list.
    auto makeList = [&](int column, const QString& caption, const char* listName, const char* addName,
                        const char* delName, QListWidget*& list) {
        auto* label = new QLabel(caption, transfer);
        list = new QListWidget(transfer);
        list->setObjectName(QString::fromLatin1(listName));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        label->setBuddy(list);
        auto* add = MakeButton(QStringLiteral("Add"), addName, transfer);
        auto* del = MakeButton(QStringLiteral("Delete"), delName, transfer);
        auto* row = new QHBoxLayout;
        row->addWidget(add);
        row->addWidget(del);
        row->addStretch(1);
        lists->addWidget(label, 0, column);
        lists->addWidget(list, 1, column);
        lists->addLayout(row, 2, column);
        return std::pair{add, del};
    };
    auto [binAdd, binDel] = makeList(0, QStringLiteral("Binary"), "BinaryListBox", "BinaryAddButton",
                                     "BinaryDeleteButton", m_binary);
    auto [ascAdd, ascDel] = makeList(1, QStringLiteral("ASCII"), "ASCIIListBox", "ASCIIAddButton",
                                     "ASCIIDeleteButton", m_ascii);
    // The stretch factor gives the lists the spare height of the page, so no addStretch follows as
    // on the other pages.
    pl->addLayout(lists, 1);
    connect(binAdd, &QPushButton::clicked, this, [this] { BinaryAddClick(); });
    connect(binDel, &QPushButton::clicked, this, [this] { BinaryDeleteClick(); });
    connect(ascAdd, &QPushButton::clicked, this, [this] { AsciiAddClick(); });
    connect(ascDel, &QPushButton::clicked, this, [this] { AsciiDeleteClick(); });

    // "Explorer"
    QWidget* explorer = MakePage(m_pages, "ExplorerPage", QStringLiteral("Explorer"), pl);
    pl->addWidget(new QLabel(QStringLiteral("On Left Mouse Double Click:"), explorer));
    m_upload = new QRadioButton(QStringLiteral("Upload selected"), explorer);
    m_upload->setObjectName(QStringLiteral("UploadRadioButton"));
    // Checked before the toggled signals are connected below, so this starting state is not
    // written into the options.
    m_upload->setChecked(true);
    m_execute = new QRadioButton(QStringLiteral("Run selected program"), explorer);
    m_execute->setObjectName(QStringLiteral("ExecuteRadioButton"));
    m_alwaysDo = MakeCheck(QStringLiteral("Always do selected"), "AlwaysDo", explorer);
    pl->addWidget(m_upload);
    pl->addWidget(m_execute);
    pl->addSpacing(6);
    pl->addWidget(m_alwaysDo);
    pl->addStretch(1);
    // The two radio buttons share a parent and exclude each other, so switching between them emits
    // toggled from both and the choice is stored twice. That does no harm, since each call reads
    // all three controls again and the last one sees the final state.
    connect(m_upload, &QRadioButton::toggled, this, [this] { StoreDblClickChoice(); });
    connect(m_execute, &QRadioButton::toggled, this, [this] { StoreDblClickChoice(); });
    connect(m_alwaysDo, &QCheckBox::toggled, this, [this] { StoreDblClickChoice(); });

    // "Sound"
    QWidget* sound = MakePage(m_pages, "SoundPage", QStringLiteral("Sound"), pl);
    auto* sounds = new QGridLayout;
    // Each sound takes two grid rows: the caption across both columns, then the field with its
    // browse button. Row 2, for example, uses grid rows 4 and 5.
    auto makeSound = [&](int row, const QString& caption, const char* editName, const char* buttonName,
                         QLineEdit*& edit) {
        auto* label = new QLabel(caption, sound);
        edit = MakeEdit(editName, sound);
        label->setBuddy(edit);
        auto* browse = MakeButton(QStringLiteral("..."), buttonName, sound);
        browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
        browse->setToolTip(QStringLiteral("Choose a sound file"));
        browse->setAccessibleName(QStringLiteral("Choose a sound file"));
        sounds->addWidget(label, row * 2, 0, 1, 2);
        sounds->addWidget(edit, row * 2 + 1, 0);
        sounds->addWidget(browse, row * 2 + 1, 1);
        return browse;
    };
    auto* connectBrowse = makeSound(0, QStringLiteral("Connect to server Sound:"), "ConnectSound",
                                    "ConnectSoundButton", m_connectSound);
    auto* disconnectBrowse = makeSound(1, QStringLiteral("Disconnected from server sound:"), "DisconnectSound",
                                       "DisconnectSoundButton", m_disconnectSound);
    auto* transferBrowse = makeSound(2, QStringLiteral("Sound when transfer completed:"), "TransferSound",
                                     "TransferSoundButton", m_transferSound);
    pl->addLayout(sounds);
    pl->addStretch(1);
    connect(connectBrowse, &QPushButton::clicked, this, [this] { ConnectSoundButtonClick(); });
    connect(disconnectBrowse, &QPushButton::clicked, this, [this] { DisconnectSoundButtonClick(); });
    connect(transferBrowse, &QPushButton::clicked, this, [this] { TransferSoundButtonClick(); });

    // Buttons
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = MakeButton(QStringLiteral("Cancel"), "CancelButton", this);
    connect(ok, &QPushButton::clicked, this, &TOptionForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TOptionForm::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(460, 360);
}

// Page 0 is brought to the front before the mail field takes the focus, because that field lies on
// it.
void TOptionForm::FormShow()
{
    ShowOptions();
    CentreOver(*this, parentWidget());
    m_pages->setCurrentIndex(0);
    m_mail->setFocus();
}

void TOptionForm::ShowOptions()
{
    // This refers to the same object that StoreDblClickChoice writes to, so a store in the middle
    // of the copying would change the values still to be read here.
    const TOptions& o = m_options;
    m_mail->setText(o.Mail);
    m_proxy->setText(o.Proxy);
    m_autoRun->setChecked(o.AutoRun);
    m_previewFiles->setChecked(o.PreviewFiles);
    m_trayBar->setChecked(o.TrayBar);
    m_minimized->setChecked(o.Minimized);
    m_keepTimes->setChecked(o.KeepTimes);
    m_sizeCheck->setChecked(o.SizeCheck);
    m_tempUpload->setChecked(o.TempUpload);
    m_keepAlive->setValue(o.KeepAlive);
    m_reconnectTries->setValue(o.ReconnectTries);
    m_connectSound->setText(o.ConnectSound);
    m_disconnectSound->setText(o.DisconnectSound);
    m_transferSound->setText(o.TransferSound);
    // Setting these controls emits toggled, and the flag keeps StoreDblClickChoice from answering.
    // Without it, options with AlwaysDo and Run set would be lost on the first show: checking
    // m_alwaysDo would store the state of the radio buttons, still on Upload, so Run would already
    // be false when it is tested below.
    m_copyingChoice = true;
    m_alwaysDo->setChecked(o.DblClick.AlwaysDo);
    // Only Run without Upload selects the second button. If both or neither are set, Upload is
    // shown, and the stored pair stays as it is until the user toggles something.
    if (o.DblClick.Run && !o.DblClick.Upload)
        m_execute->setChecked(true);
    else
        m_upload->setChecked(true);
    m_copyingChoice = false;
    ShowLists();
}

// The widgets are cleared first because this runs at every show and again on reject; otherwise the
// entries would pile up.
void TOptionForm::ShowLists()
{
    m_binary->clear();
    m_binary->addItems(m_options.BinaryList);
    m_ascii->clear();
    m_ascii->addItems(m_options.AsciiList);
}

// Called from done, so it runs for both buttons. The double-click choice is left out because
// StoreDblClickChoice has already stored it, and the lists because accept and reject deal with
// them.
void TOptionForm::StoreFields()
{
    TOptions& o = m_options;
    o.Mail = m_mail->text();
    o.Proxy = m_proxy->text();
    o.AutoRun = m_autoRun->isChecked();
    o.PreviewFiles = m_previewFiles->isChecked();
    o.TrayBar = m_trayBar->isChecked();
    o.Minimized = m_minimized->isChecked();
    o.KeepTimes = m_keepTimes->isChecked();
    o.SizeCheck = m_sizeCheck->isChecked();
    o.TempUpload = m_tempUpload->isChecked();
    o.KeepAlive = m_keepAlive->value();
    o.ReconnectTries = m_reconnectTries->value();
    o.ConnectSound = m_connectSound->text();
    o.DisconnectSound = m_disconnectSound->text();
    o.TransferSound = m_transferSound->text();
}

void TOptionForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Stores the three controls together, whichever of them changed, unless ShowOptions is just
// setting them.
void TOptionForm::StoreDblClickChoice()
{
    if (m_copyingChoice)
        return;
    TDblClickChoice& choice = m_options.DblClick;
    choice.AlwaysDo = m_alwaysDo->isChecked();
    choice.Upload = m_upload->isChecked();
    choice.Run = m_execute->isChecked();
}

void TOptionForm::AddExtension(QListWidget& list, const QString& prompt)
{
    // The text goes in as the starting value and comes back as the user's entry, so typing "txt"
    // after the dot gives ".txt".
    QString text = QStringLiteral(".");
    if (!IPrompt::Instance().InputBox(QStringLiteral("Enter extension"), prompt, text))
        return;
    // Only the widget gains the entry here; the options learn of it when accept reads the list
    // back. The new row is selected, so Delete would remove it straight away.
    list.addItem(TOptions::NormaliseExtension(text));
    list.setCurrentRow(list.count() - 1);
    list.scrollToBottom();
}

void TOptionForm::DeleteSelected(QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    // With nothing selected there is no first item to take, so Delete does nothing.
    if (selected.isEmpty())
        return;
    // takeItem removes the item from the widget and hands its ownership to the caller, so it has
    // to be deleted here. The lists allow a single selection, so the first selected item is the
    // only one.
    delete list.takeItem(list.row(selected.first()));
}

void TOptionForm::BinaryAddClick()
{
    AddExtension(*m_binary, QStringLiteral("These files will be sent as binary type."));
}

void TOptionForm::AsciiAddClick()
{
    AddExtension(*m_ascii, QStringLiteral("These files will be sent as ASCII."));
}

void TOptionForm::BinaryDeleteClick() { DeleteSelected(*m_binary); }
void TOptionForm::AsciiDeleteClick() { DeleteSelected(*m_ascii); }

void TOptionForm::ChooseSound(QLineEdit& field)
{
    // Start where the current sound lives, else in the program's folder.
    QString dir = Platform::ProgramFolder();
    const QFileInfo current(field.text());
    // The folder is tested, not the file: if the sound file is gone but its folder remains, the
    // choice still starts there.
    if (!field.text().isEmpty() && current.absoluteDir().exists())
        dir = current.absolutePath();
    const QString chosen = IPrompt::Instance().OpenFileName(QStringLiteral("Select sound file"), dir,
                                                            QStringLiteral("Sound files (*.wav);;All files (*)"));
    // An empty result leaves the field unchanged. A chosen path is put only into the field and
    // reaches the options through StoreFields.
    if (!chosen.isEmpty())
        field.setText(QFileInfo(chosen).absoluteFilePath());
}

void TOptionForm::ConnectSoundButtonClick() { ChooseSound(*m_connectSound); }
void TOptionForm::DisconnectSoundButtonClick() { ChooseSound(*m_disconnectSound); }
void TOptionForm::TransferSoundButtonClick() { ChooseSound(*m_transferSound); }

// The lists must be in the options before SaveLists is called. The other fields are not there yet
// at that point; they follow when QDialog::accept calls done.
void TOptionForm::accept()
{
    m_options.BinaryList = Items(*m_binary);
    m_options.AsciiList = Items(*m_ascii);
    // The lists in memory stay in force for this run even when writing fails.
    for (const QString& path : m_options.SaveLists())
        IPrompt::Instance().MessageBox(QStringLiteral("Can't write the file ") + path, QStringLiteral("Error!"), mbOk,
                                       miError);
    QDialog::accept();
}

// Unsaved list edits exist only in the widgets, so refilling these from the reloaded options
// discards them. QDialog::reject then calls done, which still stores the other fields.
void TOptionForm::reject()
{
    m_options.LoadLists();
    ShowLists();
    QDialog::reject();
}

void TOptionForm::done(int r)
{
    // Stored before the base class hides the dialog and emits its finished signals, so whoever
    // reacts to them, or to OnClosed, already finds the new values in the options.
    StoreFields();
    QDialog::done(r);
    // The callback is optional, and calling an empty std::function would throw.
    if (OnClosed)
        OnClosed();
}
