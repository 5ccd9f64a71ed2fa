/*
 * Records how a transfer is going and paints it at a limited pace. BeginFile, Progress, FileFailed
 * and FileDone change plain members and call RequestRefresh, which runs Refresh at once or leaves
 * it to a short timer. Refresh fills the labels and bars while the window is visible and otherwise
 * passes on just the byte count. The buttons answer through the stop flags, which
 * RuzIveDareziProgress looks at with the next progress event. EndCommand closes the window, and
 * closing resets the numbers, so a command has to start with BeginCommand.
 */
#include "StatusForm.h"

#include "Clock.h"
#include "Ftpcli.h"
#include "RemoteListModel.h"
#include "SessionHost.h"
#include "Settings.h"
#include "TransferMath.h"
#include "UrlOpener.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

using namespace TransferMath;

namespace {

QLabel* NewLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // The fixed captions beside the bars pass no name.
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

QProgressBar* NewBar(const char* name, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

QPushButton* NewButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// Progress bars take int, while sizes are 64 bit: 3000000000 becomes 2147483647 and a negative
// value becomes 0, where a plain cast could turn a large size negative.
int ToInt(qint64 v) { return int(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max())); }

} // namespace

TStatusForm::TStatusForm(ISessionHost& host, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_host(host), m_mainWindow(mainWindow)
{
    setObjectName("StatusForm");
    setWindowTitle("Status");

    m_animate = NewBar("Animate1", this);
    m_animate->setRange(0, 1);
    m_copyLabel = NewLabel("Copy", "CopyLabel", this);
    m_toLabel = NewLabel("To", "ToLabel", this);
    m_nawLabel = NewLabel("0", "NawLabel", this);
    m_sizeLabel = NewLabel("0", "SizeLabel", this);
    m_sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusBar = NewBar("StatusProgressBar", this);
    m_allFiles = NewBar("AllFilesProgress", this);
    m_files = NewBar("FilesProgress", this);
    m_speedLabel = NewLabel("Speed", "SpeedLabel", this);
    m_timeLabel = NewLabel("Time", "TimeLabel", this);
    m_closeStatus = new QCheckBox("Close this dialog window when transfer complete", this);
    m_closeStatus->setObjectName("CloseStatus");
    m_closeStatus->setChecked(true);
    m_closeStatus->hide();
    m_stopButton = NewButton("Stop", "StopButton", this);
    m_stopAllButton = NewButton("Stop All", "StopAllButton", this);
    m_abortButton = NewButton("Abort", "AbortButton", this);
    m_openFolderButton = NewButton("Open folder", "OpenFolderButton", this);
    m_closeButton = NewButton("Close", "CloseButton", this);

    // Long names must not widen the fixed window.
    for (QLabel* l : {m_copyLabel, m_toLabel})
        l->setMinimumWidth(1), l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* grid = new QGridLayout;
    // The byte counts share the whole width: a count of many digits must
    // not be cut to the width of the bar captions below.
    auto* counts = new QHBoxLayout;
    counts->addWidget(m_nawLabel, 1);
    counts->addWidget(m_sizeLabel, 1);
    grid->addLayout(counts, 0, 0, 1, 2);
    grid->addWidget(NewLabel("Current:", nullptr, this), 1, 0);
    grid->addWidget(m_statusBar, 1, 1);
    grid->addWidget(NewLabel("All", nullptr, this), 2, 0);
    grid->addWidget(m_allFiles, 2, 1);
    grid->addWidget(NewLabel("Files", nullptr, this), 3, 0);
    grid->addWidget(m_files, 3, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_stopButton, m_stopAllButton, m_abortButton, m_openFolderButton, m_closeButton})
        buttons->addWidget(b);

    auto* top = new QVBoxLayout(this);
    top->addWidget(m_animate);
    top->addWidget(m_copyLabel);
    top->addWidget(m_toLabel);
    top->addLayout(grid);
    top->addWidget(m_speedLabel);
    top->addWidget(m_timeLabel);
    top->addWidget(m_closeStatus);
    top->addStretch(1);
    top->addLayout(buttons);
    setFixedSize(480, 325);
    // Every file changes the labels; in a window of fixed size they keep the
    // places the layout gives them now, so a new text is only painted and
    // never lays the window out again.
    top->activate();
    // Relies on activate() just above: before the layout has run, size() is not yet the place a
    // label is given.
    for (QLabel* l : {m_copyLabel, m_toLabel, m_nawLabel, m_sizeLabel, m_speedLabel, m_timeLabel})
        l->setFixedSize(l->size());

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName("Timer1");
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TStatusForm::Timer1Timer);
    m_refreshTimer = new QTimer(this);
    // Single shot: one pending refresh serves the whole burst of events before it, and
    // RequestRefresh starts the timer again when needed.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(RefreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &TStatusForm::Flush);

    connect(m_stopButton, &QPushButton::clicked, this, &TStatusForm::StopButtonClick);
    connect(m_stopAllButton, &QPushButton::clicked, this, &TStatusForm::StopAllButtonClick);
    connect(m_abortButton, &QPushButton::clicked, this, &TStatusForm::AbortButtonClick);
    connect(m_openFolderButton, &QPushButton::clicked, this, &TStatusForm::OpenFolderButtonClick);
    connect(m_closeButton, &QPushButton::clicked, this, &TStatusForm::CloseButtonClick);
}

TStatusForm::~TStatusForm() = default;

// ---------------------------------------------------------------------------
// Walk interface

void TStatusForm::BeginCommand(qint64 totalBytes, qint64 files)
{
    // Until the first file has progress, the caption says nothing about a
    // percentage: the last command's figure is not this one's.
    setWindowTitle("Status");
    // A negative total counts as 0, here and for the files below.
    m_allBytes = qMax<qint64>(0, totalBytes);
    m_allMax = AllBarMax(m_allBytes);
    m_allPos = 0;
    m_allDoneBytes = 0;
    m_filesMax = qMax<qint64>(0, files);
    m_filesPos = 0;
    SetBar(m_allFiles, m_allMax, m_allPos);
    SetBar(m_files, m_filesMax, m_filesPos);
    show();
    StartAnimation();
}

void TStatusForm::AddToCommand(qint64 bytes, qint64 files)
{
    m_allBytes += qMax<qint64>(0, bytes);
    m_allMax = AllBarMax(m_allBytes);
    // Only the totals grow and the positions stay, so a bar can step back: 5 of 10 files becomes 5
    // of 30 after 20 more are added.
    m_filesMax += qMax<qint64>(0, files);
    SetBar(m_allFiles, m_allMax, m_allPos);
    SetBar(m_files, m_filesMax, m_filesPos);
}

void TStatusForm::BeginFile(const QString& copyLine, const QString& toLine, qint64 size)
{
    m_size = qMax<qint64>(0, size);
    m_done = 0;
    m_barMax = FileBarMax(m_size);
    m_barPos = 0;
    m_copyLine = copyLine;
    m_toLine = toLine;
    // The texts are not painted here. The flag stays set until a refresh with the window visible,
    // so a file that begins while it is hidden still gets its lines shown later.
    m_newFile = true;
    m_failed = false;
    RequestRefresh();
}

void TStatusForm::Progress(qint64 done)
{
    // Progress after a failure means that the file goes on, so the failure text gives way to the
    // time again.
    m_failed = false;
    m_done = done;
    m_barPos = FileBarPosition(done, m_size, m_barMax);
    RequestRefresh();
}

void TStatusForm::FileFailed(const QString& why)
{
    m_failed = true;
    m_failure = why;
    RequestRefresh();
}

// At once when the window was last brought up to date a refresh interval
// ago; otherwise by the refresh timer.
void TStatusForm::RequestRefresh()
{
    m_pending = true;
    const qint64 now = TClock::Instance().TickMs();
    // With the last refresh at 1000 ms, an event at 1030 waits for the timer and one at 1040
    // paints at once. The last test covers a clock that went back, which would otherwise hold up
    // direct refreshes until it caught up.
    if (!m_everRefreshed || now - m_lastRefresh >= RefreshIntervalMs || now < m_lastRefresh)
        Refresh();
    else if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

void TStatusForm::RuzIveDareziProgress(qint64 count, bool& Abort)
{
    // The count is recorded even when the transfer is about to be aborted.
    Progress(count);
    if (m_flags->StopCurrent) {
        Abort = true;
        // Cleared once used, or the next file would be aborted too. StopAll is left set for the
        // walk to read, and Abort is never set back to false.
        m_flags->StopCurrent = false;
    }
}

void TStatusForm::FileDone(qint64 size)
{
    // The bar advances in the steps of AllBarStep, while the exact bytes are summed separately for
    // the percentage in the caption.
    m_allPos += AllBarStep(size);
    m_allDoneBytes += qMax<qint64>(0, size);
    m_filesPos += 1;
    RequestRefresh();
}

void TStatusForm::EndCommand()
{
    // Must come before close(), because the reset there discards whatever has not been shown yet.
    Flush();
    StopAnimation();
    close(); // a hidden window gets its close event too, and is reset
}

// ---------------------------------------------------------------------------
// Showing the numbers

void TStatusForm::Flush()
{
    if (m_pending)
        Refresh();
}

void TStatusForm::Refresh()
{
    // This refresh also covers what the timer was waiting to show, so a second one would be
    // wasted.
    m_refreshTimer->stop();
    m_pending = false;
    m_everRefreshed = true;
    m_lastRefresh = TClock::Instance().TickMs();
    const QString done = QString::number(m_done);
    if (isVisible()) {
        // The flag is taken only in the visible branch; a refresh while hidden leaves it for
        // showEvent. Lines and size change once per file, so later refreshes skip them.
        if (std::exchange(m_newFile, false)) {
            m_copyLabel->setText(m_copyLine);
            m_toLabel->setText(m_toLine);
            m_sizeLabel->setText(QString::number(m_size));
            m_timeLabel->clear();
        }
        m_nawLabel->setText(done);
        SetBar(m_statusBar, m_barMax, m_barPos);
        // The "All" bar moves with the running file too, not only between files.
        SetBar(m_allFiles, m_allMax, m_allPos + AllBarStep(qBound<qint64>(0, m_done, m_size)));
        SetBar(m_files, m_filesMax, m_filesPos);
        setWindowTitle(CopyingCaption(CaptionPercent()));
        // Brings speed and time up to date now, without waiting for the next tick of the
        // one-second timer.
        Timer1Timer();
    } else if (OnStatusText) {
        OnStatusText(done);
    } else {
        m_host.ShowStateText(done);
    }
}

void TStatusForm::Timer1Timer()
{
    // Tested before the full bar, so that a file which failed with its bar full is not reported as
    // complete.
    if (m_failed) {
        m_timeLabel->setText(FailedText(m_failure));
        return;
    }
    if (m_barPos == m_barMax) {
        m_timeLabel->setText(CompleteText());
        return;
    }
    // Without a byte done or a known size no time can be worked out; both labels keep their text.
    if (m_done == 0 || m_size == 0)
        return;
    // The engine gives its speed as text, so the rate is parsed out of it before it is worded
    // again for the label.
    const qint64 rate = RateFromText(ReadTransferSpeed());
    m_speedLabel->setText(SpeedText(rate));
    qint64 seconds = 0;
    // When no time can be given, the previous one stays on the label.
    if (SecondsLeft(m_size, m_done, rate, seconds))
        m_timeLabel->setText(TimeText(seconds));
}

int TStatusForm::CaptionPercent() const
{
    // A command of several files: how much of all of it is done, so a
    // folder of small files does not read "100%" from its first file on.
    if (m_filesMax > 1) {
        // With 4000 of 10000 bytes in finished files and 1000 done of the running one, the figure
        // is 5000 of 10000. The running file counts for no more than its size, and the sum is
        // capped at the total.
        if (m_allBytes > 0)
            return Percent(qMin(m_allDoneBytes + qBound<qint64>(0, m_done, m_size), m_allBytes), m_allBytes);
        // No bytes are known for the command, as with empty files, so finished files are counted
        // instead.
        return Percent(m_filesPos, m_filesMax);
    }
    return Percent(m_barPos, m_barMax);
}

QString TStatusForm::ReadTransferSpeed() const
{
    if (OnTransferSpeed)
        return OnTransferSpeed();
    return m_host.RuzIveDarezi().TransferSpeed();
}

void TStatusForm::SetBar(QProgressBar* bar, qint64 max, qint64 position)
{
    // A bar with a maximum of 0 would turn into a busy indicator.
    bar->setRange(0, qMax(1, ToInt(max)));
    // The position is capped because QProgressBar ignores a value outside its range, which would
    // leave the bar where it stood.
    bar->setValue(ToInt(qMin(position, max)));
}

// ---------------------------------------------------------------------------
// Animation and settings

void TStatusForm::StartAnimation() { m_animate->setRange(0, 0); }

void TStatusForm::StopAnimation()
{
    // Leaves the 0 to 0 range, which Qt draws as a busy indicator, for an ordinary empty bar.
    m_animate->setRange(0, 1);
    m_animate->setValue(0);
}

// The range itself records the state, so there is no separate flag to keep in step.
bool TStatusForm::AnimationActive() const { return m_animate->maximum() == 0; }

bool TStatusForm::CloseStatusChecked() const { return m_closeStatus->isChecked(); }

void TStatusForm::SetCloseStatusChecked(bool v) { m_closeStatus->setChecked(v); }

void TStatusForm::LoadSettings(const TSettings& settings)
{
    SetCloseStatusChecked(settings.ReadBool("CloseStatus", true));
}

void TStatusForm::SaveSettings(TSettings& settings) const { settings.WriteBool("CloseStatus", CloseStatusChecked()); }

// ---------------------------------------------------------------------------
// Buttons

void TStatusForm::StopButtonClick()
{
    // This only asks for the stop; the running transfer ends when its next progress event finds
    // the flag. hide() sends no close event, so the numbers are kept and further progress goes to
    // the status text.
    m_flags->StopCurrent = true;
    hide();
}

void TStatusForm::StopAllButtonClick()
{
    // Both flags are needed: the first ends the running file and is cleared by that, the second
    // remains to end the walk.
    m_flags->StopCurrent = true;
    m_flags->StopAll = true;
}

void TStatusForm::AbortButtonClick()
{
    // The flags are set before Abort(), so code that runs as a result of it already finds them.
    m_flags->StopCurrent = true;
    m_flags->StopAll = true;
    m_flags->Aborted = true;
    m_host.RuzIveDarezi().Abort();
    m_host.UpdateCommands();
    // Emptied before RemoteListChanged(), so whoever reacts to that call finds the list already
    // empty.
    m_host.ServerFiles().Clear();
    m_host.RemoteListChanged();
    hide();
}

void TStatusForm::OpenFolderButtonClick()
{
    // A download's line names a local file; an upload's names a remote path
    // (after "To: "), which is not an absolute local path and opens nothing.
    const QString folder = FolderOfToLine(m_toLine);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return;
    OpenUrl(QUrl::fromLocalFile(folder));
}

// Closing resets the display but sets no stop flag, so it does not ask a running transfer to stop.
void TStatusForm::CloseButtonClick() { close(); }

// ---------------------------------------------------------------------------
// Showing and closing

void TStatusForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The timer runs only while the window is shown; hideEvent stops it. isVisible() is already
    // true here, so the refresh below fills the labels.
    m_timer1->start();
    // What changed while the window was hidden.
    if (m_pending || m_newFile)
        Refresh();
    if (m_mainWindow) {
        const QRect outer = m_mainWindow->window()->frameGeometry();
        move(outer.left() + (outer.width() - width()) / 2, outer.top() + (outer.height() - height()) / 2);
    }
    m_host.ShowPage("Messages"); // where a failure of the transfer is told
    if (height() != 325)
        setFixedHeight(325);
}

void TStatusForm::hideEvent(QHideEvent* e)
{
    m_timer1->stop();
    QWidget::hideEvent(e);
}

void TStatusForm::closeEvent(QCloseEvent* e)
{
    // Runs for a hidden window as well, which is how EndCommand clears up after Stop or Abort has
    // hidden it.
    Reset();
    e->accept();
}

void TStatusForm::Reset()
{
    // Both timers stop first, so no late tick writes to the cleared labels. The totals and bar
    // maxima stay until BeginCommand and BeginFile set them anew, and the stop flags are not
    // touched.
    m_timer1->stop();
    m_refreshTimer->stop();
    StopAnimation();
    m_pending = false;
    m_newFile = false;
    m_failed = false;
    m_copyLine.clear();
    m_toLine.clear();
    m_size = 0;
    m_done = 0;
    m_barPos = 0;
    m_allPos = 0;
    m_allDoneBytes = 0;
    m_filesPos = 0;
    m_nawLabel->setText("0");
    m_sizeLabel->setText("0");
    m_copyLabel->clear();
    m_toLabel->clear();
    m_timeLabel->clear();
    m_speedLabel->clear();
    m_statusBar->setValue(0);
    m_allFiles->setValue(0);
    m_files->setValue(0);
    // The counterpart of showEvent, which brought the "Messages" page to the front.
    m_host.ShowPage("Server Directory");
}
