#include "LoadingForm.h"
#include "Main.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Ruz IVE Darezi");
    QApplication::setApplicationDisplayName("Ruz IVE Darezi");

    auto* splash = new TLoadingForm;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    TFTPMainForm main(app.arguments().mid(1));
    main.show();
    delete splash;
    return app.exec();
}
