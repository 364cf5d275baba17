#include "games/Unit4.h"

#include "games/ShockwaveFlashObjects_TLB.h"

#include <QCoreApplication>

TForm4* Form4 = nullptr;

QWidget* createFlashPlayer(QWidget* parent)
{
    return new TShockwaveFlash(parent);
}

TForm4::TForm4()
{
    buildScreen(this, Form4Window, Form4Controls);
    ShockwaveFlash1 = control<TShockwaveFlash>(this, "ShockwaveFlash1");
}

QString TForm4::moviePath(const QString& movie)
{
    // The executable's folder as the system knows it, not the working
    // directory and not whatever the program was started as.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + movie;
}

void TForm4::BitBtn1Click()
{
    ShockwaveFlash1->setMovie(moviePath(QStringLiteral("game2.swf")));
    ShockwaveFlash1->Play();
}

void TForm4::BitBtn6Click()
{
    // The game runs on in the hidden screen.
    returnToMenu(this);
}
