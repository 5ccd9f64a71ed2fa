#pragma once

// "Information": what the server says about its system.

#include <QDialog>

class QPlainTextEdit;

class TInformationForm : public QDialog {
    Q_OBJECT
public:
    explicit TInformationForm(QWidget* parent = nullptr);
    QPlainTextEdit* InfoMemo() const { return m_memo; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QPlainTextEdit* m_memo;
};
