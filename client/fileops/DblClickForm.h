#pragma once

// "Run parameters": what a double click on a local file does. Shows the
// double-click choice it is given when it opens and stores it when it is
// closed with "OK"; "Cancel" leaves it as it was.

#include <QDialog>

struct TDblClickChoice;
class QCheckBox;
class QRadioButton;
class QTabWidget;

class TDblClickForm : public QDialog {
    Q_OBJECT
public:
    explicit TDblClickForm(TDblClickChoice& choice, QWidget* parent = nullptr);

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDblClickChoice& m_choice;
    QTabWidget* m_pages = nullptr;
    QRadioButton* m_upload = nullptr;
    QRadioButton* m_execute = nullptr;
    QCheckBox* m_alwaysDo = nullptr;
};
