/*
 * Builds a small non-modal wait window whose busy bar runs while the window is shown. The bar's
 * range is the sole record of that state: showEvent sets 0..0, hideEvent puts back 0..1, and
 * Playing reads the maximum.
 */
#include "DeletingForm.h"

#include "CentreOnParent.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TDeletingForm::TDeletingForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("DeletingForm");
    setWindowTitle("Deleting in progress");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);
    auto* label = new QLabel("Please wait");
    label->setObjectName("Label1");
    label->setAlignment(Qt::AlignCenter);
    // A busy bar moves on its own while it is shown; its range is set to 0..0
    // only then, so a hidden window costs no animation timer.
    m_animate = new QProgressBar;
    m_animate->setObjectName("Animate1");
    m_animate->setTextVisible(false);
    m_animate->setRange(0, 1);
    m_animate->setValue(0);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("Button1");
    // Cancel does nothing but close the window and sets no flag, so a running job has to notice
    // the lost visibility.
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_animate);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    setMinimumWidth(280);
}

bool TDeletingForm::Playing() const { return m_animate->maximum() == 0; }

void TDeletingForm::showEvent(QShowEvent* e)
{
    m_animate->setRange(0, 0);
    // Sized before centring, so the position is worked out for the final size.
    adjustSize();
    CentreOnParent(*this);
    QDialog::showEvent(e);
}

void TDeletingForm::hideEvent(QHideEvent* e)
{
    m_animate->setRange(0, 1);
    m_animate->setValue(0);
    QDialog::hideEvent(e);
}
