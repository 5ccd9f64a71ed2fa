// DurEDADErudoz [FILE]: edits one HTML file, given as the single argument.
#include "AppIcon.h"
#include "HtmlEditorWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Dur EDAD Erudoz");
    QApplication::setWindowIcon(Platform::EditorIcon());
    THtmlEditorWindow window;
    const QStringList args = app.arguments();
    if (args.size() > 1)
        window.OpenFile(args.at(1));
    window.show();
    return app.exec();
}
