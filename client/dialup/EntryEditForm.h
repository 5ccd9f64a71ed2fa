#pragma once

// The program's own editor of a dial-up entry, used when the desktop has no
// connection editor: name, user name, password (masked; left empty it keeps
// the stored one) and, for PPPoE, the service name.

#include "Dialup.h"

#include <QDialog>

class QLineEdit;

class TEntryEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TEntryEditForm(QWidget* parent = nullptr);

    // Fills the fields; a new entry has an empty name.
    void SetEntry(const TDialEntry& entry);
    TDialEntry Entry() const;

    void accept() override;

private:
    QLineEdit* m_name;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_service;
    QString m_kind;
};
