/*
 * Shows the installer's form, which needs the application object first, and runs the event loop.
 */
#include "InstallForm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Install");
    QApplication::setOrganizationName("Zaz");
    TInstallForm form;
    form.show();
    return app.exec();
}
