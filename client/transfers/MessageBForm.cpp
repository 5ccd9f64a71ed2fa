/*
 * Asks what to do with a file that is already there and keeps the answer for the caller. One table
 * supplies the captions, object names and answers, and the constructor builds the buttons from it.
 * A click stores its answer before the dialog finishes; the finished handler then turns a closing
 * without a click into oaCancel.
 */
#include "MessageBForm.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
struct TButtonDef {
    TOverwriteAnswer Answer;
    const char* Name;
    const char* Caption;
};
// The order is the layout: four buttons to a row, from left to right.
constexpr TButtonDef Buttons[] = {
    {oaOverwrite, "OverwriteButton", "Overwrite"},  {oaAppend, "AppendButton", "Append"},
    {oaOverwriteAll, "OverwriteAllButton", "Overwrite all"}, {oaAppendAll, "AppendAllButton", "Append all"},
    {oaSkip, "SkipButton", "Skip"},                 {oaSkipAll, "SkipAllButton", "Skip All"},
    {oaRename, "RenameButton", "Rename"},           {oaCancel, "CancelButton", "Cancel"},
};
} // namespace

QString TMessageBForm::ButtonName(TOverwriteAnswer a)
{
    for (const TButtonDef& b : Buttons)
        if (b.Answer == a)
            return QString::fromLatin1(b.Name);
    return {};
}

TMessageBForm::TMessageBForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("MessageBForm");
    setWindowTitle("Warning");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* picture = new QLabel;
    picture->setObjectName("Image1");
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    m_text = new QLabel;
    m_text->setObjectName("MessageText");
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(m_text, 1);
    auto* grid = new QGridLayout;
    int i = 0;
    for (const TButtonDef& b : Buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.Caption));
        button->setObjectName(QString::fromLatin1(b.Name));
        // Without this, Enter could press a button and overwrite a file by accident.
        button->setAutoDefault(false);
        const TOverwriteAnswer answer = b.Answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            m_answer = answer;
            m_chosen = true;
            // The answer is stored first because accept() and reject() emit finished, whose
            // handler looks at m_chosen.
            if (answer == oaCancel)
                reject();
            else
                accept();
        });
        // Rename has index 6 and lands in row 1, column 2.
        grid->addWidget(button, i / 4, i % 4);
        ++i;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    // Closing without a button counts as "Cancel".
    connect(this, &QDialog::finished, this, [this] {
        if (!m_chosen)
            m_answer = oaCancel;
    });
}

void TMessageBForm::showEvent(QShowEvent* e)
{
    // Each showing starts with no choice made, so an earlier answer cannot pass for a new one.
    // Until then the old answer stays readable.
    m_chosen = false;
    m_answer = oaCancel;
    if (QWidget* p = parentWidget()) {
        const QRect r = p->window()->geometry();
        move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
    }
    QDialog::showEvent(e);
}

void TMessageBForm::SetMessageText(const QString& text) { m_text->setText(text); }
QString TMessageBForm::MessageText() const { return m_text->text(); }
