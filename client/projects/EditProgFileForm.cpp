/*
 * Lets the user edit a node's name and, for a file, its local path. SetNode loads the fields and
 * the rule about empty names before the dialog is shown, BrowseButtonClick can fill in the path,
 * and accept checks both fields before the dialog may close.
 */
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
    // accept is virtual, so this connection runs the override below with its checks, although it
    // names QDialog::accept.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, &TEditProgFileForm::BrowseButtonClick);
}

void TEditProgFileForm::SetNode(bool isFile, const QString& name, const QString& path, bool mayBeEmpty)
{
    m_isFile = isFile;
    m_mayBeEmpty = mayBeEmpty;
    m_fileName->setText(name);
    // A folder node has no path: the field is emptied and disabled along with the browse button,
    // so nothing stays from a file node edited before.
    m_localPath->setText(isFile ? path : QString());
    m_localPath->setEnabled(isFile);
    m_browse->setEnabled(isFile);
}

void TEditProgFileForm::accept()
{
    // An empty `why` means there is no objection. The path is looked at only once the name has
    // passed, so the user gets one reason at a time, and returning early keeps the dialog open
    // with the input intact.
    QString why = ProjectText::Refusal(m_fileName->text(), m_mayBeEmpty);
    if (why.isEmpty() && (m_localPath->text().contains('\r') || m_localPath->text().contains('\n')))
        why = QStringLiteral("A local path may not hold a line break");
    if (!why.isEmpty()) {
        IPrompt::Instance().MessageBox(why, "Error!", mbOk, miInformation);
        m_fileName->setFocus();
        return;
    }
    QDialog::accept();
}

void TEditProgFileForm::BrowseButtonClick()
{
    const QString path = IPrompt::Instance().OpenFileName("Open", m_localPath->text(), QString());
    // An empty result leaves the path in the field as it was.
    if (!path.isEmpty())
        m_localPath->setText(path);
}
