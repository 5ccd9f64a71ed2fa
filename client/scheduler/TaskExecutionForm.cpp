/*
 * Shows a scheduled run while it happens and owns the runner that performs it. The constructor
 * ties the runner's callbacks to this window, so log lines go to the memo, a file start resets
 * labels and bar, and byte counts move them. StartRun readies the window before a run. FileStart
 * has to come before a file's Progress calls, because it sets the size and start tick from which
 * bar, speed and remaining time are worked out. Closing the window aborts the runner.
 */
#include "TaskExecutionForm.h"

#include "Clock.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QLabel* Named(const char* name, const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(name);
    return l;
}
} // namespace

TTaskExecutionForm::TTaskExecutionForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_pages(new QTabWidget)
    , m_taskNameLabel(Named("TaskNameLabel", QString()))
    , m_copyLabel(Named("CopyLabel", "Copy"))
    , m_toLabel(Named("ToLabel", "To"))
    , m_nawLabel(Named("NawLabel", "0"))
    , m_sizeLabel(Named("SizeLabel", "0"))
    , m_speedLabel(Named("SpeedLabel", "Speed"))
    , m_timeLabel(Named("TimeLabel", "Time"))
    , m_animateStatus(Named("AnimateStatus", "Searching..."))
    , m_progress(new QProgressBar)
    , m_displayMemo(new QPlainTextEdit)
{
    setObjectName("TaskExecutionForm");
    setWindowTitle("Task Execution");
    m_sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_progress->setObjectName("StatusProgressBar");
    m_progress->setTextVisible(false);
    m_animateStatus->hide();
    m_copyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_toLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_copyLabel->setMinimumWidth(380);

    auto* status = new QWidget;
    status->setObjectName("StatusPage");
    auto* sl = new QVBoxLayout(status);
    QFont bold = m_taskNameLabel->font();
    bold.setBold(true);
    m_taskNameLabel->setFont(bold);
    sl->addWidget(m_taskNameLabel);
    sl->addWidget(m_animateStatus);
    sl->addWidget(m_copyLabel);
    sl->addWidget(m_toLabel);
    auto* counts = new QHBoxLayout;
    counts->addWidget(m_nawLabel);
    counts->addStretch();
    counts->addWidget(m_sizeLabel);
    sl->addLayout(counts);
    sl->addWidget(m_progress);
    auto* rates = new QHBoxLayout;
    rates->addWidget(m_speedLabel);
    rates->addStretch();
    rates->addWidget(m_timeLabel);
    sl->addLayout(rates);
    sl->addStretch();

    auto* logPage = new QWidget;
    logPage->setObjectName("LogPage");
    auto* ll = new QVBoxLayout(logPage);
    auto* box = new QGroupBox("Task execution log");
    auto* bl = new QVBoxLayout(box);
    m_displayMemo->setObjectName("DisplayMemo");
    m_displayMemo->setReadOnly(true);
    m_displayMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Past 20000 lines the memo drops its oldest ones, so a long run cannot make it grow without
    // limit.
    m_displayMemo->setMaximumBlockCount(20000);
    bl->addWidget(m_displayMemo);
    ll->addWidget(box);

    m_pages->addTab(status, "Status");
    m_pages->addTab(logPage, "Log");
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_pages);
    setFixedSize(460, 260);

    // Capturing this is sound for the runner's whole life: as a member it is destroyed before the
    // QWidget base deletes the child widgets these callbacks write to.
    m_runner.Log = [this](const QString& line) { AddLog(line); };
    m_runner.OnFileStart = [this](const QString& copy, const QString& to, qint64 size) { FileStart(copy, to, size); };
    m_runner.OnProgress = [this](qint64 count) { Progress(count); };
    m_runner.OnSessionClosed = [this] { hide(); };
}

void TTaskExecutionForm::StartRun(const QString& collectionName)
{
    m_taskNameLabel->setText(collectionName + " - task execution status");
    m_displayMemo->clear();
    m_animateStatus->show();
    // ShowLog may have left the Log page in front after the previous run.
    m_pages->setCurrentIndex(0);
    showMinimized();
}

void TTaskExecutionForm::AddLog(const QString& line) { m_displayMemo->appendPlainText(line); }

void TTaskExecutionForm::ShowLog() { m_pages->setCurrentIndex(1); }

QString TTaskExecutionForm::LogText() const { return m_displayMemo->toPlainText(); }

void TTaskExecutionForm::FileStart(const QString& copy, const QString& to, qint64 size)
{
    m_copyLabel->setText(copy);
    m_toLabel->setText(to);
    m_size = size;
    m_sizeLabel->setText(QString::number(size));
    m_nawLabel->setText("0");
    // The bar takes an int, so it counts in units of 1000 bytes: a file of 2,500,000 bytes gets a
    // maximum of 2500.
    m_progress->setMaximum(size > 1000 ? int(qMin<qint64>(size / 1000, INT_MAX)) : 100);
    m_progress->setValue(0);
    m_startTick = TClock::Instance().TickMs();
    m_lastPaint = 0;
}

void TTaskExecutionForm::Progress(qint64 count)
{
    const qint64 now = TClock::Instance().TickMs();
    // Labels a few dozen times a second, not once per block.
    if (count < m_size && now - m_lastPaint < 40)
        return;
    m_lastPaint = now;
    m_nawLabel->setText(QString::number(count));
    // Same unit as the maximum. Rounding can go past it, as 2600 bytes give 3 against a maximum of
    // 2, hence the cap.
    if (m_size > 1000 && count != 0)
        m_progress->setValue(int(qMin<qint64>(qRound64(count / 1000.0), m_progress->maximum())));
    // At least 1 ms, so that a block arriving within the start tick does not divide by zero.
    const qint64 ms = qMax<qint64>(1, now - m_startTick);
    const double speed = count * 1000.0 / ms;  // bytes per second
    m_speedLabel->setText(QString("Speed: %1 KB/s").arg(speed / 1024.0, 0, 'f', 2));
    // With 1,000,000 of 3,000,000 bytes after 4000 ms, speed is 250,000 and left is 8, shown as
    // "Time: 0:08". A speed of zero leaves the old text.
    if (speed > 0) {
        // More than the listed size may come (a file that grew): no time is left then.
        const qint64 left = qMax<qint64>(0, qint64((m_size - count) / speed));
        m_timeLabel->setText(QString("Time: %1:%2").arg(left / 60).arg(left % 60, 2, 10, QChar('0')));
    }
}

void TTaskExecutionForm::closeEvent(QCloseEvent* e)
{
    m_animateStatus->hide();
    // This only asks the run to stop; the runner's own calls still have to return.
    m_runner.Abort();
    e->accept();
}
