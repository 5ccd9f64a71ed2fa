/*
 * Leads the user through three stacked pages (label and host, login, group) and offers the
 * collected values to the owner's OnFinish, which may refuse them and keep the dialog open.
 * ShowPage keeps the button texts, enabled state and focus in step with the page index. Group
 * names are read through the Groups callback and new ones go out through OnNewGroup, so the combo
 * box is normally a copy for display. Each show event returns to the first page and refreshes
 * picture and groups but leaves typed text alone; emptying the fields takes a call to Clear.
 */
#include "ConnWizardForm.h"

#include "Centre.h"
#include "DialogPieces.h"
#include "ProgramFolder.h"
#include "Prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Plain text format keeps Qt from reading anything in the string as markup, and wrapping lets long
// sentences follow the page width.
QLabel* MakeText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

TConnWizardForm::TConnWizardForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnWizardForm"));
    setWindowTitle(QStringLiteral("Connection wizard"));

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Image1"));
    // Scaling together with the ignored vertical policy lets the picture fill whatever height the
    // pages need; otherwise a tall image could dictate the dialog's height.
    m_picture->setScaledContents(true);
    m_picture->setFixedWidth(150);
    m_picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    m_picture->setFrameShape(QFrame::StyledPanel);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Pages"));

    // Page 1: label and host
    auto* page1 = new QWidget(m_pages);
    page1->setObjectName(QStringLiteral("Page1"));
    m_label = new QLineEdit(page1);
    m_label->setObjectName(QStringLiteral("LabelEdit"));
    m_server = new QLineEdit(page1);
    m_server->setObjectName(QStringLiteral("ServerNameEdit"));
    auto* p1 = new QVBoxLayout(page1);
    p1->addWidget(MakeHeading(QStringLiteral("Welcome to the connection wizard:"), page1));
    p1->addSpacing(6);
    p1->addWidget(MakeText(QStringLiteral("Enter a label that will help you identify this site at later."), page1));
    p1->addWidget(MakeText(QStringLiteral("You can use any name, such as \"My Site\"."), page1));
    p1->addWidget(m_label);
    p1->addSpacing(10);
    p1->addWidget(MakeText(QStringLiteral("Enter the host name or address of the FTP server. "
                                          "You may write it with or without \"ftp://\" in front, "
                                          "for example ftp.example.org, ftp://ftp.example.org "
                                          "or 192.0.2.10."),
                           page1));
    p1->addWidget(m_server);
    p1->addStretch(1);
    m_pages->addWidget(page1);

    // Page 2: login
    auto* page2 = new QWidget(m_pages);
    page2->setObjectName(QStringLiteral("Page2"));
    m_user = new QLineEdit(page2);
    m_user->setObjectName(QStringLiteral("UserNameEdit"));
    m_pass = new QLineEdit(page2);
    m_pass->setObjectName(QStringLiteral("PassEdit"));
    m_pass->setEchoMode(QLineEdit::Password);
    m_anonim = new QPushButton(QStringLiteral("Anonymous"), page2);
    m_anonim->setObjectName(QStringLiteral("AnonimButton"));
    m_anonim->setCheckable(true);
    // Push buttons in a dialog become the default while focused. Turning that off here, and for
    // "Show password" below, keeps Enter on "Next >>" after a toggle has been clicked.
    m_anonim->setAutoDefault(false);
    m_showPass = new QPushButton(QStringLiteral("Show password"), page2);
    m_showPass->setObjectName(QStringLiteral("ShowPassButton"));
    m_showPass->setCheckable(true);
    m_showPass->setAutoDefault(false);
    auto* p2 = new QVBoxLayout(page2);
    p2->addWidget(MakeHeading(QStringLiteral("FTP Server authentication:"), page2));
    p2->addSpacing(6);
    p2->addWidget(MakeText(QStringLiteral("Enter the user name and password that you were"), page2));
    p2->addWidget(MakeText(QStringLiteral("assigned for this FTP server"), page2));
    auto* login = new QFormLayout;
    login->addRow(QStringLiteral("User name or ID"), m_user);
    login->addRow(QStringLiteral("Password"), m_pass);
    p2->addLayout(login);
    auto* toggles = new QHBoxLayout;
    toggles->addWidget(m_anonim);
    toggles->addWidget(m_showPass);
    toggles->addStretch(1);
    p2->addLayout(toggles);
    p2->addStretch(1);
    m_pages->addWidget(page2);

    // Page 3: group
    auto* page3 = new QWidget(m_pages);
    page3->setObjectName(QStringLiteral("Page3"));
    m_groups = new QComboBox(page3);
    m_groups->setObjectName(QStringLiteral("GroupComboBox"));
    m_groups->setEditable(false);
    // The width follows the 20 character minimum set next, not the longest group name, so a long
    // name cannot widen the dialog.
    m_groups->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_groups->setMinimumContentsLength(20);
    auto* newGroup = MakeButton(QStringLiteral("New group"), "NewGroupButton", page3);
    auto* p3 = new QVBoxLayout(page3);
    p3->addWidget(MakeHeading(QStringLiteral("Select group and finish wizard:"), page3));
    p3->addSpacing(6);
    p3->addWidget(MakeText(QStringLiteral("Select group for this connection"), page3));
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(m_groups, 1);
    groupRow->addWidget(newGroup);
    p3->addLayout(groupRow);
    p3->addStretch(1);
    m_pages->addWidget(page3);

    // Buttons
    m_back = MakeButton(QStringLiteral("<< Back"), "BackBtn", this);
    m_next = new QPushButton(QStringLiteral("Next >>"), this);
    m_next->setObjectName(QStringLiteral("NextBtn"));
    m_next->setDefault(true);
    auto* cancel = MakeButton(QStringLiteral("Cancel"), "CancelBtn", this);

    connect(m_back, &QPushButton::clicked, this, [this] { BackBtnClick(); });
    connect(m_next, &QPushButton::clicked, this, [this] { NextBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(newGroup, &QPushButton::clicked, this, [this] { NewGroupClick(); });
    // toggled, unlike clicked, also fires when code calls setChecked. FormShow relies on this:
    // releasing "Show password" there is what masks the field again.
    connect(m_anonim, &QPushButton::toggled, this, [this](bool down) { AnonimToggled(down); });
    connect(m_showPass, &QPushButton::toggled, this, [this](bool down) { ShowPassToggled(down); });
    connect(m_user, &QLineEdit::textChanged, this, [this] { CredentialsChanged(); });
    connect(m_pass, &QLineEdit::textChanged, this, [this] { CredentialsChanged(); });

    auto* body = new QHBoxLayout;
    body->addWidget(m_picture);
    body->addWidget(m_pages, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addSpacing(12);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);

    setMinimumSize(580, 310);
    // Must come after the buttons and fields exist, since ShowPage touches m_next, m_back and the
    // page's first field.
    ShowPage(0);
}

// Replaces the whole list and selects its first entry, so an earlier choice is lost. An empty list
// leaves the index at -1, which Values reports as an empty group.
void TConnWizardForm::SetGroups(const QStringList& groups)
{
    m_groups->clear();
    m_groups->addItems(groups);
    if (m_groups->count() > 0)
        m_groups->setCurrentIndex(0);
}

TConnWizardValues TConnWizardForm::Values() const
{
    TConnWizardValues v;
    v.Caption = m_label->text();
    v.HostName = m_server->text();
    v.UserName = m_user->text();
    v.Password = m_pass->text();
    v.Group = m_groups->currentIndex() >= 0 ? m_groups->currentText() : QString();
    return v;
}

int TConnWizardForm::CurrentPage() const { return m_pages->currentIndex(); }

void TConnWizardForm::LoadPicture()
{
    // Read anew at every showing; any format Qt reads will do, the content
    // tells which. A missing or unreadable file leaves the area empty.
    QPixmap picture;
    if (picture.load(Platform::ReadOnlyProgramFile(QStringLiteral("l.dat"))))
        m_picture->setPixmap(picture);
    else
        m_picture->clear();
}

// Without a Groups callback the existing entries stay, including those added by hand in
// NewGroupClick, and only the selection goes back to the first. The label takes the focus last,
// once the page is set and the dialog placed.
void TConnWizardForm::FormShow()
{
    LoadPicture();
    ShowPage(0);
    if (Groups)
        SetGroups(Groups());
    else if (m_groups->count() > 0)
        m_groups->setCurrentIndex(0);
    m_finished = false;
    // A password shown in clear in an earlier run is masked again.
    m_showPass->setChecked(false);
    CentreOver(*this, parentWidget());
    m_label->setFocus();
}

void TConnWizardForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// Expects an index from 0 to 2 and does not check it; the Next and Back handlers stay within that
// range. For example, index 1 shows "Next >>" with Back enabled and focuses the user name, while
// index 2 changes the text to "Finish".
void TConnWizardForm::ShowPage(int index)
{
    m_pages->setCurrentIndex(index);
    m_next->setText(index == 2 ? QStringLiteral("Finish") : QStringLiteral("Next >>"));
    m_back->setEnabled(index > 0);
    switch (index) {
    case 0: m_label->setFocus(); break;
    case 1: m_user->setFocus(); break;
    default: m_groups->setFocus(); break;
    }
}

// From the first page, two clicks move to index 1 and then 2, and the third finishes. Pages are
// not validated on the way.
void TConnWizardForm::NextBtnClick()
{
    const int page = m_pages->currentIndex();
    if (page < 2) {
        ShowPage(page + 1);
        return;
    }
    // A false result leaves the last page open with all input intact, so the user can go back and
    // correct it. With no callback the wizard just accepts.
    if (OnFinish && !OnFinish(Values()))
        return;
    // Set before accept(), so handlers of the accepted signal already see it as true.
    m_finished = true;
    accept();
}

void TConnWizardForm::Clear()
{
    // Released before the fields are emptied, so the textChanged signals that follow find the
    // button already up. Groups and "Show password" are not touched here.
    m_anonim->setChecked(false);
    for (QLineEdit* e : {m_label, m_server, m_user, m_pass})
        e->clear();
    m_finished = false;
    ShowPage(0);
}

void TConnWizardForm::BackBtnClick()
{
    // Going back discards nothing, as every page keeps its widgets and their contents.
    const int page = m_pages->currentIndex();
    if (page > 0)
        ShowPage(page - 1);
}

void TConnWizardForm::NewGroupClick()
{
    QString name;
    // Cancelling the prompt leaves both the list and the selection as they were.
    if (!IPrompt::Instance().InputBox(QStringLiteral("New Folder"), QStringLiteral("Enter new floder name"), name))
        return;
    if (OnNewGroup)
        OnNewGroup(name);
    // The owner has been told of the new group by now, so reading the list again can include it.
    // SetGroups selects the first entry, which is why the search below has to follow.
    if (Groups)
        SetGroups(Groups());
    else if (!OnNewGroup)
        m_groups->addItem(name); // no tree to ask: keep it in the list alone
    // The new folder is made for this connection: choose it. It is the
    // last top-level folder, so take the last entry with its text.
    for (int i = m_groups->count() - 1; i >= 0; --i) {
        // With the entries "Work", "Home", "Work" and the new name "Work", the search starts at
        // index 2 and stops there, not at 0. The comparison is case-sensitive, and without a match
        // the current selection stands.
        if (m_groups->itemText(i) == name) {
            m_groups->setCurrentIndex(i);
            break;
        }
    }
}

// Pressing the button overwrites both fields; releasing it restores nothing and keeps their text.
// Without a MailAddress callback the password becomes empty.
void TConnWizardForm::AnonimToggled(bool down)
{
    if (!down)
        return;
    // Filling the fields ourselves must not release the button; the user's
    // own change to either field does.
    m_fillingAnonymous = true;
    m_user->setText(QStringLiteral("anonymous"));
    m_pass->setText(MailAddress ? MailAddress() : QString());
    // setText emits textChanged before it returns, so both calls are over by the time the flag
    // drops.
    m_fillingAnonymous = false;
}

void TConnWizardForm::CredentialsChanged()
{
    // Releasing the button calls AnonimToggled(false), which returns at once, so the text the user
    // is typing survives.
    if (!m_fillingAnonymous && m_anonim->isChecked())
        m_anonim->setChecked(false);
}

// Changes only how the password is displayed; the stored text, and so the result of Values, stays
// the same.
void TConnWizardForm::ShowPassToggled(bool down)
{
    m_pass->setEchoMode(down ? QLineEdit::Normal : QLineEdit::Password);
}
