#pragma once

// "Send command": a command and its parameters to send to the server as one
// line. The fields keep their texts between uses.

#include <QDialog>

class QLineEdit;

class TSendCommandForm : public QDialog {
    Q_OBJECT
public:
    explicit TSendCommandForm(QWidget* parent = nullptr);
    // The line sent: command, one blank, parameters (the blank also with none).
    QString CommandLine() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* m_command;
    QLineEdit* m_params;
};
