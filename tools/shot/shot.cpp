// rovevu_shot HOST PORT USER PASSWORD FOLDER OUT.png
// Starts the main window, connects with the Quick connect fields, opens FOLDER,
// selects a few rows and saves a picture of the whole screen.
#include "ConnectForm.h"
#include "Main.h"
#include "Settings.h"
#include "RemoteListModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <cstdio>

static void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ruz IVE Darezi");
    const QStringList a = app.arguments();
    if (a.size() < 7) {
        std::fprintf(stderr, "usage: rovevu_shot HOST PORT USER PASSWORD FOLDER OUT.png [LOCAL_FOLDER]\n");
        return 2;
    }
    // A first start's window, with its own settings and data folder; the
    // tips window would cover it.
    QTemporaryDir home;
    qputenv("ROVEVU_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    {
        TSettings s;
        s.WriteBool("ShowTipsOfDay", false);
        s.Sync();
    }
    TFTPMainForm main({});
    main.resize(1100, 720);
    main.move(0, 0);
    main.show();
    Wait(500);
    QObject& form = main.ConnectForm();
    auto set = [&](const char* name, const QString& v) {
        if (auto* e = form.findChild<QLineEdit*>(name))
            e->setText(v);
    };
    set("HostEdit", a[1]);
    set("PortEdit", a[2]);
    set("NameEdit", a[3]);
    set("PassEdit", a[4]);
    set("RemoteDirEdit", a[5]);
    if (auto* b = form.findChild<QAbstractButton*>("PassiveCheckBox"))
        b->setChecked(true);
    main.ConnectWithDialogFields();
    Wait(800);
    if (QAction* report = main.Action(qEnvironmentVariableIsSet("SHOT_LIST") ? "AsListAction" : "AsReportAction"))
        report->trigger();
    main.SelectRemoteRows({3, 4, 5});
    if (a.size() > 7)
        main.SetLocalFolder(a[7]);
    main.ShowPage("Messages");
    Wait(800);
    const QPixmap shot = QApplication::primaryScreen()->grabWindow(0);
    if (!shot.save(a[6])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(a[6]));
        return 1;
    }
    main.close();
    return 0;
}
