/*
 * Builds a one-page dialog that edits a double-click choice held by reference. Showing the window
 * copies the choice into the radio buttons and the check box, and accept copies them back before
 * closing. Cancel goes to reject, which writes nothing. The choice must outlive the dialog, as
 * both showEvent and accept use it.
 */
#include "DblClickForm.h"

#include "DblClickChoice.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TDblClickForm::TDblClickForm(TDblClickChoice& choice, QWidget* parent)
    : QDialog(parent)
    , m_choice(choice)
{
    setObjectName(QStringLiteral("DblClickForm"));
    setWindowTitle(QStringLiteral("Run parameters"));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("DoubleClickPage"));
    auto* pl = new QVBoxLayout(page);
    auto* what = new QLabel(QStringLiteral("What you want?"), page);
    what->setObjectName(QStringLiteral("WhatLabel"));
    m_upload = new QRadioButton(QStringLiteral("Upload selected"), page);
    m_upload->setObjectName(QStringLiteral("UploadRadioButton"));
    m_upload->setChecked(true);
    m_execute = new QRadioButton(QStringLiteral("Run selected program"), page);
    m_execute->setObjectName(QStringLiteral("ExecuteRadioButton"));
    m_alwaysDo = new QCheckBox(QStringLiteral("Always do selected"), page);
    m_alwaysDo->setObjectName(QStringLiteral("AlwaysDo"));
    pl->addWidget(what);
    pl->addWidget(m_upload);
    pl->addWidget(m_execute);
    pl->addSpacing(6);
    pl->addWidget(m_alwaysDo);
    pl->addStretch(1);
    m_pages->addTab(page, QStringLiteral("Double click"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TDblClickForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TDblClickForm::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
}

void TDblClickForm::showEvent(QShowEvent* event)
{
    const TDblClickChoice& choice = m_choice;
    m_alwaysDo->setChecked(choice.AlwaysDo);
    // Running is preselected when Run is set alone; with both flags set, or neither, the form
    // shows upload. The radio buttons share a parent, so checking one unchecks the other, and a
    // choice stored by accept has exactly one of the two flags set.
    if (choice.Run && !choice.Upload)
        m_execute->setChecked(true);
    else
        m_upload->setChecked(true);
    m_pages->setCurrentIndex(0);
    adjustSize();
    if (const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect outer = main->frameGeometry();
        // Read after adjustSize, so the centring uses the final size. A main window at left 100
        // and 800 wide with a dialog 300 wide gives 100 + 500 / 2 = 350.
        const QSize own = frameGeometry().size();
        move(outer.left() + (outer.width() - own.width()) / 2, outer.top() + (outer.height() - own.height()) / 2);
    }
    QDialog::showEvent(event);
}

void TDblClickForm::accept()
{
    TDblClickChoice& choice = m_choice;
    // Stored before the base class closes the dialog and emits accepted, so slots on that signal
    // already find the new choice.
    choice.AlwaysDo = m_alwaysDo->isChecked();
    choice.Upload = m_upload->isChecked();
    choice.Run = m_execute->isChecked();
    QDialog::accept();
}
