#include "EasyForm.h"

#include "Centre.h"
#include "DialogPieces.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QUrl>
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
void TEasyForm::SetUrl(const QString& v) { m_url->setText(v); }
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
    QString rest = url.trimmed();
    const qsizetype scheme = rest.indexOf(QLatin1String("//"));
    if (scheme >= 0)
        rest = rest.mid(scheme + 2);

    QString authority;
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        authority = rest;
        rest.clear();
    } else {
        authority = rest.left(slash);
        rest = rest.mid(slash + 1);
    }

    // user:password@ - the last "@" ends it, as a password may hold one typed bare.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        authority = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        a.HasUser = true;
        a.User = QUrl::fromPercentEncoding(userInfo.left(colon < 0 ? userInfo.size() : colon).toUtf8());
        if (colon >= 0) {
            a.HasPassword = true;
            a.Password = QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8());
        }
    }

    // host:port, or [IPv6]:port.
    QString port;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close > 0) {
            a.Host = authority.mid(1, close - 1);
            const QString after = authority.mid(close + 1);
            if (after.startsWith(QLatin1Char(':')))
                port = after.mid(1);
        } else {
            a.Host = authority;
        }
    } else if (authority.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = authority.indexOf(QLatin1Char(':'));
        a.Host = authority.left(colon);
        port = authority.mid(colon + 1);
    } else {
        a.Host = authority; // a bare IPv6 address has several colons and no port
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const int n = port.toInt(&ok);
        if (!ok || n < 1 || n > 65535 || !port.front().isDigit())
            throw std::invalid_argument("bad port");
        a.Port = QString::number(n);
    }

    qsizetype next;
    while ((next = rest.indexOf(QLatin1Char('/'))) >= 0) {
        a.RemoteDir += rest.left(next + 1);
        rest = rest.mid(next + 1);
    }
    if (!rest.isEmpty() && !rest.contains(QLatin1Char('.')))
        a.RemoteDir += rest;
    a.RemoteDir = QUrl::fromPercentEncoding(a.RemoteDir.toUtf8());
    return a;
}
