/*
 * Builds a dialog that asks for the compression quality and two options of a JPEG picture, and
 * hands the choices back through getters. It saves nothing itself: the caller runs the dialog and
 * reads the values from the widgets, which live as long as the dialog does.
 */
#include "SaveJPEGForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

TSaveJPEGForm::TSaveJPEGForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("SaveJPEGForm");
    setWindowTitle("JPEG option");

    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Compression quality", this);
    auto* bl = new QHBoxLayout(box);
    m_quality = new QSlider(Qt::Horizontal, box);
    m_quality->setObjectName("CompressQual");
    m_quality->setRange(0, 100);
    // Set before the signal below is connected, so the label gets its own starting text; a new
    // default has to be changed in both places.
    m_quality->setValue(50);
    m_quality->setTickPosition(QSlider::TicksBelow);
    m_quality->setTickInterval(10);
    m_quality->setMinimumWidth(200);
    m_qualityLabel = new QLabel("50", box);
    m_qualityLabel->setObjectName("CompQualLabel");
    m_qualityLabel->setMinimumWidth(30);
    bl->addWidget(m_quality, 1);
    bl->addWidget(m_qualityLabel);
    layout->addWidget(box);
    // Keeps the number beside the slider in step, whether the value is changed by mouse, keyboard
    // or code.
    connect(m_quality, &QSlider::valueChanged, this, [this](int v) { m_qualityLabel->setText(QString::number(v)); });

    m_grayscale = new QCheckBox("Grayscale", this);
    m_grayscale->setObjectName("Grayscale");
    m_smoothing = new QCheckBox("Smoothing", this);
    m_smoothing->setObjectName("Smoothing");
    layout->addWidget(m_grayscale);
    layout->addWidget(m_smoothing);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The slider's range keeps this within 0 to 100.
int TSaveJPEGForm::Quality() const { return m_quality->value(); }
bool TSaveJPEGForm::Grayscale() const { return m_grayscale->isChecked(); }
bool TSaveJPEGForm::Smoothing() const { return m_smoothing->isChecked(); }
