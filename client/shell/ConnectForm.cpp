/*
 * Builds the server dialog in code and maps its widgets to plain values. The fields themselves are
 * the storage: a caller sets them through the setters, shows the dialog, and reads them back
 * through the getters once it has been accepted. Each show goes through showEvent to FormShow,
 * which resets the page, position and focus but leaves the field contents alone. The host field is
 * the one with a side effect, since a login typed into it is moved to the user and password
 * fields, both when editing ends and again in accept.
 */
#include "ConnectForm.h"

#include "Centre.h"
#include "DialogPieces.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The object name lets style sheets and findChild reach the field. It goes through fromLatin1, so
// it must stay plain Latin-1 text.
QLineEdit* MakeEdit(const char* name, QWidget* parent, const QString& text = QString())
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The parent matters here: Qt makes radio buttons with the same parent exclude each other, so each
// set of choices needs a parent of its own.
QRadioButton* MakeRadio(const QString& text, const char* name, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(QString::fromLatin1(name));
    return radio;
}
} // namespace

TConnectForm::TConnectForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectForm"));
    setWindowTitle(QStringLiteral("Connect"));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));

    // Page "Connect"
    auto* connectPage = new QWidget(m_pages);
    connectPage->setObjectName(QStringLiteral("ConnectPage"));
    m_caption = MakeEdit("EditCaption", connectPage);
    m_host = MakeEdit("HostEdit", connectPage);
    m_host->setMinimumWidth(240);
    m_name = MakeEdit("NameEdit", connectPage, QStringLiteral("anonymous")); // the spelling servers accept
    m_pass = MakeEdit("PassEdit", connectPage);
    m_pass->setEchoMode(QLineEdit::Password);
    m_remoteDir = MakeEdit("RemoteDirEdit", connectPage);
    auto* connectForm = new QFormLayout(connectPage);
    connectForm->addRow(QStringLiteral("Caption"), m_caption);
    connectForm->addRow(QStringLiteral("Host name/address"), m_host);
    connectForm->addRow(QStringLiteral("User name"), m_name);
    connectForm->addRow(QStringLiteral("Password"), m_pass);
    connectForm->addRow(QStringLiteral("Initial remote directory"), m_remoteDir);
    m_pages->addTab(connectPage, QStringLiteral("Connect"));

    // Page "Option"
    auto* optionPage = new QWidget(m_pages);
    optionPage->setObjectName(QStringLiteral("OptionPage"));
    // The port is kept as text, and it starts as a service name, not a number. Port() returns
    // whatever was typed, with no check or conversion, so a caller must cope with both forms.
    m_port = MakeEdit("PortEdit", optionPage, QStringLiteral("ftp"));
    // The limit is fourteen digits wide in the field's own font, so it follows the font size.
    m_port->setMaximumWidth(m_port->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
    m_multiThread = new QCheckBox(QStringLiteral("Multi Thread"), optionPage);
    m_multiThread->setObjectName(QStringLiteral("MultiThread"));
    m_passive = new QCheckBox(QStringLiteral("Passive"), optionPage);
    m_passive->setObjectName(QStringLiteral("PassiveCheckBox"));
    m_passive->setChecked(true); // a new connection is passive, as a new server is
    auto* optionLayout = new QVBoxLayout(optionPage);
    optionLayout->addWidget(MakeHeading(QStringLiteral("Port and connection options"), optionPage));
    auto* portForm = new QFormLayout;
    portForm->addRow(QStringLiteral("Port"), m_port);
    optionLayout->addLayout(portForm);
    optionLayout->addWidget(m_multiThread);
    optionLayout->addWidget(m_passive);
    optionLayout->addStretch(1);
    m_pages->addTab(optionPage, QStringLiteral("Option"));

    // Page "Transfer"
    auto* transferPage = new QWidget(m_pages);
    transferPage->setObjectName(QStringLiteral("TransferPage"));
    // The case buttons are children of this box and the type buttons of the other one, which keeps
    // the two choices independent. With transferPage as their common parent, choosing a type would
    // clear the chosen case.
    auto* caseGroup = new QGroupBox(QStringLiteral("Default case"), transferPage);
    caseGroup->setObjectName(QStringLiteral("CaseGroup"));
    m_noCase = MakeRadio(QStringLiteral("No case filename"), "NoCaseButton", caseGroup);
    m_lowerCase = MakeRadio(QStringLiteral("Lowercase filename"), "LowerCaseButton", caseGroup);
    m_upperCase = MakeRadio(QStringLiteral("Uppercase filename"), "UpperCaseButton", caseGroup);
    // One button must be on from the start. With none checked, NameCase would fall through to 2,
    // lower case.
    m_noCase->setChecked(true);
    auto* caseLayout = new QVBoxLayout(caseGroup);
    caseLayout->addWidget(m_noCase);
    caseLayout->addWidget(m_lowerCase);
    caseLayout->addWidget(m_upperCase);
    caseLayout->addStretch(1);
    auto* typeGroup = new QGroupBox(QStringLiteral("Default transfer type"), transferPage);
    typeGroup->setObjectName(QStringLiteral("TypeGroup"));
    m_auto = MakeRadio(QStringLiteral("Auto"), "AutoButton", typeGroup);
    m_ascii = MakeRadio(QStringLiteral("ASCII"), "ASCIIButton", typeGroup);
    m_binary = MakeRadio(QStringLiteral("Binary"), "BinaryButton", typeGroup);
    m_auto->setChecked(true);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    typeLayout->addWidget(m_auto);
    typeLayout->addWidget(m_ascii);
    typeLayout->addWidget(m_binary);
    typeLayout->addStretch(1);
    auto* transferLayout = new QVBoxLayout(transferPage);
    transferLayout->addWidget(MakeHeading(QStringLiteral("Transfer files options"), transferPage));
    auto* groups = new QHBoxLayout;
    groups->addWidget(caseGroup);
    groups->addWidget(typeGroup);
    transferLayout->addLayout(groups);
    transferLayout->addStretch(1);
    m_pages->addTab(transferPage, QStringLiteral("Transfer"));

    // Buttons
    m_ok = new QPushButton(QStringLiteral("Connect"), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    auto* cancel = MakeButton(QStringLiteral("Cancel"), "CancelButton", this);
    auto* help = MakeButton(QStringLiteral("Help"), "HelpButton", this);
    // accept is virtual, so this connection reaches the override below and the host text is sorted
    // out before the dialog closes.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // editingFinished comes when the field loses focus or Enter is pressed, so the user sees the
    // login move before going on to the next field.
    connect(m_host, &QLineEdit::editingFinished, this, [this] { MoveLoginToFields(m_host, m_name, m_pass); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { HelpButtonClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // The chain covers the five fields of the first page from top to bottom.
    setTabOrder(m_caption, m_host);
    setTabOrder(m_host, m_name);
    setTabOrder(m_name, m_pass);
    setTabOrder(m_pass, m_remoteDir);
}

// The first page is brought up before the focus is set, because the caption field lives on that
// page.
void TConnectForm::FormShow()
{
    m_pages->setCurrentIndex(0);
    CentreOver(*this, parentWidget());
    m_caption->setFocus();
}

void TConnectForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// This also covers a host put in through SetHostName: setText does not emit editingFinished, so
// such a text may not have been split yet.
void TConnectForm::accept()
{
    // A login written into the host field goes to the user and password
    // fields: a site-manager record never keeps a password in its host text.
    MoveLoginToFields(m_host, m_name, m_pass);
    // This ends the dialog and lets the caller read the fields, so they must hold their final
    // values by now.
    QDialog::accept();
}

// Without an OnHelp callback the button does nothing.
void TConnectForm::HelpButtonClick()
{
    if (OnHelp)
        OnHelp(HelpPage);
}

// The getters return the text exactly as it stands, without trimming. The setters write straight
// to the widgets, and SetHostName does not split off a login by itself.
QString TConnectForm::Caption() const { return m_caption->text(); }
void TConnectForm::SetCaption(const QString& v) { m_caption->setText(v); }
QString TConnectForm::HostName() const { return m_host->text(); }
void TConnectForm::SetHostName(const QString& v) { m_host->setText(v); }
QString TConnectForm::UserName() const { return m_name->text(); }
void TConnectForm::SetUserName(const QString& v) { m_name->setText(v); }
QString TConnectForm::Password() const { return m_pass->text(); }
void TConnectForm::SetPassword(const QString& v) { m_pass->setText(v); }
QString TConnectForm::RemoteDir() const { return m_remoteDir->text(); }
void TConnectForm::SetRemoteDir(const QString& v) { m_remoteDir->setText(v); }
QString TConnectForm::Port() const { return m_port->text(); }
void TConnectForm::SetPort(const QString& v) { m_port->setText(v); }
bool TConnectForm::MultiThreaded() const { return m_multiThread->isChecked(); }
void TConnectForm::SetMultiThreaded(bool v) { m_multiThread->setChecked(v); }
bool TConnectForm::Passive() const { return m_passive->isChecked(); }
void TConnectForm::SetPassive(bool v) { m_passive->setChecked(v); }

// The numbers do not follow the order on screen: the buttons read none, lower, upper, while upper
// case is 1 and lower case is 2. Keep this mapping in step with SetNameCase.
int TConnectForm::NameCase() const
{
    if (m_noCase->isChecked())
        return 0;
    if (m_upperCase->isChecked())
        return 1;
    return 2;
}

// Checking one button clears its siblings, so nothing has to be unchecked here. A value out of
// range does not survive the round trip: after SetNameCase(7), NameCase returns 2.
void TConnectForm::SetNameCase(int v)
{
    if (v == 0)
        m_noCase->setChecked(true);
    else if (v == 1)
        m_upperCase->setChecked(true);
    else
        m_lowerCase->setChecked(true);
}

// Here too the numbers differ from the screen order: Binary is the third button but has the value
// 1, and ASCII, the second, has 2.
int TConnectForm::TransferType() const
{
    if (m_auto->isChecked())
        return 0;
    if (m_binary->isChecked())
        return 1;
    return 2;
}

// The inverse of TransferType for 0 to 2; for example 5 is read back as 2.
void TConnectForm::SetTransferType(int v)
{
    if (v == 0)
        m_auto->setChecked(true);
    else if (v == 1)
        m_binary->setChecked(true);
    else
        m_ascii->setChecked(true);
}

// The caption stays until it is set again, so each use that needs its own wording must set it
// before showing the dialog.
QString TConnectForm::OkCaption() const { return m_ok->text(); }
void TConnectForm::SetOkCaption(const QString& caption) { m_ok->setText(caption); }
