#pragma once

// Small pieces the shell's dialogs share.

#include <QFont>
#include <QLabel>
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
