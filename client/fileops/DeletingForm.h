#pragma once

// "Deleting in progress": shown, not modal and on top, while a remote delete
// walks; its "Cancel" closes it, and the walk stops at its next step once it
// is no longer visible.

#include <QDialog>

class QProgressBar;

class TDeletingForm : public QDialog {
    Q_OBJECT
public:
    explicit TDeletingForm(QWidget* parent = nullptr);

    // The animation plays while the window is shown.
    bool Playing() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QProgressBar* m_animate;
};
