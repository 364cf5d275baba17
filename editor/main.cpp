// pelomi-editor [FOLDER]: makes and changes the content file of a content
// folder (the current one when none is given).
// pelomi-editor --pack FOLDER FILE.pelomi: writes the folder as a textbook pack.
#include "editor/editor_window.h"
#include "editor/textbook_pack.h"
#include "platform/media/clip_player.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArrayView(argv[1]) == "--pack")
        return packCommand(argc, argv);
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
