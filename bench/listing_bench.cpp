// Listing benchmark: a folder of many entries on a real server, timed from
// the start of "Reread files list" to the sorted list painted in the main
// window, against curl fetching the same LIST in the same run.
//
// listing_bench HOST PORT USER PASSWORD FOLDER [--rounds N]
#include "ConnectForm.h"
#include "Ftpcli.h"
#include "Main.h"
#include "Settings.h"
#include "RemoteListModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home; // settings and data files of this run only
    qputenv("ROVEVU_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    QStringList a = app.arguments();
    int rounds = 3;
    const int ri = a.indexOf("--rounds");
    if (ri > 0 && ri + 1 < a.size()) {
        rounds = qMax(1, a[ri + 1].toInt());
        a.remove(ri, 2);
    }
    if (a.size() < 6) {
        std::fprintf(stderr, "usage: listing_bench HOST PORT USER PASSWORD FOLDER [--rounds N]\n");
        return 2;
    }
    const QString host = a[1], port = a[2], user = a[3], pass = a[4], folder = a[5];

    {
        TSettings s; // the tips window would wait for a click
        s.WriteBool("ShowTipsOfDay", false);
        s.Sync();
    }
    TFTPMainForm main({});
    main.resize(1000, 700);
    main.show();
    Pump(200);
    auto set = [&](const char* name, const QString& v) {
        if (auto* e = main.ConnectForm().findChild<QLineEdit*>(name))
            e->setText(v);
    };
    set("HostEdit", host);
    set("PortEdit", port);
    set("NameEdit", user);
    set("PassEdit", pass);
    set("RemoteDirEdit", folder);
    if (auto* b = main.ConnectForm().findChild<QAbstractButton*>("PassiveCheckBox"))
        b->setChecked(true);
    main.ConnectWithDialogFields();
    main.Action("AsReportAction")->trigger();
    Pump(200);
    const int rows = main.ServerFiles().RowCount();
    std::printf("connected, %d rows in %s\n", rows, qPrintable(folder));
    if (rows == 0)
        return 1;

    const QString url = QString("ftp://%1:%2@%3:%4%5/").arg(user, pass, host, port, folder);
    std::vector<double> ours;
    std::vector<double> theirs;
    auto* view = main.findChild<QTreeView*>("ServerFileListReport");
    for (int r = 0; r < rounds; ++r) {
        // Ours: reread, then wait for the request-done sort and a repaint.
        QElapsedTimer t;
        t.start();
        main.Action("GetDirAction")->trigger();
        QApplication::processEvents(); // the posted request-done sorts the rows
        if (view)
            view->viewport()->repaint();
        ours.push_back(t.nsecsElapsed() / 1e9);
        if (main.ServerFiles().RowCount() != rows) {
            std::fprintf(stderr, "row count changed: %d\n", main.ServerFiles().RowCount());
            return 1;
        }

        QProcess curl;
        t.restart();
        curl.start("curl", {"-s", "-o", "/dev/null", url});
        curl.waitForFinished(120000);
        theirs.push_back(t.nsecsElapsed() / 1e9);
        if (curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %d\n", curl.exitCode());
            return 1;
        }
        std::printf("round %d: ours %.3f s, curl %.3f s\n", r + 1, ours.back(), theirs.back());
        std::fflush(stdout);
    }
    const double mo = Median(ours);
    const double mt = Median(theirs);
    std::printf("\n%d entries: ours median %.3f s, curl median %.3f s, ours/curl %.2f\n", rows, mo, mt, mo / mt);
    main.close();
    return 0;
}
