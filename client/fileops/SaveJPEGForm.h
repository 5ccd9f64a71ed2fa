#pragma once

// "JPEG option": the quality (0 to 100, 50 at first), grey scale and
// smoothing of a picture saved as JPEG.

#include <QDialog>

class QCheckBox;
class QLabel;
class QSlider;

class TSaveJPEGForm : public QDialog {
    Q_OBJECT
public:
    explicit TSaveJPEGForm(QWidget* parent = nullptr);

    int Quality() const;
    bool Grayscale() const;
    bool Smoothing() const;

private:
    QSlider* m_quality = nullptr;
    QLabel* m_qualityLabel = nullptr;
    QCheckBox* m_grayscale = nullptr;
    QCheckBox* m_smoothing = nullptr;
};
