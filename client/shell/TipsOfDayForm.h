#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;

// "Tips of day": one line of ftptips.dat at a time. The tip index is chosen
// once at start-up and goes on from where it stopped each time the window
// is shown again.
class TTipsOfDayForm : public QDialog {
    Q_OBJECT
public:
    explicit TTipsOfDayForm(QWidget* parent = nullptr);

    void SetTipIndex(int index) { m_index = index; }
    int TipIndex() const { return m_index; }
    bool ShowNextTime() const;
    void SetShowNextTime(bool v);
    QString TipText() const;

    // Called when the window closes, by any means (the main window writes
    // "ShowTipsOfDay").
    std::function<void(bool showNextTime)> OnSaveShowTips;

    // The index shown for `count` tips: the index itself while it is a line
    // of the file, else the first line.
    static int ShownTipIndex(int index, int count);
    // The index after "Next >>": one further, back to the first past the last.
    static int NextTipIndex(int index, int count);

    // Reads ftptips.dat anew and shows the tip at the index.
    void FormShow();
    void NextButtonClick();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowTip();

    QStringList m_tips;
    int m_index = 0;
    QLabel* m_tip;
    QCheckBox* m_showNext;
};
