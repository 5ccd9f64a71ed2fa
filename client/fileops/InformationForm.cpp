/*
 * Builds a dialog with one read-only text page and an OK button, and centres it on its parent at
 * each showing. The text is not set here: the caller fills it through InfoMemo.
 */
#include "InformationForm.h"

#include "CentreOnParent.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TInformationForm::TInformationForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("InformationForm");
    setWindowTitle("Information");
    auto* pages = new QTabWidget;
    m_memo = new QPlainTextEdit;
    m_memo->setObjectName("InfoMemo");
    m_memo->setReadOnly(true);
    pages->addTab(m_memo, "Information");
    auto* ok = new QPushButton("OK");
    ok->setObjectName("BitBtn1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    // Installing the layout on the dialog makes the dialog the parent of the tabs and the button,
    // which were created without one.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    resize(400, 260);
}

void TInformationForm::showEvent(QShowEvent* e)
{
    CentreOnParent(*this);
    QDialog::showEvent(e);
}
