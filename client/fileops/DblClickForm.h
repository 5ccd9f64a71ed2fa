#pragma once

// "Run parameters": what a double click on a local file does. Shows the
// shared double-click values when it opens and stores them when it is closed
// with "OK"; "Cancel" leaves them as they were.

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QTabWidget;

class TDblClickForm : public QDialog {
    Q_OBJECT
public:
    explicit TDblClickForm(QWidget* parent = nullptr);

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* m_pages = nullptr;
    QRadioButton* m_upload = nullptr;
    QRadioButton* m_execute = nullptr;
    QCheckBox* m_alwaysDo = nullptr;
};
