/*
 * Declares the game screen and lays it out as constant data. The constructor hands the window and
 * control tables to buildScreen, which makes the widgets; button entries name the methods to run,
 * and the Flash entry names the function that creates its widget.
 */
#pragma once

#include "games/stage.h"
#include "platform/forms/screen_builder.h"

#include <QWidget>

class TShockwaveFlash;

// The game screen: Flash games played in the program's own window.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    TForm4();

    void BitBtn1Click();
    void BitBtn6Click();

    // The full path of a game movie: always beside the executable.
    static QString moviePath(const QString& movie);

private:
    // Looked up by name once buildScreen has run, so the name must match its entry in
    // Form4Controls.
    TShockwaveFlash* ShockwaveFlash1 = nullptr;
};

extern TForm4* Form4;

// Returns a plain QWidget, so the table below can use it while TShockwaveFlash is only forward
// declared.
QWidget* createFlashPlayer(QWidget* parent);

inline constexpr ScreenSpec Form4Window{"边学边玩", {9, 14}};

// Stands after the class because the handlers take the addresses of its methods. Positions are in
// pixels: the stage spans 40 to 761 across and 16 to 625 down, clear of the buttons from 864 and
// the notice at 648. A larger gameStage must keep clear of both.
inline constexpr Control Form4Controls[] = {
    {.kind = ControlKind::Label, .name = "Label1", .left = 160, .top = 648, .width = 405, .height = 16,
     .text = "注：这里所有flash游戏版权归原flash游戏作者所有!", .fontPx = 16, .colour = Colour::Blue},
    {.kind = ControlKind::Label, .name = "Label2", .left = 856, .top = 24, .width = 125, .height = 24,
     .text = "请选择游戏", .fontPx = 24, .colour = Colour::Blue},
    {.kind = ControlKind::Button, .name = "BitBtn1", .left = 864, .top = 72, .width = 121, .height = 49,
     .text = "游戏一", .fontPx = 29, .colour = Colour::Fuchsia, .onEvent = handler<&TForm4::BitBtn1Click>,
     .tabOrder = 0},
    {.kind = ControlKind::Button, .name = "BitBtn2", .left = 864, .top = 152, .width = 121, .height = 49,
     .text = "游戏二", .fontPx = 29, .colour = Colour::Fuchsia, .tabOrder = 1},
    {.kind = ControlKind::Button, .name = "BitBtn3", .left = 864, .top = 240, .width = 121, .height = 49,
     .text = "游戏三", .fontPx = 29, .colour = Colour::Fuchsia, .tabOrder = 2},
    {.kind = ControlKind::Button, .name = "BitBtn4", .left = 864, .top = 320, .width = 121, .height = 49,
     .text = "游戏四", .fontPx = 29, .colour = Colour::Fuchsia, .tabOrder = 3},
    {.kind = ControlKind::Button, .name = "BitBtn5", .left = 864, .top = 400, .width = 121, .height = 49,
     .text = "游戏五", .fontPx = 29, .colour = Colour::Fuchsia, .tabOrder = 4},
    {.kind = ControlKind::Button, .name = "BitBtn6", .left = 864, .top = 496, .width = 121, .height = 49,
     .text = "返回", .fontPx = 29, .colour = Colour::Fuchsia, .onEvent = handler<&TForm4::BitBtn6Click>,
     .tabOrder = 5},
    {.kind = ControlKind::Custom, .name = "ShockwaveFlash1", .left = 40, .top = 16, .width = gameStage.width(),
     .height = gameStage.height(), .tabOrder = 6, .create = createFlashPlayer},
};
