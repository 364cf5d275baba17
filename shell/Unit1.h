/*
 * Declares the menu screen together with the constant tables it is built from. The constructor
 * passes the tables to buildScreen(), and each button's entry names the method its click runs.
 * HeadStart walks the same control table before the application object exists, to prepare the
 * picture early.
 */
#pragma once

#include "platform/forms/screen_builder.h"

#include <QWidget>

// The main menu, and the program's main window: closing it ends the program.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Null until the constructor has returned, as create() stores it only then; ~Screens() makes it
// null again.
extern TForm1* Form1;

inline constexpr ScreenSpec Form1Window{"Pelomi", {10, 22}};

// Stands after the class because its entries take the addresses of the class's methods. A
// PictureBox added here is prepared by HeadStart too.
inline constexpr Control Form1Controls[] = {
    {.kind = ControlKind::PictureBox, .name = "Image1", .left = 8, .top = 40, .width = 748, .height = 615,
     .text = ":/assets/menu.jpg"},
    {.kind = ControlKind::Label, .name = "Label1", .left = 40, .top = 8, .width = 450, .height = 29,
     .text = "Pelomi", .fontPx = 29, .colour = Colour::Blue},
    {.kind = ControlKind::Button, .name = "BitBtn1", .left = 808, .top = 128, .width = 161, .height = 73,
     .text = "单词学习", .fontPx = 29, .colour = Colour::Fuchsia, .onEvent = handler<&TForm1::BitBtn1Click>,
     .tabOrder = 0},
    {.kind = ControlKind::Button, .name = "BitBtn2", .left = 808, .top = 264, .width = 161, .height = 73,
     .text = "课文点读", .fontPx = 29, .colour = Colour::Fuchsia, .onEvent = handler<&TForm1::BitBtn2Click>,
     .tabOrder = 1},
    {.kind = ControlKind::Button, .name = "BitBtn3", .left = 808, .top = 408, .width = 161, .height = 73,
     .text = "边玩边学", .fontPx = 29, .colour = Colour::Fuchsia, .onEvent = handler<&TForm1::BitBtn3Click>,
     .tabOrder = 2},
    {.kind = ControlKind::Button, .name = "BitBtn4", .left = 808, .top = 536, .width = 161, .height = 73,
     .text = "退出程序", .fontPx = 29, .colour = Colour::Fuchsia, .onEvent = handler<&TForm1::BitBtn4Click>,
     .tabOrder = 3},
};
