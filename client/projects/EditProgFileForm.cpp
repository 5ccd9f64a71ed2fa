#include "EditProgFileForm.h"

#include "Prompt.h"
#include "ProjectsFile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TEditProgFileForm::TEditProgFileForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("EditProgFileForm");
    setWindowTitle("Edit file");
    auto* grid = new QGridLayout(this);
    auto* l1 = new QLabel("File name");
    l1->setObjectName("Label1");
    m_fileName = new QLineEdit;
    m_fileName->setObjectName("FileName");
    l1->setBuddy(m_fileName);
    auto* l2 = new QLabel("Local file path");
    l2->setObjectName("Label2");
    m_localPath = new QLineEdit;
    m_localPath->setObjectName("LocalPathEdit");
    m_localPath->setMinimumWidth(320);
    l2->setBuddy(m_localPath);
    m_browse = new QPushButton("...");
    m_browse->setObjectName("BrowseButton");
    grid->addWidget(l1, 0, 0);
    grid->addWidget(m_fileName, 0, 1, 1, 2);
    grid->addWidget(l2, 1, 0);
    grid->addWidget(m_localPath, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK");
    ok->setObjectName("BitBtn2");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("BitBtn1");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, &TEditProgFileForm::BrowseButtonClick);
}

void TEditProgFileForm::SetNode(const QString& text, bool isFile)
{
    m_isFile = isFile;
    QString name = text, path;
    if (isFile)
        ProjectText::Split(text, name, path);
    m_fileName->setText(name);
    m_localPath->setText(path);
    m_localPath->setEnabled(isFile);
    m_browse->setEnabled(isFile);
}

QString TEditProgFileForm::NodeText() const
{
    return m_isFile ? ProjectText::FileNodeText(m_fileName->text(), m_localPath->text()) : m_fileName->text();
}

void TEditProgFileForm::BrowseButtonClick()
{
    const QString path = IPrompt::Instance().OpenFileName("Open", m_localPath->text(), QString());
    if (!path.isEmpty())
        m_localPath->setText(path);
}
