#pragma once

// The task execution window: the Status page follows the file being moved,
// the Log page holds what the run's own FTP client said.

#include "TaskRunner.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;

class TTaskExecutionForm : public QWidget {
public:
    explicit TTaskExecutionForm(QWidget* parent = nullptr);

    TTaskRunner& Runner() { return m_runner; }

    // Shows the window (minimised) for a run of the named collection and clears the log.
    void StartRun(const QString& collectionName);
    void AddLog(const QString& line);
    // Turns to the Log page (a run that failed: the cause is there).
    void ShowLog();
    QString LogText() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void FileStart(const QString& copy, const QString& to, qint64 size);
    void Progress(qint64 count);

    TTaskRunner m_runner;
    QTabWidget* m_pages;
    QLabel* m_taskNameLabel;
    QLabel* m_copyLabel;
    QLabel* m_toLabel;
    QLabel* m_nawLabel;
    QLabel* m_sizeLabel;
    QLabel* m_speedLabel;
    QLabel* m_timeLabel;
    QLabel* m_animateStatus;
    QProgressBar* m_progress;
    QPlainTextEdit* m_displayMemo;
    qint64 m_size = 0;
    qint64 m_startTick = 0;
    qint64 m_lastPaint = 0;
};
