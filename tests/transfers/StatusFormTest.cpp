// The status window's arithmetic as a table, and the window driven through
// the calls the walks and the engine's progress event make, on a fake clock.

#include "Clock.h"
#include "Ftpcli.h"
#include "Prompt.h"
#include "PyFtpdServer.h"
#include "RemoteListModel.h"
#include "SessionHost.h"
#include "Settings.h"
#include "StatusForm.h"
#include "TestSupport.h"
#include "TransferMath.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace TransferMath;

namespace {

// The LL suffix makes the whole product 64-bit. The tables use 3 * GiB = 3221225472, which no
// 32-bit integer can hold.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// ---------------------------------------------------------------------------
// Formulas

TEST(TransferMathTest, RoundDivRoundsHalvesToEven)
{
    struct Case {
        qint64 n, d, expected;
    };
    // Exact halves go to the even neighbour: 5/2 = 2.5 gives 2, 7/2 = 3.5 gives 4, and negative
    // operands follow the same rule. The two rows with the largest qint64 catch a version that
    // adds half the divisor before dividing, since that sum would overflow. That maximum is odd,
    // so half of it ends in .5 and rounds up to the even max / 2 + 1.
    const Case cases[] = {
        {5, 2, 2},   {7, 2, 4},    {1, 3, 0},   {2, 3, 1},  {-5, 2, -2}, {-7, 2, -4},
        {5, -2, -2}, {0, 7, 0},    {2500, 1000, 2}, {3500, 1000, 4}, {2501, 1000, 3},
        {4000000, 102400, 39},     {4000000, 10000, 400},
        {std::numeric_limits<qint64>::max(), 1, std::numeric_limits<qint64>::max()},
        {std::numeric_limits<qint64>::max(), 2, std::numeric_limits<qint64>::max() / 2 + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundDiv(c.n, c.d), c.expected) << c.n << " / " << c.d;
}

// One row: a file of `size` bytes, `done` of them moved, the engine's
// TransferSpeed text; what the bar, the caption, the speed and time lines show.
struct FormulaCase {
    const char* what;
    // Both are byte counts, and done may exceed size, as the last row of the table has it.
    qint64 size, done;
    // The speed is text in bytes per second; an empty or malformed string counts as a rate of 0.
    const char* speed;
    // Bar units are thousands of bytes. The maximum is size / 1000 rounded down but at least 1;
    // the position is rounded to nearest, held at the maximum, and full once all bytes are there.
    qint64 barMax, barPos;
    const char* caption;
    const char* speedLine;
    const char* timeLine; // nullptr: no time shown
};

// Worked row: 3 GiB half done at 1 MiB/s leaves 1610612736 bytes, / 1048576 = 1536 seconds, shown
// as 25 min 36 sec. For 1500 bytes the maximum is 1, while the position would round 1.5 up to 2
// and has to be held at 1. For 500 of 500 bytes the position would round to 0, yet the bar must
// read full. No time is shown when the rate is 0 or when more is done than the size.
const FormulaCase kFormulaCases[] = {
    {"half of 5 MB", 5000000, 2500000, "", 5000, 2500, "50% copying", "Speed: 0.000 (KBytes/sec)", nullptr},
    {"1 MB of 5 MB at 100 KB/s", 5000000, 1000000, "102400", 5000, 1000, "20% copying",
     "Speed: 100.000 (KBytes/sec)", "Time: 0 min 39 sec"},
    {"4 MB left at 10000 B/s", 5000000, 1000000, "10000", 5000, 1000, "20% copying", "Speed: 9.766 (KBytes/sec)",
     "Time: 6 min 40 sec"},
    {"3 GiB file half done at 1 MiB/s", 3 * GiB, 3 * GiB / 2, "1048576", 3221225, 1610613, "50% copying",
     "Speed: 1024.000 (KBytes/sec)", "Time: 25 min 36 sec"},
    {"3 GiB file, 3e9 done", 3 * GiB, 3000000000LL, "1048576", 3221225, 3000000, "93% copying",
     "Speed: 1024.000 (KBytes/sec)", "Time: 3 min 31 sec"},
    {"3 GiB file at 1 B/s", 3 * GiB, 0, "1", 3221225, 0, "0% copying", "Speed: 0.001 (KBytes/sec)",
     "Time: 53687091 min 12 sec"},
    {"zero elapsed time: empty speed", 5000000, 2048, "", 5000, 2, "0% copying", "Speed: 0.000 (KBytes/sec)",
     nullptr},
    {"speed not a number", 5000000, 2048, "12x", 5000, 2, "0% copying", "Speed: 0.000 (KBytes/sec)", nullptr},
    {"zero size", 0, 0, "100", 1, 0, "0% copying", "Speed: 0.098 (KBytes/sec)", "Time: 0 min 0 sec"},
    {"small file part done", 500, 200, "100", 1, 0, "0% copying", "Speed: 0.098 (KBytes/sec)", "Time: 0 min 3 sec"},
    {"small file done", 500, 500, "100", 1, 1, "100% copying", "Speed: 0.098 (KBytes/sec)", "Time: 0 min 0 sec"},
    {"1500 bytes: rounding past the bar's end", 1500, 1500, "100", 1, 1, "100% copying",
     "Speed: 0.098 (KBytes/sec)", "Time: 0 min 0 sec"},
    {"more done than the size", 2000, 3000, "100", 2, 2, "100% copying", "Speed: 0.098 (KBytes/sec)", nullptr},
};

// Chains the functions as a progress display needs them: size to bar maximum, maximum to position,
// position to percent and caption, and separately speed text to rate to seconds left.
TEST(TransferMathTest, FormulaTable)
{
    for (const FormulaCase& c : kFormulaCases) {
        SCOPED_TRACE(c.what);
        const qint64 max = FileBarMax(c.size);
        const qint64 pos = FileBarPosition(c.done, c.size, max);
        EXPECT_EQ(max, c.barMax);
        EXPECT_EQ(pos, c.barPos);
        // The percentage comes from bar units, not bytes. That is why 200 of 500 bytes reads 0%:
        // the bar has a single unit and it is not reached yet.
        EXPECT_EQ(CopyingCaption(Percent(pos, max)), QString(c.caption));
        const qint64 rate = RateFromText(c.speed);
        EXPECT_EQ(SpeedText(rate), QString(c.speedLine));
        // SecondsLeft reports through its return value whether a time can be shown at all; seconds
        // is compared only when it returned true.
        qint64 seconds = -1;
        const bool shown = SecondsLeft(c.size, c.done, rate, seconds);
        EXPECT_EQ(shown, c.timeLine != nullptr);
        // Both conditions are needed because the check above does not end the test: a row that
        // wrongly yields a time has no text to compare with.
        if (shown && c.timeLine) {
            EXPECT_EQ(TimeText(seconds), QString(c.timeLine));
        }
    }
}

TEST(TransferMathTest, PercentRateAndUploadBars)
{
    struct PercentCase {
        qint64 pos, max;
        int expected;
    };
    // Only the first element names its type, because the list's type is deduced from it and the
    // bare braces that follow convert to it. 1/8 = 12.5 goes to the even 12 and 3/8 = 37.5 to the
    // even 38. A maximum of 0 gives 0 instead of a division by zero, a position past the end gives
    // 100, and the last row would overflow if pos were simply multiplied by 100 in 64 bits.
    for (const PercentCase& c : {PercentCase{1, 8, 12}, {3, 8, 38}, {0, 0, 0}, {5, 0, 0}, {2500, 5000, 50},
                                 {5000, 5000, 100}, {6000, 5000, 100}, {3 * GiB, 3 * GiB, 100},
                                 {std::numeric_limits<qint64>::max() / 2, std::numeric_limits<qint64>::max(), 50}})
        EXPECT_EQ(Percent(c.pos, c.max), c.expected) << c.pos << "/" << c.max;

    struct RateCase {
        const char* text;
        qint64 expected;
    };
    // The whole text must be a number that is not negative: "12x" gives 0, not 12. The last row is
    // beyond 32 bits.
    for (const RateCase& c : {RateCase{"", 0}, {"102400", 102400}, {"abc", 0}, {"-5", 0}, {"12x", 0},
                              {"5000000000", 5000000000LL}})
        EXPECT_EQ(RateFromText(c.text), c.expected) << c.text;

    // "All" bar of an upload: total / 1000 rounded; each file adds size / 1000 rounded down.
    struct BarCase {
        qint64 bytes, max, step;
    };
    // Because the total is rounded and each step is cut, the steps can add up to less than the
    // maximum: 999 bytes make a bar of 1 but a step of 0, and 2501 bytes a bar of 3 but a step of
    // 2.
    for (const BarCase& c : {BarCase{0, 0, 0}, {999, 1, 0}, {1500, 2, 1}, {2500, 2, 2}, {2501, 3, 2},
                             {3 * GiB, 3221225, 3221225}, {5 * GiB + 500, 5368710, 5368709}})
        EXPECT_TRUE(AllBarMax(c.bytes) == c.max && AllBarStep(c.bytes) == c.step) << c.bytes;

    EXPECT_EQ(CompleteText(), QString("Copying complete!!! Please wait while save file"));
}

TEST(TransferMathTest, FolderOfToLine)
{
    // The folder is what follows "To:" up to and including the last slash, and is empty when there
    // is no slash. A blank after the colon is kept, so " /pub/" does not look like an absolute
    // local path; the Open folder test below relies on that difference between downloads and
    // uploads.
    struct Case {
        const char* line;
        const char* folder;
    };
    for (const Case& c : {Case{"To:/home/u/a.txt", "/home/u/"}, {"To: /pub/a.txt", " /pub/"}, {"To:", ""},
                          {"To:name.txt", ""}, {"", ""}, {"To:/", "/"}})
        EXPECT_EQ(FolderOfToLine(c.line), QString(c.folder)) << c.line;
}

// ---------------------------------------------------------------------------
// The window

class TTestHost : public ISessionHost {
public:
    // A real engine and a real list model stand behind the window, so the Abort test can watch
    // their state directly. The other host calls are recorded, counted or ignored.
    TFtpClient Ftp;
    RemoteListModel Files;
    TScriptedPrompt Answers;
    // Texts and page captions are kept in call order, so a test can check the last one or the
    // whole sequence.
    QStringList StateTexts, Pages;
    int Commands = 0, ListChanges = 0;

    TFtpClient& RuzIveDarezi() override { return Ftp; }
    RemoteListModel& ServerFiles() override { return Files; }
    IPrompt& Prompt() override { return Answers; }
    void Log(const QString&) override {}
    void ShowStateText(const QString& text) override { StateTexts << text; }
    void UpdateCommands() override { ++Commands; }
    void ShowPage(const QString& caption) override { Pages << caption; }
    QString MailAddress() override { return {}; }
    QString ProxyServer() override { return {}; }
    void PlaySetting(const QString&) override {}
    void RemoteListChanged() override { ++ListChanges; }
    // typeText and image are output parameters and get fixed values; the icon is left as the
    // caller passed it.
    void FileType(const QString&, QString& typeText, int& image, QIcon&) override
    {
        typeText = "File";
        image = 0;
    }
    void SetDropWindowConnected(bool) override {}
};

// Counts events of one type a widget receives.
class TEventCounter : public QObject {
public:
    // The counter must not be destroyed before the events of interest are over; Qt removes a
    // filter by itself when the filter object dies.
    TEventCounter(QObject* target, QEvent::Type type) : m_type(type) { target->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_type)
            ++Count;
        // Returning false lets the event go on to the widget. Returning true would swallow the
        // paint events being counted, and nothing would be drawn.
        return false;
    }

private:
    QEvent::Type m_type;
};

class StatusFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake clock goes in before the window is built, so no part of the window's life runs
        // on real time readings.
        TClock::SetInstance(&Clock);
        Form = std::make_unique<TStatusForm>(Host);
        // The window asks for the speed text through this callback, so a test sets Speed before
        // the Progress call that should show it.
        Form->OnTransferSpeed = [this] { return Speed; };
    }
    void TearDown() override
    {
        // The window goes first, while the clock it was built under is still installed. The global
        // pointer is then cleared, because Clock dies with the fixture and would leave it dangling
        // for the next test.
        Form.reset();
        TClock::SetInstance(nullptr);
    }

    // Widgets are found by object name, so those names are part of what these tests fix. A renamed
    // widget gives a null pointer here and a crash, not a failed comparison.
    QString Text(const char* name) const { return Form->findChild<QLabel*>(name)->text(); }
    QProgressBar* Bar(const char* name) const { return Form->findChild<QProgressBar*>(name); }
    void Click(const char* name) { Form->findChild<QPushButton*>(name)->click(); }

    // Clock, Host, Speed and WalkFlags are declared before Form, so they are destroyed after it;
    // the window holds references or callbacks into them.
    TFakeClock Clock;
    TTestHost Host;
    QString Speed;
    TStopFlags WalkFlags;
    std::unique_ptr<TStatusForm> Form;
};

TEST_F(StatusFormTest, ControlsAndInitialTexts)
{
    EXPECT_EQ(Form->windowTitle(), QString("Status"));
    struct Initial {
        const char* name;
        const char* text;
    };
    for (const Initial& c : {Initial{"NawLabel", "0"}, {"SizeLabel", "0"}, {"CopyLabel", "Copy"}, {"ToLabel", "To"},
                             {"SpeedLabel", "Speed"}, {"TimeLabel", "Time"}})
        EXPECT_EQ(Text(c.name), QString(c.text)) << c.name;
    for (const char* bar : {"StatusProgressBar", "AllFilesProgress", "FilesProgress", "Animate1"})
        EXPECT_NE(Bar(bar), nullptr) << bar;
    struct Button {
        const char* name;
        const char* caption;
    };
    for (const Button& b : {Button{"StopButton", "Stop"}, {"StopAllButton", "Stop All"}, {"AbortButton", "Abort"},
                            {"OpenFolderButton", "Open folder"}, {"CloseButton", "Close"}}) {
        auto* button = Form->findChild<QPushButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), QString(b.caption));
    }
    auto* check = Form->findChild<QCheckBox*>("CloseStatus");
    ASSERT_NE(check, nullptr);
    // isHidden tells that the box itself was hidden. isVisible would be false for any child here,
    // since the window has not been shown yet.
    EXPECT_TRUE(check->isHidden());
    EXPECT_EQ(check->text(), QString("Close this dialog window when transfer complete"));
    EXPECT_TRUE(Form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Form->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(StatusFormTest, ShowingStartsTimerAndAnimationClosingResets)
{
    Form->BeginCommand(0, 0);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->AnimationActive());
    EXPECT_TRUE(Form->findChild<QTimer*>("Timer1")->isActive());
    EXPECT_EQ(Form->height(), 325);
    // BeginCommand turns the host to the message page, and EndCommand turns it back to the
    // server's directory, as checked at the end.
    EXPECT_EQ(Host.Pages, QStringList{"Messages"}); // where a failure is told

    Form->BeginFile("Copy:a.bin", "To:/tmp/a.bin", 5000000);
    // The advance takes the clock past the refresh interval, so the next Progress draws at once
    // instead of being held back.
    Clock.Advance(1000);
    Form->Progress(2500000);
    EXPECT_EQ(Form->windowTitle(), QString("50% copying"));

    Form->EndCommand();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->AnimationActive());
    EXPECT_FALSE(Form->findChild<QTimer*>("Timer1")->isActive());
    // The two byte counters go back to "0", while the descriptive lines become empty instead of
    // returning to their initial words such as "Copy".
    for (const char* name : {"NawLabel", "SizeLabel"})
        EXPECT_EQ(Text(name), QString("0")) << name;
    for (const char* name : {"CopyLabel", "ToLabel", "TimeLabel", "SpeedLabel"})
        EXPECT_EQ(Text(name), QString()) << name;
    for (const char* name : {"StatusProgressBar", "AllFilesProgress", "FilesProgress"})
        EXPECT_EQ(Bar(name)->value(), 0) << name;
    EXPECT_EQ(Form->windowTitle(), QString("50% copying")); // the caption stays
    EXPECT_EQ(Host.Pages.last(), QString("Server Directory"));
}

// The window after one progress event, for the cases of the formula table.
TEST_F(StatusFormTest, LabelsAfterProgressFollowTheTable)
{
    // The command has no totals, so the caption follows the single file's share, which is what the
    // table lists. All rows run within this one command, each as a new file.
    Form->BeginCommand(0, 0);
    for (const FormulaCase& c : kFormulaCases) {
        SCOPED_TRACE(c.what);
        Form->BeginFile(QString("Copy:f"), QString("To:/tmp/f"), c.size);
        // Flush puts any texts still waiting on screen, so the labels can be read without moving
        // the clock.
        Form->Flush();
        EXPECT_EQ(Text("SizeLabel"), QString::number(c.size));
        EXPECT_EQ(Text("TimeLabel"), QString()); // a new file clears the end line
        Speed = c.speed;
        Clock.Advance(1000);
        Form->Progress(c.done);
        EXPECT_EQ(Text("NawLabel"), QString::number(c.done));
        // The counts reach ten digits for the 3 GiB rows, so the labels must be wide enough for
        // the text they hold now.
        for (const char* name : {"NawLabel", "SizeLabel"}) { // never cut
            const QLabel* l = Form->findChild<QLabel*>(name);
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text())) << name;
        }
        EXPECT_EQ(Bar("StatusProgressBar")->maximum(), c.barMax);
        EXPECT_EQ(Bar("StatusProgressBar")->value(), c.barPos);
        EXPECT_EQ(Form->windowTitle(), QString(c.caption));
        // A full bar replaces the time by the completion text, even for the row where more was
        // done than the size. Rows with nothing done or no size are not checked for speed and
        // time.
        if (c.barPos == c.barMax) {
            EXPECT_EQ(Text("TimeLabel"), CompleteText());
        } else if (c.done != 0 && c.size != 0) {
            EXPECT_EQ(Text("SpeedLabel"), QString(c.speedLine));
            EXPECT_EQ(Text("TimeLabel"), c.timeLine ? QString(c.timeLine) : QString());
        }
    }
}

TEST_F(StatusFormTest, ProgressIsCoalescedAndCatchesUp)
{
    Form->BeginCommand(0, 0);
    Form->BeginFile("Copy:a", "To:/tmp/a", 5000000);
    Clock.Advance(1000);
    Form->Progress(1000000);
    EXPECT_EQ(Text("NawLabel"), QString("1000000"));
    // Within the refresh interval nothing changes on screen...
    Clock.Advance(TStatusForm::RefreshIntervalMs - 1);
    // One millisecond short of the interval: the count is taken in but neither label nor caption
    // moves.
    Form->Progress(2500000);
    EXPECT_EQ(Text("NawLabel"), QString("1000000"));
    EXPECT_EQ(Form->windowTitle(), QString("20% copying"));
    // ...until the interval is over,
    Clock.Advance(1);
    // The boundary counts as over: exactly RefreshIntervalMs after the last drawing the new count
    // is shown, 2600000 of 5000000 being 52%.
    Form->Progress(2600000);
    EXPECT_EQ(Text("NawLabel"), QString("2600000"));
    EXPECT_EQ(Form->windowTitle(), QString("52% copying"));
    // and a last count within the interval still reaches the screen once the events pause.
    Form->Progress(5000000);
    EXPECT_EQ(Text("NawLabel"), QString("2600000"));
    // No further Progress call and no clock advance follow, so the waiting count has to be drawn
    // from the event loop. Without this the window could stay on an old number after the last
    // event.
    EXPECT_TRUE(PumpUntil([&] { return Text("NawLabel") == "5000000"; }, 2000));
    EXPECT_EQ(Form->windowTitle(), QString("100% copying"));
    EXPECT_EQ(Text("TimeLabel"), CompleteText());
}

TEST_F(StatusFormTest, StopButtonsSetFlagsAndAbortAtNextProgress)
{
    struct Case {
        const char* button;
        bool stopAll, visibleAfter;
    };
    // The form works on this very object, not on a copy: the clicks below are seen through it, and
    // the form sees the reset at the start of each case.
    TStopFlags& walkFlags = WalkFlags; // the walk's flags, shared
    Form->SetStopFlags(walkFlags);
    for (const Case& c : {Case{"StopButton", false, false}, {"StopAllButton", true, true}}) {
        SCOPED_TRACE(c.button);
        // Assigning a fresh value clears what the previous button left, above all StopAll, while
        // the object the form refers to stays the same.
        walkFlags = TStopFlags();
        Form->BeginCommand(0, 0);
        Form->BeginFile("Copy:a", "To:/tmp/a", 5000000);
        bool abort = false;
        Form->RuzIveDareziProgress(1000, abort);
        EXPECT_FALSE(abort);

        Click(c.button);
        // Stop All implies stopping the current file too; StopAll on its own does not abort a
        // running transfer, as the third progress call shows.
        EXPECT_TRUE(walkFlags.StopCurrent);
        EXPECT_EQ(walkFlags.StopAll, c.stopAll);
        // Stop hides the window and the transfers go on in the status bar; Stop All leaves it open
        // until EndCommand.
        EXPECT_EQ(Form->isVisible(), c.visibleAfter);

        // The click itself aborts nothing. The next progress event hands the request to the engine
        // through abort and clears StopCurrent, so one click costs one file.
        Form->RuzIveDareziProgress(3000, abort);
        EXPECT_TRUE(abort);
        EXPECT_FALSE(walkFlags.StopCurrent); // taken: the next file runs
        // StopAll stays set because it is meant for the walk, which has to read it after the file
        // has ended.
        EXPECT_EQ(walkFlags.StopAll, c.stopAll);
        abort = false;
        Form->RuzIveDareziProgress(4000, abort);
        EXPECT_FALSE(abort);
        // BeginCommand has already recorded "Messages"; clearing the list leaves only the page
        // change made by EndCommand.
        Host.Pages.clear();
        Form->EndCommand(); // resets a hidden window too
        EXPECT_FALSE(Form->isVisible());
        EXPECT_EQ(Text("SizeLabel"), QString("0"));
        EXPECT_EQ(Text("CopyLabel"), QString());
        EXPECT_EQ(Host.Pages, QStringList{"Server Directory"});
    }
}

TEST_F(StatusFormTest, HiddenWindowSendsProgressToStatusBar)
{
    Form->BeginCommand(0, 0);
    Form->BeginFile("Copy:a", "To:/tmp/a", 5000000);
    Clock.Advance(1000);
    Form->Progress(1000);
    // Stop is used here as the way to hide the window in the middle of a command.
    Click("StopButton");

    // Without a callback, the host's status bar panel.
    Clock.Advance(1000);
    Form->Progress(2000);
    EXPECT_EQ(Host.StateTexts, QStringList{"2000"});
    EXPECT_EQ(Text("NawLabel"), QString("1000"));

    // With the main window's callback, the callback; still coalesced.
    QStringList routed;
    Form->OnStatusText = [&](const QString& t) { routed << t; };
    Form->BeginFile("Copy:b", "To:/tmp/b", 5000000);
    Clock.Advance(1000);
    // The clock stands still during the thousand calls, so only the first count, 100, goes out at
    // once; the last, 100000, arrives while events are pumped.
    for (qint64 n = 1; n <= 1000; ++n)
        Form->Progress(n * 100);
    // An ASSERT, because first() and last() must not be called on an empty list.
    ASSERT_FALSE(routed.isEmpty());
    EXPECT_EQ(routed.first(), QString("100"));
    EXPECT_TRUE(PumpUntil([&] { return routed.last() == "100000"; }, 2000));
    EXPECT_LE(routed.size(), 10);
    // Once a callback is set, the host's own panel gets nothing more: it still holds the single
    // text from before.
    EXPECT_EQ(Host.StateTexts, QStringList{"2000"});
    EXPECT_EQ(Text("NawLabel"), QString("1000")); // a hidden window's labels wait
}

TEST_F(StatusFormTest, AbortButtonAbortsEngineAndEmptiesRemoteList)
{
    RemoteEntry e;
    e.Name = "a.txt";
    e.Size = "10";
    // The list gets one entry so that emptying it can be seen.
    Host.Files.AddEntry(e, "File", 0, QIcon());
    ASSERT_EQ(Host.Files.rowCount(), 1);
    QList<TFtpState> states;
    // The engine was never connected, so the abort is observed by its state change alone. All
    // states are collected, as ftpAbort need not be the last one.
    Host.Ftp.OnStateChange = [&](TCustomFtpCli& sender) { states << sender.State(); };
    Form->BeginCommand(0, 0);
    Click("AbortButton");
    EXPECT_TRUE(states.contains(ftpAbort));
    EXPECT_EQ(Host.Files.rowCount(), 0);
    // Exactly one update of the commands and one list change in the whole test: neither
    // BeginCommand nor a second path may add another.
    EXPECT_EQ(Host.Commands, 1);
    EXPECT_EQ(Host.ListChanges, 1);
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(StatusFormTest, OpenFolderOpensOnlyAnExistingLocalFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = QDir(tmp.path()).absolutePath();
    struct Case {
        QString toLine;
        QString opened; // empty: nothing opened
    };
    const Case cases[] = {
        {"To:" + dir + "/file.bin", dir + "/"},                // a download
        {"To: " + dir + "/file.bin", QString()},              // an upload's remote path
        {"To:" + dir + "/missing/file.bin", QString()},       // no such folder
        {"To:file.bin", QString()},                           // no folder part
    };
    Form->BeginCommand(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toLine.toStdString());
        // A new recorder for each case, so an address opened in one case cannot satisfy or spoil
        // the next.
        Platform::TUrlRecorder rec;
        Form->BeginFile("Copy:file.bin", c.toLine, 10);
        Click("OpenFolderButton");
        if (c.opened.isEmpty())
            EXPECT_TRUE(rec.Opened.isEmpty());
        else
            EXPECT_EQ(rec.Opened, QList<QUrl>{QUrl::fromLocalFile(c.opened)});
    }
}

TEST_F(StatusFormTest, UploadBarsCountBytesAndFiles)
{
    // The steps are 3221225, 1 and 0 units, 3221226 in all, against a maximum of 3221228. The bar
    // may thus end slightly short, and the loop expects just that.
    const qint64 sizes[] = {3 * GiB, 1500, 999};
    Form->BeginCommand(3 * GiB + 1500 + 999, 3);
    EXPECT_EQ(Bar("AllFilesProgress")->maximum(), 3221228); // 3221227.971 rounded
    EXPECT_EQ(Bar("FilesProgress")->maximum(), 3);
    qint64 units = 0;
    int files = 0;
    for (qint64 size : sizes) {
        Form->BeginFile("Copy: f", "To: /pub/f", size);
        Form->FileDone(size);
        Form->Flush();
        units += size / 1000;
        EXPECT_EQ(Bar("AllFilesProgress")->value(), units);
        EXPECT_EQ(Bar("FilesProgress")->value(), ++files);
    }
    // A command without totals: the bars stay empty, never busy indicators.
    Form->EndCommand();
    Form->BeginCommand(0, 0);
    for (const char* name : {"AllFilesProgress", "FilesProgress"}) {
        // In Qt a progress bar whose minimum and maximum are both 0 turns into a moving busy
        // indicator, so the maximum must stay above 0 even without totals.
        EXPECT_GT(Bar(name)->maximum(), 0) << name;
        EXPECT_EQ(Bar(name)->value(), 0) << name;
    }
}

// A folder download learns its files as it lists folders: the bars grow with
// them and fill as the files come down.
TEST_F(StatusFormTest, DownloadBarsGrowWithEachListedFolder)
{
    Form->BeginCommand(4000, 1);
    Form->BeginFile("Copy:a", "To:/tmp/a", 4000);
    Clock.Advance(1000);
    Form->Progress(2500);
    // 2500 bytes of the running file count as 2 units before the file is done. FileDone must then
    // replace this part, not add to it: the value becomes 4, not 6.
    EXPECT_EQ(Bar("AllFilesProgress")->value(), 2); // moves with the running file
    Form->FileDone(4000);
    // The totals are added to those from BeginCommand, 4000 + 6000 bytes and 1 + 2 files, and what
    // is already done keeps its value.
    Form->AddToCommand(6000, 2);
    EXPECT_EQ(Bar("AllFilesProgress")->maximum(), 10);
    EXPECT_EQ(Bar("AllFilesProgress")->value(), 4);
    EXPECT_EQ(Bar("FilesProgress")->maximum(), 3);
    EXPECT_EQ(Bar("FilesProgress")->value(), 1);
    for (const char* f : {"b", "c"}) {
        // Each file adds 3 units to the 4 already there, so the bar ends at exactly 10.
        Form->BeginFile(QString("Copy:") + f, QString("To:/tmp/") + f, 3000);
        Form->FileDone(3000);
    }
    Form->Flush();
    EXPECT_EQ(Bar("AllFilesProgress")->value(), 10);
    EXPECT_EQ(Bar("FilesProgress")->value(), 3);
}

// The caption: "Status" when a command starts, whatever the command before
// left; the current file's share for one file; the whole command's share
// when it holds several, so small files do not read "100%" from the first.
TEST_F(StatusFormTest, CaptionTellsTheShareOfTheCommandDone)
{
    Form->BeginCommand(0, 0);
    Form->BeginFile("Copy:a", "To:/tmp/a", 2000);
    Clock.Advance(1000);
    Form->Progress(2000);
    EXPECT_EQ(Form->windowTitle(), QString("100% copying"));
    // The caption survives EndCommand, so the "Status" checked next must come from BeginCommand.
    Form->EndCommand();

    Form->BeginCommand(4000, 4);
    EXPECT_EQ(Form->windowTitle(), QString("Status"));
    Form->BeginFile("Copy:a", "To:/tmp/a", 1000);
    Clock.Advance(1000);
    Form->Progress(1000);
    // 1000 of the command's 4000 bytes. The file itself is complete, and its own share would read
    // 100%.
    EXPECT_EQ(Form->windowTitle(), QString("25% copying"));
    Form->FileDone(1000);
    Form->BeginFile("Copy:b", "To:/tmp/b", 1000);
    Clock.Advance(1000);
    Form->Progress(500);
    EXPECT_EQ(Form->windowTitle(), QString("38% copying")); // 1500 of 4000, 37.5 to the even 38
    Form->EndCommand();

    // Files of unknown size: the share of files done.
    Form->BeginCommand(0, 4);
    Form->BeginFile("Copy:a", "To:/tmp/a", 0);
    Form->FileDone(0);
    Form->BeginFile("Copy:b", "To:/tmp/b", 0);
    Clock.Advance(1000);
    Form->Progress(10);
    // With no total of bytes the caption goes by files, 1 of 4; the 10 bytes of the running file
    // do not count.
    EXPECT_EQ(Form->windowTitle(), QString("25% copying"));
}

TEST_F(StatusFormTest, CloseStatusSetting)
{
    for (bool value : {false, true}) {
        {
            // The inner block ends this settings object before LoadSettings reads through another
            // one.
            TSettings s;
            s.WriteBool("CloseStatus", value);
        }
        Form->LoadSettings(TSettings());
        EXPECT_EQ(Form->CloseStatusChecked(), value);
        // The box is turned to the opposite of what was loaded, so SaveSettings cannot pass by
        // leaving the stored value alone.
        Form->SetCloseStatusChecked(!value);
        TSettings out;
        Form->SaveSettings(out);
        EXPECT_EQ(out.ReadString("CloseStatus", QString()), QString(value ? "0" : "1"));
    }
    TSettings s;
    s.Remove("CloseStatus");
    // Cleared first, so the checked box below can only come from the default used when the key is
    // missing.
    Form->SetCloseStatusChecked(false);
    Form->LoadSettings(s);
    EXPECT_TRUE(Form->CloseStatusChecked());
}

// A block-by-block transfer: 100,000 progress events over 100 s of program
// time with the event loop running in between must not paint the byte count
// anywhere near once per event.
TEST_F(StatusFormTest, HundredThousandProgressEventsDoNotRepaintPerEvent)
{
    Form->BeginCommand(0, 0);
    Form->BeginFile("Copy:big.bin", "To:/tmp/big.bin", 3 * GiB);
    // A window that is not exposed gets no paint events, and the count would prove nothing. The
    // counters are installed after this, which keeps the first drawing out of them.
    ASSERT_TRUE(PumpUntil([&] { return Form->windowHandle() && Form->windowHandle()->isExposed(); }, 5000));
    QLabel* naw = Form->findChild<QLabel*>("NawLabel");
    TEventCounter paints(naw, QEvent::Paint);
    TEventCounter titles(Form.get(), QEvent::WindowTitleChange);
    QElapsedTimer real;
    real.start();
    constexpr int Events = 100000;
    for (int i = 1; i <= Events; ++i) {
        // One millisecond of program time for each event. The real stopwatch runs beside it
        // because refreshes can also come from the event loop, and the bound has to allow for
        // both.
        Clock.Advance(1);
        Form->Progress(qint64(i) * 2048);
        // Events are handled every fifth step, giving queued paints and timers a chance to run;
        // without it Qt could merge all the repaints and hide a window that asks for too many.
        if (i % 5 == 0)
            QCoreApplication::processEvents();
    }
    Form->Flush();
    QCoreApplication::processEvents();
    const qint64 elapsed = real.elapsed();
    EXPECT_EQ(naw->text(), QString::number(qint64(Events) * 2048));
    EXPECT_GT(paints.Count, 0);
    // At most one refresh per interval of program time plus one per interval of real time.
    const qint64 bound = (Events + elapsed) / TStatusForm::RefreshIntervalMs + 20;
    EXPECT_LE(paints.Count, bound) << "paints " << paints.Count << " in " << elapsed << " ms";
    // There are only 101 different captions, 0% to 100%, so the title may change at most when the
    // percentage does.
    EXPECT_LE(titles.Count, 101);
}

// The window on a real transfer: "Stop" during the second of three downloads
// aborts that file only; the third comes down whole and, the window being
// hidden, its progress reaches the main status bar.
class StatusFormServerTest : public PyFtpdTest {
protected:
    TTestHost Host;
};

TEST_F(StatusFormServerTest, StopDuringSecondOfThreeFilesGoesOnWithTheThird)
{
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const qint64 size = 2 * 1024 * 1024;
    const QStringList names{"a.bin", "b.bin", "c.bin"};
    QList<QByteArray> data;
    for (int i = 0; i < names.size(); ++i) {
        // A different seed for each file, so contents saved under the wrong name would not match.
        data << RandomBytes(size, 40 + i);
        QFile f(Server.Root() + "/" + names[i]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data.last());
    }

    TFtpClient& ftp = Host.Ftp;
    ftp.SetHostName("127.0.0.1");
    ftp.SetPort(QString::number(Server.Port()));
    ftp.SetUserName(PyFtpdServer::User());
    ftp.SetPassWord(PyFtpdServer::Password());
    ftp.SetTimeout(20);
    ftp.SetPassive(true);
    ASSERT_TRUE(ftp.Open());
    ASSERT_TRUE(ftp.User());
    ASSERT_TRUE(ftp.Pass());
    // Binary type is needed: in FTP's ASCII type line ends may be converted, which would alter the
    // random bytes.
    ASSERT_TRUE(ftp.TypeBinary());

    TStatusForm form(Host);
    QStringList statusBar;
    form.OnStatusText = [&](const QString& t) { statusBar << t; };
    int current = -1;
    // The form handles the event before the click is made, so the abort comes with the following
    // event.
    ftp.OnProgress = [&](TCustomFtpCli&, qint64 count, bool& abort) {
        form.RuzIveDareziProgress(count, abort);
        // The visibility check lets the button be clicked once only, since Stop hides the window.
        // Further clicks on later events would set StopCurrent again after it was taken, and the
        // third file would be aborted as well.
        if (current == 1 && count >= 256 * 1024 && form.isVisible())
            form.findChild<QPushButton*>("StopButton")->click();
    };

    form.BeginCommand(0, 0);
    QList<bool> ok;
    // The loop counter lives outside the loop because the progress handler reads it to recognise
    // the second file.
    for (current = 0; current < names.size(); ++current) {
        const QString path = local.filePath(names[current]);
        form.BeginFile("Copy:" + names[current], "To:" + path, size);
        ftp.SetHostFileName(names[current]);
        ftp.SetLocalFileName(path);
        ok << ftp.Get();
        if (current == 0) {
            // Shown in the window. The engine reports before every read, so
            // the last count is the size less the last block: 99.9%.
            form.Flush();
            EXPECT_TRUE(statusBar.isEmpty());
            // With the last block missing the bar stands at 2095 of 2097 units, 99.9%, which
            // rounds to 100%.
            EXPECT_EQ(form.windowTitle(), QString("100% copying"));
            EXPECT_GE(form.findChild<QLabel*>("NawLabel")->text().toLongLong(), size - 2048);
        }
    }
    // Starting the third file does not bring the window back; it stays hidden for the rest of the
    // command.
    EXPECT_FALSE(form.isVisible());
    form.EndCommand();

    EXPECT_EQ(ok, (QList<bool>{true, false, true}));
    auto read = [&](const QString& name) {
        QFile f(local.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Compared inside EXPECT_TRUE so that a mismatch does not print two megabytes of data.
    EXPECT_TRUE(read("a.bin") == data[0]);
    // An aborted file may be left partly written or be missing; a missing one reads as empty and
    // passes too.
    EXPECT_LT(read("b.bin").size(), size);
    EXPECT_TRUE(read("c.bin") == data[2]);
    ASSERT_FALSE(statusBar.isEmpty());
    const qint64 last = statusBar.last().toLongLong();
    // The final count is below the size because it was reported before the last block was read.
    EXPECT_TRUE(last >= size - 2048 && last < size) << last;
    EXPECT_FALSE(form.StopCurrent());
    EXPECT_FALSE(form.StopAll());
}

} // namespace
