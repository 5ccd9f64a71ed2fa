/*
 * Shows tips one line at a time in a small dialog and lets the user step through them. A showing
 * runs showEvent, then FormShow, which reloads the lines, corrects the index and hands over to
 * ShowTip; the "Next >>" button only moves the index and calls ShowTip again. The index outlives a
 * closing, so the next showing goes on from the same tip. The Close button, Escape and the window
 * frame all end in done(), which reports the check box through OnSaveShowTips.
 */
#include "TipsOfDayForm.h"

#include "Centre.h"
#include "DialogPieces.h"
#include "ProgramFolder.h"
#include "TextFile.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QVBoxLayout>

TTipsOfDayForm::TTipsOfDayForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TipsOfDayForm"));
    setWindowTitle(QStringLiteral("Tips of day"));

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("TipPanel"));
    box->setFrameShape(QFrame::StyledPanel);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);

    auto* icon = new QLabel(box);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    QLabel* heading = MakeHeading(QStringLiteral("Did you know?"), box, "HeadingLabel");
    QFont f = heading->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);

    m_tip = new QLabel(box);
    m_tip->setObjectName(QStringLiteral("TipLabel"));
    // Plain text, so a tip that contains "<" or "&" is shown as written and not taken for markup.
    m_tip->setTextFormat(Qt::PlainText);
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_tip->setMinimumHeight(90);

    auto* text = new QVBoxLayout;
    text->addWidget(heading);
    text->addWidget(m_tip, 1);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(icon, 0, Qt::AlignTop);
    boxLayout->addLayout(text, 1);

    m_showNext = new QCheckBox(QStringLiteral("Show next time"), this);
    m_showNext->setObjectName(QStringLiteral("ShowNextTimeCheckBox"));
    m_showNext->setChecked(true);
    auto* next = MakeButton(QStringLiteral("Next >>"), "NextButton", this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);
    connect(next, &QPushButton::clicked, this, [this] { NextButtonClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showNext);
    buttons->addStretch(1);
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttons);
    resize(440, 230);
}

int TTipsOfDayForm::ShownTipIndex(int index, int count)
{
    return index >= 0 && index < count ? index : 0;
}

int TTipsOfDayForm::NextTipIndex(int index, int count)
{
    // With 5 tips, 3 goes to 4 and 4 wraps to 0. A negative index also restarts at 0.
    return index + 1 < count && index >= 0 ? index + 1 : 0;
}

void TTipsOfDayForm::FormShow()
{
    m_tips = TextFile::ReadLines(Platform::ReadOnlyProgramFile(QStringLiteral("ftptips.dat")));
    // Must follow the reading: the file may have become shorter than the kept index.
    m_index = ShownTipIndex(m_index, int(m_tips.size()));
    ShowTip();
    CentreOver(*this, parentWidget());
}

void TTipsOfDayForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TTipsOfDayForm::NextButtonClick()
{
    m_index = NextTipIndex(m_index, int(m_tips.size()));
    ShowTip();
}

void TTipsOfDayForm::ShowTip()
{
    // Only the upper bound is tested, for an empty list; both callers pass the index through a
    // function that never returns a negative one.
    m_tip->setText(m_index < m_tips.size() ? m_tips.at(m_index) : QString());
}

QString TTipsOfDayForm::TipText() const { return m_tip->text(); }
bool TTipsOfDayForm::ShowNextTime() const { return m_showNext->isChecked(); }
void TTipsOfDayForm::SetShowNextTime(bool v) { m_showNext->setChecked(v); }

void TTipsOfDayForm::done(int r)
{
    QDialog::done(r);
    if (OnSaveShowTips)
        OnSaveShowTips(ShowNextTime());
}
