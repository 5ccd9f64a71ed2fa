#pragma once

// The transfer status window: the file being copied, its destination and
// size, the bytes done, three bars (current file, all bytes, files), speed
// and time left, and the buttons Stop, Stop All, Abort, Open folder and Close.
//
// The upload and download walks drive it through ITransferProgress:
//   BeginCommand(totalBytes, files); per file: BeginFile(copyLine, toLine,
//   size), the request with its progress, FileFailed(why) when it failed,
//   FileDone(size); EndCommand(). A download adds each folder's files with
//   AddToCommand once it has listed it.
// The caption reads "Status" until the command's first progress, then the
// percentage done: of the current file, or of the whole command when it
// holds several files.
// The buttons set the stop flags the walks read (SetStopFlags shares the
// walk's flags; without it the window keeps flags of its own). The engine's
// OnProgress goes to RuzIveDareziProgress, which shows the count and turns a
// set stop-current flag into an abort of the running transfer.
//
// Progress events come once per block, and a folder of small files begins
// and ends files by the hundred a second; they only record numbers, texts and
// flags. The labels, bars and caption are brought up to date at most every
// RefreshIntervalMs of the program clock (and by a short timer once the
// events pause), so a fast transfer never repaints once per block.

#include "TransferWalk.h"

#include <QString>
#include <QWidget>

#include <functional>

class ISessionHost;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TSettings;

class TStatusForm : public QWidget, public ITransferProgress {
    Q_OBJECT
public:
    // `mainWindow` is the parent the window centres over (may be nullptr).
    explicit TStatusForm(ISessionHost& host, QWidget* mainWindow = nullptr);
    ~TStatusForm() override;

    static constexpr int RefreshIntervalMs = 40;

    // --- ITransferProgress: what the walks call ------------------------------
    // Shows the window and starts the copy animation; the "All" bar counts the
    // command's bytes in units of 1000 (total / 1000 rounded), the "Files" bar
    // its files, both from 0 (a download gives 0, 0).
    void BeginCommand(qint64 totalBytes, qint64 files) override;
    // A download went into a folder: its files and bytes join the totals.
    void AddToCommand(qint64 bytes, qint64 files) override;
    // A new file: the copy and destination lines as the walk words them
    // ("Copy: name" / "To: /remote/dir/name" or "Copy:name" / "To:/local/path"),
    // and its size, which sets SizeLabel and the current-file bar.
    void BeginFile(const QString& copyLine, const QString& toLine, qint64 size) override;
    // Bytes done of the current file, resume offset included. Flags untouched.
    void Progress(qint64 done) override;
    // The current file failed: the time line says so, never "Copying
    // complete", until the file goes on or the next one begins.
    void FileFailed(const QString& why) override;
    // One file is over: size / 1000 (rounded down) is added to the "All" bar
    // and 1 to the "Files" bar.
    void FileDone(qint64 size) override;
    // The command is over: stops the animation and closes the window, which
    // resets it.
    void EndCommand() override;

    // The engine's progress event: shows the count as Progress does and sets
    // `Abort` (clearing the flag) when the stop-current flag is set.
    void RuzIveDareziProgress(qint64 count, bool& Abort);

    // Stop flags shared with the walks.
    void SetStopFlags(TStopFlags& flags) { m_flags = &flags; }
    TStopFlags& StopFlags() { return *m_flags; }
    bool StopCurrent() const { return m_flags->StopCurrent; }
    bool StopAll() const { return m_flags->StopAll; }

    // Copy animation (Animate1).
    void StartAnimation();
    void StopAnimation();
    bool AnimationActive() const;

    // Where progress goes while the window is hidden: the second panel of the
    // main status bar. Unset, the host's ShowStateText is used.
    std::function<void(const QString&)> OnStatusText;

    // Source of the engine's TransferSpeed text; unset, the host engine's
    // TransferSpeed() is read.
    std::function<QString()> OnTransferSpeed;

    // The hidden "CloseStatus" check box and its setting (default true).
    bool CloseStatusChecked() const;
    void SetCloseStatusChecked(bool v);
    void LoadSettings(const TSettings& settings);
    void SaveSettings(TSettings& settings) const;

    // Brings labels, bars and caption up to date with the last progress now.
    void Flush();
    // The speed and time-left routine (every second while shown, and with
    // every refresh of the labels).
    void Timer1Timer();

    // Buttons.
    void StopButtonClick();
    void StopAllButtonClick();
    void AbortButtonClick();
    void OpenFolderButtonClick();
    void CloseButtonClick();

    // State for callers and tests.
    qint64 FileSize() const { return m_size; }
    qint64 BytesDone() const { return m_done; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Reset();
    void Refresh();
    void RequestRefresh();
    void SetBar(QProgressBar* bar, qint64 max, qint64 position);
    QString ReadTransferSpeed() const;
    // The caption's figure: the current file's bar, or the whole command's
    // share done when it holds several files.
    int CaptionPercent() const;

    ISessionHost& m_host;
    QWidget* m_mainWindow = nullptr;

    QProgressBar* m_animate = nullptr;
    QLabel* m_copyLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    QLabel* m_nawLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QProgressBar* m_statusBar = nullptr;
    QProgressBar* m_allFiles = nullptr;
    QProgressBar* m_files = nullptr;
    QLabel* m_speedLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QCheckBox* m_closeStatus = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_stopAllButton = nullptr;
    QPushButton* m_abortButton = nullptr;
    QPushButton* m_openFolderButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QTimer* m_timer1 = nullptr;
    QTimer* m_refreshTimer = nullptr;

    TStopFlags m_ownFlags;
    TStopFlags* m_flags = &m_ownFlags;

    // The truth behind the labels; the labels follow it at the refresh rate.
    qint64 m_size = 0;
    qint64 m_done = 0;
    qint64 m_barMax = 1;
    qint64 m_barPos = 0;
    qint64 m_allBytes = 0;     // bytes of the command known so far
    qint64 m_allDoneBytes = 0; // bytes of its files done
    qint64 m_allMax = 0;
    qint64 m_allPos = 0;
    qint64 m_filesMax = 0;
    qint64 m_filesPos = 0;
    QString m_copyLine; // the running file's lines, shown with the next refresh
    QString m_toLine;
    bool m_newFile = false;        // a file began since the last refresh
    bool m_failed = false;         // the current file's transfer failed
    QString m_failure;             // why
    bool m_pending = false;        // progress not yet shown
    bool m_everRefreshed = false;
    qint64 m_lastRefresh = 0;      // program clock, ms
};
