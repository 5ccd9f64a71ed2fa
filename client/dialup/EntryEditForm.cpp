/*
 * Edits one dial entry in a dialog: SetEntry fills the fields, accept checks the name before
 * closing, and Entry builds a new entry from the fields. The kind has no field of its own and
 * travels through m_kind.
 */
#include "EntryEditForm.h"

#include "Prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEntryEditForm::TEntryEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("EntryEditForm");
    setWindowTitle("Internet connection");
    auto* form = new QFormLayout;
    auto line = [this, form](const char* name, const QString& label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMinimumWidth(220);
        form->addRow(label, e);
        return e;
    };
    m_name = line("EntryNameEdit", "&Name");
    m_user = line("EntryUserEdit", "&Username");
    m_password = line("EntryPasswordEdit", "&Password");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet("lineedit-password-character: 64");
    m_service = line("EntryServiceEdit", "&Service");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OkButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &TEntryEditForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TEntryEditForm::reject);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(buttons);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    v->setSizeConstraint(QLayout::SetFixedSize);
    // Puts the fields in a defined state, with a kind set, even if the caller never calls
    // SetEntry.
    SetEntry(TDialEntry());
}

void TEntryEditForm::SetEntry(const TDialEntry& entry)
{
    m_kind = entry.Kind.isEmpty() ? "pppoe" : entry.Kind;
    m_name->setText(entry.Name);
    m_user->setText(entry.UserName);
    // A stored password is never put back into the field.
    m_password->clear();
    // The placeholder tells the user that a password exists, though the field is empty.
    m_password->setPlaceholderText(entry.PasswordStored ? "(unchanged)" : QString());
    m_service->setText(entry.Service);
    m_service->setEnabled(m_kind == "pppoe");
    m_name->setFocus();
}

TDialEntry TEntryEditForm::Entry() const
{
    TDialEntry e;
    e.Name = m_name->text();
    e.Kind = m_kind;
    e.UserName = m_user->text();
    // Empty when nothing was typed, which a caller has to tell apart from a new password;
    // PasswordStored is not carried over.
    e.Password = m_password->text();
    // The field may still show the text of another kind's entry, but for kinds other than "pppoe"
    // it is not returned.
    e.Service = m_kind == "pppoe" ? m_service->text() : QString();
    return e;
}

void TEntryEditForm::accept()
{
    if (!IDialup::ValidEntryName(m_name->text())) {
        IPrompt::Instance().MessageBox("Enter a name without line breaks or \"/\".", "Error!", mbOk, miInformation);
        m_name->setFocus();
        // Returning without QDialog::accept keeps the dialog open with its input intact.
        return;
    }
    QDialog::accept();
}
