#pragma once

// Reading and filling a window's named fields, found by objectName.

#include <QAbstractButton>
#include <QLineEdit>
#include <QObject>
#include <QString>

template <typename W>
W* Field(QObject* root, const char* name)
{
    return root ? root->findChild<W*>(QString::fromLatin1(name)) : nullptr;
}

inline QString FieldText(QObject* root, const char* name)
{
    auto* e = Field<QLineEdit>(root, name);
    return e ? e->text() : QString();
}

inline void SetFieldText(QObject* root, const char* name, const QString& v)
{
    if (auto* e = Field<QLineEdit>(root, name))
        e->setText(v);
}

inline bool FieldChecked(QObject* root, const char* name)
{
    auto* b = Field<QAbstractButton>(root, name);
    return b && b->isChecked();
}

inline void SetFieldChecked(QObject* root, const char* name, bool v)
{
    if (auto* b = Field<QAbstractButton>(root, name))
        b->setChecked(v);
}
