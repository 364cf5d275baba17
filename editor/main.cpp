// pelomi-editor [FOLDER]: makes and changes the content file of a content
// folder (the current one when none is given).
// pelomi-editor --pack FOLDER FILE.pelomi: writes the folder as a textbook pack.
// pelomi-editor --import ...: makes a page from a PDF page or a scan (see
// import_command.h).
#include "editor/editor_window.h"
#include "editor/import_command.h"
#include "editor/textbook_pack.h"
#include "platform/media/clip_player.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    const QByteArrayView first = argc > 1 ? QByteArrayView(argv[1]) : QByteArrayView();
    if (first == "--pack")
        return packCommand(argc, argv);
    if (first == "--import")
        return importCommand(argc, argv);
    if (first.startsWith("--")) {
        std::fprintf(stderr, "pelomi-editor: unknown option %s\n", argv[1]);
        return 2;
    }
    QApplication app(argc, argv);
    // Also the windows' class, which the menu entry names.
    QApplication::setApplicationName(QStringLiteral("pelomi-editor"));
    MediaPlayer::initialise();
    EditorWindow window;
    const QStringList arguments = QApplication::arguments();
    window.openFolder(arguments.size() > 1 ? arguments[1] : QDir::currentPath());
    window.show();
    return app.exec();
}
