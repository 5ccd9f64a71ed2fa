#pragma once

#include <QPixmap>
#include <QWidget>

// The splash window shown while the program starts: no border, centred on
// the screen whenever it is shown, sized to its one picture.
class TLoadingForm : public QWidget {
    Q_OBJECT
public:
    explicit TLoadingForm(QWidget* parent = nullptr);

    // The program's picture: its name on a gradient, drawn at any size.
    static QPixmap Picture(const QSize& size = QSize(400, 200));

    // Centres the window on the screen, shows it and paints it at once, before
    // the event loop runs.
    void ShowAndPaint();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_picture;
};
