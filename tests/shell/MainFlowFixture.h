// The main window driven as a user drives it: actions triggered, dialogs
// answered through the scripted prompt, rows clicked, against pyftpdlib and
// the scripted fake server. Each test gets its own program folder and clean
// settings; the window is shown, so its first-showing steps run.
#pragma once

#include "Autostart.h"
#include "ConnectForm.h"
#include "FakeFtpServer.h"
#include "Ftpcli.h"
#include "Main.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "PyFtpdServer.h"
#include "RemoteListModel.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace flow {

// Qt values turned into values GoogleTest prints readably, for EXPECT_QEQ.
template <class T>
const T& S(const T& v)
{
    return v;
}
inline std::string S(const QString& s) { return s.toStdString(); }
inline std::vector<std::string> S(const QStringList& l)
{
    std::vector<std::string> out;
    for (const QString& s : l)
        out.push_back(s.toStdString());
    return out;
}
inline std::vector<std::string> S(const QList<QByteArray>& l)
{
    std::vector<std::string> out;
    for (const QByteArray& s : l)
        out.push_back(s.toStdString());
    return out;
}
inline std::string S(const QByteArray& b) { return b.toStdString(); }
inline std::string S(const QPoint& p) { return QString("(%1, %2)").arg(p.x()).arg(p.y()).toStdString(); }
inline std::string S(const QSize& z) { return QString("%1 x %2").arg(z.width()).arg(z.height()).toStdString(); }

#define EXPECT_QEQ(a, b) EXPECT_EQ(::flow::S(a), ::flow::S(b))
#define ASSERT_QEQ(a, b) ASSERT_EQ(::flow::S(a), ::flow::S(b))

// One line of a UNIX listing, long enough for sizes and dates to be read.
inline QByteArray UnixLine(bool folder, qint64 size, const QString& name)
{
    return QString("%1rwxr-xr-x   2 owner    staff  %2 Jan  1 12:00 %3\r\n")
        .arg(folder ? 'd' : '-')
        .arg(size, 10)
        .arg(name)
        .toUtf8();
}

inline QStringList ToStrings(const QList<QByteArray>& lines)
{
    QStringList out;
    for (const QByteArray& l : lines)
        out << QString::fromUtf8(l);
    return out;
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every item below root by relative path, sorted: folders as "name/", files
// as "name=" and a hash of their bytes; two trees with the same list hold the
// same files.
inline QStringList TreeList(const QString& root)
{
    QStringList out;
    const QMap<QString, QByteArray> tree = TreeOf(root);
    for (auto it = tree.begin(); it != tree.end(); ++it)
        out << (it.key().endsWith('/') ? it.key() : it.key() + "=" + QString::number(qHash(it.value())));
    out.sort();
    return out;
}

// A left-button click or double click at a point of a widget, as the mouse
// delivers it.
inline void Click(QWidget* w, const QPoint& p, bool twice = false)
{
    const QPoint g = w->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
    if (twice) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release2(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &dbl);
        QApplication::sendEvent(w, &release2);
    }
}

// Double click on an item of a view; false when the item is not on screen.
inline bool DoubleClickItem(QAbstractItemView* view, const QModelIndex& index)
{
    if (!view || !index.isValid())
        return false;
    view->scrollTo(index);
    const QRect r = view->visualRect(index);
    if (!r.isValid() || !view->viewport()->rect().intersects(r))
        return false;
    Click(view->viewport(), r.center(), true);
    return true;
}

inline void ClickHeader(QHeaderView* header, int section)
{
    const QPoint p(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                   header->height() / 2);
    Click(header->viewport(), p);
}

inline void PressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

class MainFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(Home->isValid());
        m_oldHome = qgetenv("ROVEVU_HOME");
        qputenv("ROVEVU_HOME", Home->path().toLocal8Bit());
        // Closing the last window must not end the event loops the engine waits in.
        m_quitOnLastWindow = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);
        ClearSettings();
        QDir autostart(Platform::AutostartFolder());
        for (const QString& f : autostart.entryList({"Ruz IVE Darezi*"}, QDir::Files))
            autostart.remove(f);
        IPrompt::SetInstance(&Prompt);
    }

    void TearDown() override
    {
        if (Window)
            CloseWindow();
        IPrompt::SetInstance(nullptr);
        qputenv("ROVEVU_HOME", m_oldHome);
        QApplication::setQuitOnLastWindowClosed(m_quitOnLastWindow);
    }

    static void ClearSettings()
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Zaz", "FTP Client");
        s.clear();
        s.sync();
        // The tips window would wait for a click at every start.
        WriteSetting("ShowTipsOfDay", "0");
    }
    static QString Setting(const QString& name)
    {
        TSettings s;
        return s.ReadString(name, "<missing>");
    }
    static void WriteSetting(const QString& name, const QString& value)
    {
        TSettings s;
        s.WriteString(name, value);
        s.Sync();
    }
    static QString File(const QString& name) { return Platform::ProgramFile(name); }

    // A new main window, shown; the engine waits at most 10 s for any reply.
    TFTPMainForm& OpenWindow(const QStringList& args = {})
    {
        if (Window)
            CloseWindow();
        Window = std::make_unique<TFTPMainForm>(args);
        Window->RuzIveDarezi().SetTimeout(10);
        Window->show();
        PumpUntil([this] { return Window->isVisible(); }, 2000);
        return *Window;
    }
    void CloseWindow()
    {
        Window->close();
        Window.reset();
    }

    TFTPMainForm& W() { return *Window; }
    QAction* A(const char* name)
    {
        QAction* a = Window->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    template <class T>
    T* Child(QObject* root, const char* name)
    {
        T* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Quick connect: the dialog is answered with these fields, then the flow runs.
    void QuickConnect(const QString& host, quint16 port, const QString& user, const QString& pass,
                      const QString& dir = QString(), bool passive = true)
    {
        Prompt.AnswerDialog(true, {{"HostEdit", host},
                                   {"NameEdit", user},
                                   {"PassEdit", pass},
                                   {"RemoteDirEdit", dir},
                                   {"PortEdit", QString::number(port)},
                                   {"AutoButton", true},
                                   {"NoCaseButton", true},
                                   {"PassiveCheckBox", passive},
                                   {"MultiThread", true}});
        A("QuickConnectAction")->trigger();
    }

    // A fake server with a plain login whose LIST sends `listing`.
    static void StartFake(FakeFtpServer& s, const QByteArray& listing)
    {
        ASSERT_TRUE(s.Start());
        s.AddLoginReplies();
        s.SetCloseAfterQuit(true);
        FakeFtpServer::DownloadPlan plan;
        plan.Payload = listing;
        s.SetDownloadPlan("LIST", plan);
    }

    QStringList Log() const { return Window->MessageLines(); }
    bool LogHas(const QString& line) const { return Log().contains(line); }

    // The engine posts its request-done notifications; the list is sorted
    // when they arrive.
    static void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Names of the remote list in the order shown once the pending
    // notifications have arrived.
    QStringList Names() const
    {
        Settle();
        QStringList out;
        RemoteListModel& m = Window->ServerFiles();
        for (int r = 0; r < m.RowCount(); ++r)
            out << m.Caption(r);
        return out;
    }
    int RowOf(const QString& name) const { return Names().indexOf(name); }

    // The view of the remote list the user sees now (report or icons/list).
    QAbstractItemView* RemoteView()
    {
        auto* stack = Child<QStackedWidget>(Window.get(), "ServerFileList");
        return stack ? qobject_cast<QAbstractItemView*>(stack->currentWidget()) : nullptr;
    }
    bool DoubleClickRow(const QString& name)
    {
        const int row = RowOf(name);
        if (row < 0)
            return false;
        Window->SelectRemoteRows({row});
        return DoubleClickItem(RemoteView(), Window->ServerFiles().index(row, 0));
    }

    // Paths of the remote folder tree, one per node, in tree order.
    QStringList TreePaths()
    {
        QStringList out;
        QStandardItemModel* tree = Window->Session().RemoteDirTree();
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < tree->rowCount(parent); ++r) {
                const QModelIndex i = tree->index(r, 0, parent);
                out << Window->Session().TreePath(i);
                walk(i);
            }
        };
        walk(QModelIndex());
        return out;
    }
    QStringList TreeTexts()
    {
        QStringList out;
        QStandardItemModel* tree = Window->Session().RemoteDirTree();
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < tree->rowCount(parent); ++r) {
                const QModelIndex i = tree->index(r, 0, parent);
                out << i.data().toString();
                walk(i);
            }
        };
        walk(QModelIndex());
        return out;
    }

    TScriptedPrompt Prompt;
    std::unique_ptr<QTemporaryDir> Home;
    std::unique_ptr<TFTPMainForm> Window;

private:
    QByteArray m_oldHome;
    bool m_quitOnLastWindow = true;
};

} // namespace flow
