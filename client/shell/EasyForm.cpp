#include "EasyForm.h"

#include "Centre.h"
#include "DialogPieces.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

TEasyForm::TEasyForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EasyForm"));
    setWindowTitle(QStringLiteral("Easy connect"));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("ConnectPage"));

    m_url = new QLineEdit(QStringLiteral("ftp://"), page);
    m_url->setObjectName(QStringLiteral("URLEdit"));
    m_url->setMinimumWidth(280);
    m_name = new QLineEdit(QStringLiteral("anonymous"), page);
    m_name->setObjectName(QStringLiteral("NameEdit"));
    m_pass = new QLineEdit(QStringLiteral("Anonymous"), page);
    m_pass->setObjectName(QStringLiteral("PassEdit"));
    m_pass->setEchoMode(QLineEdit::Password);
    // A typed or pasted login leaves the address as soon as the caret does.
    connect(m_url, &QLineEdit::editingFinished, this, [this] { MoveLoginToFields(); });

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(MakeHeading(QStringLiteral("Just enter anonimous FTP Server address"), page));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("URL:"), m_url);
    form->addRow(QStringLiteral("User name"), m_name);
    form->addRow(QStringLiteral("Password"), m_pass);
    pageLayout->addLayout(form);
    pageLayout->addStretch(1);
    m_pages->addTab(page, QStringLiteral("Connect"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = MakeButton(QStringLiteral("Cancel"), "CancelButton", this);
    auto* help = MakeButton(QStringLiteral("Help"), "HelpButton", this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { HelpButtonClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
}

void TEasyForm::FormShow()
{
    CentreOver(*this, parentWidget());
    m_url->setFocus();
    m_url->deselect();
    m_url->end(false);
}

void TEasyForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TEasyForm::HelpButtonClick()
{
    if (OnHelp)
        OnHelp(HelpPage);
}

QString TEasyForm::Url() const { return m_url->text(); }
void TEasyForm::SetUrl(const QString& v)
{
    m_url->setText(v);
    MoveLoginToFields();
}
QString TEasyForm::UserName() const { return m_name->text(); }
void TEasyForm::SetUserName(const QString& v) { m_name->setText(v); }
QString TEasyForm::Password() const { return m_pass->text(); }
void TEasyForm::SetPassword(const QString& v) { m_pass->setText(v); }

void TEasyForm::SplitUrl(const QString& url, QString& host, QString& remoteDir)
{
    const TAddress a = ParseUrl(url);
    host = a.Host;
    remoteDir = a.RemoteDir;
}

TEasyForm::TAddress TEasyForm::ParseUrl(const QString& url)
{
    TAddress a;
    if (TFtpAddress::Parse(url, a) != TFtpAddress::arOk)
        throw std::invalid_argument("not an address this program connects to");
    return a;
}

void TEasyForm::MoveLoginToFields() { ::MoveLoginToFields(m_url, m_name, m_pass); }
