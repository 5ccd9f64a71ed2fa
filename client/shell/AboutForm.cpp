/*
 * Builds a fixed-size box with a picture, the product name, the version and three buttons, and
 * centres it over its parent whenever a show event arrives. "Home Page" and "E-Mail" do no work
 * here: their clicks go through small handlers to callbacks the owner assigns after construction.
 * OK simply accepts the dialog.
 */
#include "AboutForm.h"

#include "Centre.h"
#include "DialogPieces.h"
#include "LoadingForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
#ifdef ROVEVU_VERSION
// The macro must expand to a quoted string, because it initialises a char pointer directly.
const char* const ProgramVersion = ROVEVU_VERSION;
#else
const char* const ProgramVersion = "0.1";
#endif
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Zar AVA Ruvude ZO"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setPixmap(TLoadingForm::Picture(QSize(240, 120)));

    QLabel* name = MakeHeading(QStringLiteral("Zar AVA Ruvude ZO"), this, "ProductName");
    // font() gives read-only access, so a copy is enlarged and set back; a 10 point heading comes
    // out at 15.
    QFont f = name->font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    name->setFont(f);
    auto* version = new QLabel(VersionText(), this);
    version->setObjectName(QStringLiteral("Version"));
    auto* about = new QLabel(QStringLiteral("A two-pane FTP client for the desktop."), this);
    about->setObjectName(QStringLiteral("Comments"));
    about->setWordWrap(true);

    auto* home = MakeButton(QStringLiteral("Home Page"), "HomePageButton", this);
    auto* mail = MakeButton(QStringLiteral("E-Mail"), "MailButton", this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    connect(home, &QPushButton::clicked, this, [this] { HomePageButtonClick(); });
    connect(mail, &QPushButton::clicked, this, [this] { MailButtonClick(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    text->addSpacing(8);
    text->addWidget(about);
    text->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(picture, 0, Qt::AlignTop);
    body->addSpacing(12);
    body->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(home);
    buttons->addWidget(mail);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TAboutForm::VersionText()
{
    // The application's own version wins; ProgramVersion is used when that is empty. An
    // application version of "2.3" gives "Version 2.3".
    QString v = QCoreApplication::applicationVersion();
    if (v.isEmpty())
        v = QString::fromLatin1(ProgramVersion);
    return QStringLiteral("Version ") + v;
}

void TAboutForm::FormShow()
{
    CentreOver(*this, parentWidget());
}

void TAboutForm::showEvent(QShowEvent* e)
{
    // The base class runs first, then the centring, which needs the size the dialog has when
    // shown.
    QDialog::showEvent(e);
    FormShow();
}

void TAboutForm::HomePageButtonClick()
{
    // An unassigned callback makes the click do nothing; either way the dialog stays open.
    if (OnHomePage)
        OnHomePage();
}

void TAboutForm::MailButtonClick()
{
    if (OnMail)
        OnMail();
}
