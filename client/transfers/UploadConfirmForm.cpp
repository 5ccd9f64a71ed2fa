/*
 * Builds the confirm dialog and answers filter questions from its widgets. Toggling the checkbox
 * or showing the dialog runs UpdateField, which keeps the extension field's look in step with the
 * box. Passes reads the live widgets, so the choice made in one showing stays in force after the
 * dialog closes, until the next showing clears the box.
 */
#include "UploadConfirmForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

TUploadConfirmForm::TUploadConfirmForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("UploadConfirmForm");
    setWindowTitle("Upload confirm");
    m_label1 = new QLabel("Do you really want to upload the selected files/dirictories");
    m_label1->setObjectName("Label1");
    m_label2 = new QLabel;
    m_label2->setObjectName("Label2");
    m_label2->setAlignment(Qt::AlignCenter);
    m_uploadOnly = new QCheckBox("Upload only next file types (for example: .htm)");
    m_uploadOnly->setObjectName("cbUploadOnly");
    m_fileTypes = new QLineEdit(".htm");
    m_fileTypes->setObjectName("edFileTypes");
    auto* ok = new QPushButton("OK");
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("CancelButton");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_uploadOnly, &QCheckBox::toggled, this, [this] { UpdateField(); });
    // Whichever button closes it, the next showing starts from these texts.
    connect(this, &QDialog::finished, this, [this] {
        m_label1->setText("Do you really want to uload the selected files/dirictories");
        m_uploadOnly->setText("Upload only next file types (for example: .htm)");
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_label2);
    layout->addWidget(m_uploadOnly);
    layout->addWidget(m_fileTypes);
    layout->addLayout(buttons);
    // The box starts unchecked, so no toggled signal has fired yet; this call greys the field.
    UpdateField();
}

void TUploadConfirmForm::UpdateField()
{
    const bool on = m_uploadOnly->isChecked();
    m_fileTypes->setEnabled(on);
    QPalette p = m_fileTypes->palette();
    p.setColor(QPalette::Base, on ? Qt::white : QColor(0xc0, 0xc0, 0xc0));
    m_fileTypes->setPalette(p);
}

void TUploadConfirmForm::showEvent(QShowEvent* e)
{
    // Cleared on showing rather than on closing, since Passes still needs the box after the user
    // has answered.
    m_uploadOnly->setChecked(false);
    UpdateField();
    if (QWidget* p = parentWidget()) {
        // Centres on the parent's top-level window: left 100, width 800 and a dialog 400 wide give
        // x = 300.
        const QRect r = p->window()->geometry();
        move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
    }
    QDialog::showEvent(e);
}

bool TUploadConfirmForm::ExtensionMatches(const QString& fileName, const QString& ext)
{
    // The dot belongs to the extension: "a.tar.gz" gives ".gz", so a field holding "gz" would not
    // match. A name without a dot gives an empty extension, which matches only an empty field.
    const int dot = fileName.lastIndexOf('.');
    const QString own = dot < 0 ? QString() : fileName.mid(dot);
    return own.toUpper() == ext.toUpper();
}

bool TUploadConfirmForm::Passes(const QString& fileName) const
{
    return !m_uploadOnly->isChecked() || ExtensionMatches(fileName, m_fileTypes->text());
}

QString TUploadConfirmForm::CountsText(qint64 files, qint64 totalBytes)
{
    QString s = "(" + QString::number(files) + " files ";
    // Exactly 1024 still prints as bytes; 1536 prints as "1.50kb".
    if (totalBytes > 1024)
        s += QString::number(double(totalBytes) / 1024.0, 'f', 2) + "kb)";
    else
        s += QString::number(totalBytes) + "bytes)";
    return s;
}
