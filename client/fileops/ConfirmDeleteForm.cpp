/*
 * Asks whether to delete the selected remote items and holds an optional filter by extension. The
 * caller puts the text from Question into the label, shows the dialog and, after Yes, asks Passes
 * about each file name. The check box drives both the look of the extension field and the result
 * of Passes, and each showing switches it off again.
 */
#include "ConfirmDeleteForm.h"

#include "CentreOnParent.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString QuestionText = QStringLiteral("Do you really want to delete the selected file or directory");
}

TConfirmDeleteForm::TConfirmDeleteForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ConfirmDeleteForm");
    setWindowTitle("Confirm File/Folder Delete");
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    m_staticText = new QLabel(QuestionText);
    m_staticText->setObjectName("StaticText");
    m_staticText->setWordWrap(true);
    m_staticText->setMinimumWidth(360);
    m_uploadOnly = new QCheckBox("Delete only next file types (for example: .htm)");
    m_uploadOnly->setObjectName("cbUploadOnly");
    m_fileTypes = new QLineEdit(".htm");
    m_fileTypes->setObjectName("edFileTypes");
    auto* yes = new QPushButton("Yes");
    yes->setObjectName("Button1");
    yes->setDefault(true);
    auto* no = new QPushButton("No");
    no->setObjectName("Button2");
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_uploadOnly, &QCheckBox::toggled, this, [this] { cbUploadOnlyClick(); });

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(m_staticText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addWidget(m_uploadOnly);
    layout->addWidget(m_fileTypes);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // Brings the extension field in line with the unchecked box from the start, as no toggle has
    // happened yet.
    cbUploadOnlyClick();
}

// One name is appended to the question as it is; any other number is given as a count, so three
// names end in "(3 files)" and an empty list in "(0 files)".
QString TConfirmDeleteForm::Question(const QStringList& selectedNames)
{
    if (selectedNames.size() == 1)
        return QuestionText + " " + selectedNames.first();
    return QuestionText + " (" + QString::number(selectedNames.size()) + " files)";
}

void TConfirmDeleteForm::cbUploadOnlyClick()
{
    const bool on = m_uploadOnly->isChecked();
    m_fileTypes->setEnabled(on);
    QPalette p = m_fileTypes->palette();
    // The disabled field takes the dialog's button colour, so it blends into the background and
    // reads as unavailable.
    p.setColor(QPalette::Base, on ? QColor(Qt::white) : palette().color(QPalette::Button));
    m_fileTypes->setPalette(p);
}

void TConfirmDeleteForm::showEvent(QShowEvent* e)
{
    m_uploadOnly->setChecked(false);
    // setChecked emits toggled only when the state changes, so the field is updated directly for a
    // box that was already off.
    cbUploadOnlyClick();
    // The question's length varies, so the size is settled before CentreOnParent computes the
    // position from it.
    adjustSize();
    CentreOnParent(*this);
    QDialog::showEvent(e);
}

// Only the last dot counts: "a.tar.gz" has the extension ".gz". "INDEX.HTM" matches ".htm", but
// "index.html" does not, and neither does a field holding "htm" without the dot. A name without a
// dot matches only an empty field.
bool TConfirmDeleteForm::ExtensionMatches(const QString& fileName, const QString& ext)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    const QString own = dot < 0 ? QString() : fileName.mid(dot);
    return own.toUpper() == ext.toUpper();
}

bool TConfirmDeleteForm::Passes(const QString& fileName) const
{
    return !m_uploadOnly->isChecked() || ExtensionMatches(fileName, m_fileTypes->text());
}
