/*
 * Builds the menu from its header's control table; three buttons switch to the other screens,
 * whose globals must be set by then.
 */
#include "shell/Unit1.h"

#include "games/Unit4.h"
#include "pages/Unit2.h"
#include "pages/Unit3.h"

#include <QApplication>
#include <QCloseEvent>

TForm1* Form1 = nullptr;

TForm1::TForm1()
{
    buildScreen(this, Form1Window, Form1Controls);
    setMenuScreen(this);
}

void TForm1::BitBtn1Click()
{
    showScreen(Form2);
}

void TForm1::BitBtn2Click()
{
    showScreen(Form3);
}

void TForm1::BitBtn3Click()
{
    showScreen(Form4);
}

void TForm1::BitBtn4Click()
{
    // Raises closeEvent(), so button and window frame end the program alike.
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The main window ends the program, whatever other screen is showing.
    event->accept();
    QCoreApplication::quit();
}
