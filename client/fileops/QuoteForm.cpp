/*
 * Lets the user pick one entry from a list of command lines. The caller fills it with SetCommands,
 * shows it modally, and after an accepted close asks Selected for the position. The window only
 * reports the choice and removes nothing itself.
 */
#include "QuoteForm.h"

#include "CentreOnParent.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TQuoteForm::TQuoteForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("QuoteForm");
    setWindowTitle("My command");
    m_list = new QListWidget;
    m_list->setObjectName("CommandList");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("BitBtn1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("BitBtn2");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click has already selected its entry, so accepting is enough.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(320, 260);
}

void TQuoteForm::SetCommands(const QStringList& commands)
{
    m_list->clear();
    m_list->addItems(commands);
}

int TQuoteForm::Selected() const
{
    const QList<QListWidgetItem*> sel = m_list->selectedItems();
    // OK can be pressed with nothing selected, so an accepted window may still give -1. Positions
    // count from 0 in the order given to SetCommands.
    return sel.isEmpty() ? -1 : m_list->row(sel.first());
}

void TQuoteForm::showEvent(QShowEvent* e)
{
    CentreOnParent(*this);
    QDialog::showEvent(e);
}
