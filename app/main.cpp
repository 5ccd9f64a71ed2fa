/*
 * Runs one of two programs from one entry point: --run-collection as first argument runs the named
 * collection under a QCoreApplication and returns its result, anything else opens the main window
 * behind a splash.
 */
#include "AppIcon.h"
#include "LoadingForm.h"
#include "Main.h"
#include "RunCollection.h"

#include <QApplication>

#include <cstring>

int main(int argc, char** argv)
{
    // A collection run for timers and cron: no window, no display needed.
    if (argc >= 2 && std::strcmp(argv[1], "--run-collection") == 0) {
        QCoreApplication core(argc, argv);
        if (argc != 3) {
            std::fputs("usage: RovEVU --run-collection NAME\n", stderr);
            return 2;
        }
        return RunCollectionCommand(QString::fromLocal8Bit(argv[2]), stdout);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ruz IVE Darezi");
    QApplication::setApplicationDisplayName("Ruz IVE Darezi");
    QApplication::setWindowIcon(Platform::ClientIcon());

    auto* splash = new TLoadingForm;
    splash->show();
    // No event loop runs yet, so the splash must be painted by hand.
    splash->repaint();
    QApplication::processEvents();

    TFTPMainForm main(app.arguments().mid(1));
    main.show();
    delete splash;
    return app.exec();
}
