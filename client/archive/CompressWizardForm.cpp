/*
 * Fills the first two pages of the shared wizard for packing: archive name and password on page 1,
 * the place to keep the archive on page 2. The base class builds the rest and calls RunStep when
 * page 2 is left forward; RunStep hands the work to OnPack, whose result decides where the wizard
 * goes next. The fields are not checked here, so OnPack has to cope with an empty name or folder.
 */
#include "CompressWizardForm.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TCompressWizardForm::TCompressWizardForm(QWidget* parent)
    : TArchiveWizard(QStringLiteral("CompressWizardForm"), QStringLiteral("Compression wizard"),
                     QStringLiteral("Compressing..."), QStringLiteral("Compressing file"),
                     QStringLiteral("Archivation complete:"), QStringLiteral("Press finish for upload files."), parent)
{
    // Page 1: name and password
    QVBoxLayout* l1 = PageLayout(0);
    QWidget* p1 = l1->parentWidget();
    m_name = new QLineEdit(QStringLiteral("archive.zip"), p1);
    m_name->setObjectName(QStringLiteral("ArchiveNameEdit"));
    m_pass = new QLineEdit(p1);
    m_pass->setObjectName(QStringLiteral("PassEdit"));
    m_pass->setEchoMode(QLineEdit::Password);
    l1->addWidget(Heading(QStringLiteral("Archive parameters"), p1));
    l1->addSpacing(8);
    auto* form1 = new QFormLayout;
    form1->addRow(QStringLiteral("Archive name"), m_name);
    form1->addRow(QStringLiteral("Password"), m_pass);
    l1->addLayout(form1);
    auto* aes = new QLabel(QStringLiteral("With a password the files are encrypted with AES-256, which some older "
                                          "unzip tools cannot open."),
                           p1);
    aes->setObjectName(QStringLiteral("PasswordNote"));
    aes->setWordWrap(true);
    l1->addWidget(aes);
    l1->addStretch(1);

    // Page 2: where the archive is kept
    QVBoxLayout* l2 = PageLayout(1);
    l2->addWidget(Heading(QStringLiteral("ZIP file parameters"), l2->parentWidget()));
    l2->addSpacing(8);
    AddSaveArchiveRows(l2, QStringLiteral("Archive location"), "SelectTransferSoundBtn");
    l2->addStretch(1);
}

void TCompressWizardForm::SelectTransferSoundBtnClick() { ChooseFolder(ZIPDirectoryEdit()); }

// An unset OnPack counts as a failed job, since calling an empty std::function would throw.
bool TCompressWizardForm::RunStep() { return OnPack ? OnPack() : false; }

void TCompressWizardForm::BackButtonClick()
{
    // Index 3, the last page, skips the progress page and returns to the fields of index 1; on
    // indexes 0 and 2 Back does nothing.
    switch (CurrentPage()) {
    case 3:
        ShowPage(1);
        break;
    case 1:
        ShowPage(0);
        break;
    default:
        break;
    }
}
