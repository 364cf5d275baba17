// The yardstick for the program's start-up: the least a Qt Widgets program
// does to show one JPEG picture in a window.

#include <QApplication>
#include <QLabel>
#include <QPixmap>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel picture;
    picture.setPixmap(QPixmap(QString::fromLocal8Bit(argv[argc - 1])));
    picture.show();
    return app.exec();
}
