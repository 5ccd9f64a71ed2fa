#include "OptionForm.h"

#include "Centre.h"
#include "DblClickChoice.h"
#include "DialogPieces.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "TextFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const char* const BinaryFile = "Binare.lst";
const char* const AsciiFile = "ascii.lst";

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

QWidget* MakePage(QTabWidget* tabs, const char* name, const QString& caption, QVBoxLayout*& layout)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(name));
    layout = new QVBoxLayout(page);
    layout->addWidget(MakeHeading(QStringLiteral("General options"), page));
    tabs->addTab(page, caption);
    return page;
}

QStringList Items(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}
} // namespace

TOptionForm::TOptionForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(QStringLiteral("FTP Client option"));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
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
    m_autoRun = MakeCheck(QStringLiteral("Autorun program when Windows startup"), "AutoRunCB", general);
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
    pl->addStretch(1);

    // "Transfer type"
    QWidget* transfer = MakePage(m_pages, "TransferPage", QStringLiteral("Transfer type"), pl);
    auto* lists = new QGridLayout;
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
    m_upload->setChecked(true);
    m_execute = new QRadioButton(QStringLiteral("Run selected program"), explorer);
    m_execute->setObjectName(QStringLiteral("ExecuteRadioButton"));
    m_alwaysDo = MakeCheck(QStringLiteral("Always do selected"), "AlwaysDo", explorer);
    pl->addWidget(m_upload);
    pl->addWidget(m_execute);
    pl->addSpacing(6);
    pl->addWidget(m_alwaysDo);
    pl->addStretch(1);
    connect(m_upload, &QRadioButton::toggled, this, [this] { StoreDblClickChoice(); });
    connect(m_execute, &QRadioButton::toggled, this, [this] { StoreDblClickChoice(); });
    connect(m_alwaysDo, &QCheckBox::toggled, this, [this] { StoreDblClickChoice(); });

    // "Sound"
    QWidget* sound = MakePage(m_pages, "SoundPage", QStringLiteral("Sound"), pl);
    auto* sounds = new QGridLayout;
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

void TOptionForm::FormShow()
{
    const TDblClickChoice& choice = TDblClickChoice::Shared();
    m_copyingChoice = true;
    m_alwaysDo->setChecked(choice.AlwaysDo);
    if (choice.Run && !choice.Upload)
        m_execute->setChecked(true);
    else
        m_upload->setChecked(true);
    m_copyingChoice = false;

    CentreOver(*this, parentWidget());
    m_pages->setCurrentIndex(0);
    m_mail->setFocus();
}

void TOptionForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TOptionForm::StoreDblClickChoice()
{
    if (m_copyingChoice)
        return;
    TDblClickChoice& choice = TDblClickChoice::Shared();
    choice.AlwaysDo = m_alwaysDo->isChecked();
    choice.Upload = m_upload->isChecked();
    choice.Run = m_execute->isChecked();
}

QString TOptionForm::NormaliseExtension(const QString& text)
{
    QString ext = text.startsWith(QLatin1Char('.')) ? text : QLatin1Char('.') + text;
    for (QChar& c : ext)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return ext;
}

void TOptionForm::AddExtension(QListWidget& list, const QString& prompt)
{
    QString text = QStringLiteral(".");
    if (!IPrompt::Instance().InputBox(QStringLiteral("Enter extension"), prompt, text))
        return;
    list.addItem(NormaliseExtension(text));
    list.setCurrentRow(list.count() - 1);
    list.scrollToBottom();
}

void TOptionForm::DeleteSelected(QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    if (selected.isEmpty())
        return;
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
    if (!field.text().isEmpty() && current.absoluteDir().exists())
        dir = current.absolutePath();
    const QString chosen = IPrompt::Instance().OpenFileName(QStringLiteral("Select sound file"), dir,
                                                            QStringLiteral("Sound files (*.wav);;All files (*)"));
    if (!chosen.isEmpty())
        field.setText(QFileInfo(chosen).absoluteFilePath());
}

void TOptionForm::ConnectSoundButtonClick() { ChooseSound(*m_connectSound); }
void TOptionForm::DisconnectSoundButtonClick() { ChooseSound(*m_disconnectSound); }
void TOptionForm::TransferSoundButtonClick() { ChooseSound(*m_transferSound); }

void TOptionForm::LoadLists()
{
    SetBinaryList(TextFile::ReadLines(Platform::ProgramFile(QString::fromLatin1(BinaryFile))));
    SetAsciiList(TextFile::ReadLines(Platform::ProgramFile(QString::fromLatin1(AsciiFile))));
}

bool TOptionForm::SaveLists()
{
    bool ok = true;
    const struct {
        const char* file;
        QStringList lines;
    } lists[] = {{BinaryFile, BinaryList()}, {AsciiFile, AsciiList()}};
    for (const auto& l : lists) {
        const QString path = Platform::ProgramFile(QString::fromLatin1(l.file));
        if (!TextFile::WriteLines(path, l.lines)) {
            ok = false;
            IPrompt::Instance().MessageBox(QStringLiteral("Can't write the file ") + path, QStringLiteral("Error!"),
                                           mbOk, miError);
        }
    }
    return ok;
}

void TOptionForm::accept()
{
    // The lists in memory stay in force for this run even when writing fails.
    SaveLists();
    QDialog::accept();
}

void TOptionForm::reject()
{
    LoadLists();
    QDialog::reject();
}

void TOptionForm::done(int r)
{
    QDialog::done(r);
    if (OnClosed)
        OnClosed();
}

QString TOptionForm::Mail() const { return m_mail->text(); }
void TOptionForm::SetMail(const QString& v) { m_mail->setText(v); }
QString TOptionForm::Proxy() const { return m_proxy->text(); }
void TOptionForm::SetProxy(const QString& v) { m_proxy->setText(v); }
bool TOptionForm::AutoRun() const { return m_autoRun->isChecked(); }
void TOptionForm::SetAutoRun(bool v) { m_autoRun->setChecked(v); }
bool TOptionForm::PreviewFiles() const { return m_previewFiles->isChecked(); }
void TOptionForm::SetPreviewFiles(bool v) { m_previewFiles->setChecked(v); }
bool TOptionForm::TrayBar() const { return m_trayBar->isChecked(); }
void TOptionForm::SetTrayBar(bool v) { m_trayBar->setChecked(v); }
bool TOptionForm::Minimized() const { return m_minimized->isChecked(); }
void TOptionForm::SetMinimized(bool v) { m_minimized->setChecked(v); }
bool TOptionForm::KeepTimes() const { return m_keepTimes->isChecked(); }
void TOptionForm::SetKeepTimes(bool v) { m_keepTimes->setChecked(v); }
QString TOptionForm::ConnectSound() const { return m_connectSound->text(); }
void TOptionForm::SetConnectSound(const QString& v) { m_connectSound->setText(v); }
QString TOptionForm::DisconnectSound() const { return m_disconnectSound->text(); }
void TOptionForm::SetDisconnectSound(const QString& v) { m_disconnectSound->setText(v); }
QString TOptionForm::TransferSound() const { return m_transferSound->text(); }
void TOptionForm::SetTransferSound(const QString& v) { m_transferSound->setText(v); }

QStringList TOptionForm::BinaryList() const { return Items(*m_binary); }
void TOptionForm::SetBinaryList(const QStringList& v)
{
    m_binary->clear();
    m_binary->addItems(v);
}
QStringList TOptionForm::AsciiList() const { return Items(*m_ascii); }
void TOptionForm::SetAsciiList(const QStringList& v)
{
    m_ascii->clear();
    m_ascii->addItems(v);
}
