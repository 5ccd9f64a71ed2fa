#pragma once

// Small pieces the shell's dialogs share.

#include "FtpAddress.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// A bold heading at the top of a page.
inline QLabel* MakeHeading(const QString& text, QWidget* parent, const char* objectName = nullptr)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setTextFormat(Qt::PlainText);
    if (objectName)
        label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

// A push button that does not grab Enter when it has the focus, so Enter
// keeps going to the dialog's default button.
inline QPushButton* MakeButton(const QString& text, const char* objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoDefault(false);
    return button;
}

// Moves a "user:password@" written in an address field into the dialog's user
// and (masked) password fields, so a password is never shown or kept as part
// of a host text.
inline void MoveLoginToFields(QLineEdit* address, QLineEdit* user, QLineEdit* password)
{
    QString name;
    QString secret;
    bool hasUser = false;
    bool hasPassword = false;
    const QString rest = TFtpAddress::WithoutLogin(address->text(), name, hasUser, secret, hasPassword);
    if (!hasUser)
        return;
    address->setText(rest);
    user->setText(name);
    if (hasPassword)
        password->setText(secret);
}
