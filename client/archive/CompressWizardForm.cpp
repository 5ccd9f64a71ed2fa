#include "CompressWizardForm.h"

#include <QCheckBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    l1->addStretch(1);

    // Page 2: where the archive is kept
    QVBoxLayout* l2 = PageLayout(1);
    QWidget* p2 = l2->parentWidget();
    m_save = new QCheckBox(QStringLiteral("Save archive on local drive"), p2);
    m_save->setObjectName(QStringLiteral("SaveArchiv"));
    m_dir = new QLineEdit(p2);
    m_dir->setObjectName(QStringLiteral("ZIPDirectoryEdit"));
    m_dir->setEnabled(false);
    auto* browse = new QPushButton(QStringLiteral("..."), p2);
    browse->setObjectName(QStringLiteral("SelectTransferSoundBtn"));
    browse->setAutoDefault(false);
    browse->setEnabled(false);
    browse->setFixedWidth(32);
    l2->addWidget(Heading(QStringLiteral("ZIP file parameters"), p2));
    l2->addSpacing(8);
    l2->addWidget(m_save);
    l2->addWidget(new QLabel(QStringLiteral("Archive location"), p2));
    auto* row = new QHBoxLayout;
    row->addWidget(m_dir, 1);
    row->addWidget(browse);
    l2->addLayout(row);
    l2->addStretch(1);

    connect(m_save, &QCheckBox::toggled, this, [this, browse](bool on) {
        m_dir->setEnabled(on);
        browse->setEnabled(on);
    });
    connect(browse, &QPushButton::clicked, this, [this] { SelectTransferSoundBtnClick(); });
}

void TCompressWizardForm::SelectTransferSoundBtnClick() { ChooseFolder(m_dir); }

bool TCompressWizardForm::RunStep() { return OnPack ? OnPack() : false; }

void TCompressWizardForm::BackButtonClick()
{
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
