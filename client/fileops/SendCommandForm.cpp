/*
 * Builds a dialog with a command field and a parameter field and joins the two into one line.
 * Sending is left to the caller, which reads CommandLine after the dialog was accepted.
 */
#include "SendCommandForm.h"

#include "CentreOnParent.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TSendCommandForm::TSendCommandForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SendCommandForm");
    setWindowTitle("Send command");
    auto* pages = new QTabWidget;
    auto* page = new QWidget;
    auto* pl = new QVBoxLayout(page);
    auto* heading = new QLabel("Type command to send to server");
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    pl->addWidget(heading);
    auto* form = new QFormLayout;
    m_command = new QLineEdit;
    m_command->setObjectName("CommandEdit");
    m_params = new QLineEdit;
    m_params->setObjectName("ParamEdit");
    form->addRow("Command", m_command);
    form->addRow("Parameters", m_params);
    pl->addLayout(form);
    pl->addStretch();
    pages->addTab(page, "Command");

    auto* send = new QPushButton("Send");
    send->setObjectName("BitBtn1");
    // Enter in either field presses this button, so a command can be typed and sent without the
    // mouse.
    send->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("BitBtn2");
    connect(send, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

// The texts are joined as typed, without trimming: "SITE" and "CHMOD 644 a.txt" give "SITE CHMOD
// 644 a.txt".
QString TSendCommandForm::CommandLine() const { return m_command->text() + " " + m_params->text(); }

void TSendCommandForm::showEvent(QShowEvent* e)
{
    // The size is settled before centring, since the centred position depends on it. This runs at
    // every showing, so a reused dialog also starts with the cursor in the command field.
    adjustSize();
    CentreOnParent(*this);
    m_command->setFocus();
    QDialog::showEvent(e);
}
