/*
 * Fills the first two pages of the shared wizard for unpacking: the target folder on page 1, the
 * place to keep the archive and its password on page 2. Leaving page 2 forward makes the base
 * class call RunStep, which hands the work to OnDecompress and returns its result.
 */
#include "DecompressWizardForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDecompressWizardForm::TDecompressWizardForm(QWidget* parent)
    : TArchiveWizard(QStringLiteral("DecompressWizardForm"), QStringLiteral("Decompression wizard"),
                     QStringLiteral("Decompress. Please wait ..."), QStringLiteral("Decompressing file"),
                     QStringLiteral("Complete"), QStringLiteral("Press finish."), parent)
{
    // Page 1: the folder to unpack into
    QVBoxLayout* l1 = PageLayout(0);
    QWidget* p1 = l1->parentWidget();
    m_target = new QLineEdit(p1);
    m_target->setObjectName(QStringLiteral("DirectoryEdit1"));
    // A placeholder is not the field's text: left alone, the field reads as empty, and the code
    // behind OnDecompress has to put in the current folder itself.
    m_target->setPlaceholderText(QStringLiteral("the current local folder"));
    auto* chooseTarget = Browse("SelectDirectoryBtn", p1);
    l1->addWidget(Heading(QStringLiteral("Decompress archive to:"), p1));
    l1->addSpacing(8);
    l1->addWidget(new QLabel(QStringLiteral("Path"), p1));
    auto* row1 = new QHBoxLayout;
    row1->addWidget(m_target, 1);
    row1->addWidget(chooseTarget);
    l1->addLayout(row1);
    l1->addStretch(1);

    // Page 2: the downloaded archive and its password
    QVBoxLayout* l2 = PageLayout(1);
    QWidget* p2 = l2->parentWidget();
    l2->addWidget(Heading(QStringLiteral("ZIP file parameters:"), p2));
    l2->addSpacing(8);
    // The base class sets up the "..." button of these rows, so the connect below is for the
    // target folder's button.
    AddSaveArchiveRows(l2, QStringLiteral("Save to"), "BitBtn2");
    m_pass = new QLineEdit(p2);
    m_pass->setObjectName(QStringLiteral("PassEdit"));
    m_pass->setEchoMode(QLineEdit::Password);
    l2->addSpacing(8);
    l2->addWidget(new QLabel(QStringLiteral("Password"), p2));
    l2->addWidget(m_pass);
    l2->addStretch(1);

    connect(chooseTarget, &QPushButton::clicked, this, [this] { SelectDirectoryBtnClick(); });
}

void TDecompressWizardForm::SelectDirectoryBtnClick() { ChooseFolder(m_target); }
void TDecompressWizardForm::BitBtn2Click() { ChooseFolder(ZIPDirectoryEdit()); }

// Without a handler the job counts as failed instead of throwing.
bool TDecompressWizardForm::RunStep() { return OnDecompress ? OnDecompress() : false; }

void TDecompressWizardForm::BackButtonClick()
{
    // The progress page (2) and the last page (3) both lead back to index 1.
    const int page = CurrentPage();
    if (page >= 2)
        ShowPage(1);
    else if (page == 1)
        ShowPage(0);
}
