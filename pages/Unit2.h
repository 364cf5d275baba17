/*
 * Declares the word page's form together with the table of controls it is built from. The
 * constructor passes Form2Window and Form2Controls to buildScreen, then finds the combo box and
 * the player again by the names given in the table. The table's onEvent entries tie controls to
 * the public methods of TForm2, so a click goes from an entry to its method and, for a hotspot, on
 * to play. The table stands after the class because it takes the addresses of those methods.
 */
#pragma once

#include "pages/page_widgets.h"
#include "platform/forms/screen_builder.h"
#include "textbook/textbook.h"

#include <QWidget>

// The header holds no more than a pointer to the player, so a declaration is enough here.
class MediaPlayer;

// Word learning: a word page of the textbook; clicking a word plays it.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    // Leaves Form2 alone: the code that creates the form has to store the pointer there itself if
    // others are to find it.
    TForm2();

    // Takes no index: selectPage is given just the content and page_, which was built with a
    // pointer to this form.
    void ComboBox1Change();
    // These methods are public because the table below, outside the class, takes their addresses.
    // Adding a clickable word means three matching changes: a method here, its body calling play
    // with the same number, and a table entry whose onEvent names it.
    void Image2Click();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void Image7Click();
    void Image8Click();
    void Image9Click();
    void Image10Click();
    void Image11Click();
    // The numbers jump from 11 to 14 because Image12 and Image13 have no onEvent in the table. The
    // controls for 14 to 27 start with zero width and height, so they offer nothing to click until
    // they are placed.
    void Image14Click();
    void Image15Click();
    void Image16Click();
    void Image17Click();
    void Image18Click();
    void Image19Click();
    void Image20Click();
    void Image21Click();
    void Image22Click();
    void Image23Click();
    void Image24Click();
    void Image25Click();
    void Image26Click();
    void Image27Click();
    void BitBtn1Click();

private:
    // The common end of the hotspot clicks. It dereferences MediaPlayer1, so it may run only once
    // the constructor has set that.
    void play(int hotspot);

    // Initialised before the constructor's body runs, so at that moment the form has none of the
    // table's controls yet.
    PageWidgets page_{this};
    // Null until the constructor looks the control up, after buildScreen. The class keeps the
    // pointer but never deletes the player.
    MediaPlayer* MediaPlayer1 = nullptr;
};

// Null until it is assigned, so code that may run before the form is created has to check it.
extern TForm2* Form2;

inline constexpr ScreenSpec Form2Window{"单词学习", {8, 15}};

// The names are run-time keys: renaming ComboBox1 or MediaPlayer1 here still compiles, but the
// constructor's lookups use the old strings. Image2 runs from 64 to 64 + 113 = 177 across and
// Image3 starts at 224, so the two do not overlap; keep such gaps when moving a box, or one click
// point falls in two words. Fields must stay in the order Control declares them, as designated
// initialisers require.
inline constexpr Control Form2Controls[] = {
    {.kind = ControlKind::PictureBox, .name = "Image1", .left = pageArea.left, .top = pageArea.top,
     .width = pageArea.width, .height = pageArea.height,
     .text = ":/assets/word_start.bmp"},
    {.kind = ControlKind::Hotspot, .name = "Image2", .left = 64, .top = 192, .width = 113, .height = 33,
     .onEvent = handler<&TForm2::Image2Click>},
    {.kind = ControlKind::Hotspot, .name = "Image3", .left = 224, .top = 192, .width = 137, .height = 33,
     .onEvent = handler<&TForm2::Image3Click>},
    {.kind = ControlKind::Hotspot, .name = "Image4", .left = 408, .top = 192, .width = 121, .height = 33,
     .onEvent = handler<&TForm2::Image4Click>},
    {.kind = ControlKind::Hotspot, .name = "Image5", .left = 576, .top = 192, .width = 113, .height = 33,
     .onEvent = handler<&TForm2::Image5Click>},
    {.kind = ControlKind::Hotspot, .name = "Image6", .left = 128, .top = 424, .width = 65, .height = 33,
     .onEvent = handler<&TForm2::Image6Click>},
    {.kind = ControlKind::Hotspot, .name = "Image7", .left = 200, .top = 424, .width = 73, .height = 33,
     .onEvent = handler<&TForm2::Image7Click>},
    {.kind = ControlKind::Hotspot, .name = "Image8", .left = 456, .top = 424, .width = 65, .height = 41,
     .onEvent = handler<&TForm2::Image8Click>},
    {.kind = ControlKind::Hotspot, .name = "Image9", .left = 584, .top = 424, .width = 73, .height = 41,
     .onEvent = handler<&TForm2::Image9Click>},
    {.kind = ControlKind::Hotspot, .name = "Image10", .left = 88, .top = 608, .width = 73, .height = 33,
     .onEvent = handler<&TForm2::Image10Click>},
    {.kind = ControlKind::Hotspot, .name = "Image11", .left = 240, .top = 600, .width = 73, .height = 33,
     .onEvent = handler<&TForm2::Image11Click>},
    {.kind = ControlKind::Hotspot, .name = "Image12", .left = 432, .top = 600, .width = 73, .height = 33},
    {.kind = ControlKind::Hotspot, .name = "Image13", .left = 576, .top = 600, .width = 81, .height = 33},
    // Placed nowhere until a page from the content file places them.
    {.kind = ControlKind::Hotspot, .name = "Image14", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image14Click>},
    {.kind = ControlKind::Hotspot, .name = "Image15", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image15Click>},
    {.kind = ControlKind::Hotspot, .name = "Image16", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image16Click>},
    {.kind = ControlKind::Hotspot, .name = "Image17", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image17Click>},
    {.kind = ControlKind::Hotspot, .name = "Image18", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image18Click>},
    {.kind = ControlKind::Hotspot, .name = "Image19", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image19Click>},
    {.kind = ControlKind::Hotspot, .name = "Image20", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image20Click>},
    {.kind = ControlKind::Hotspot, .name = "Image21", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image21Click>},
    {.kind = ControlKind::Hotspot, .name = "Image22", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image22Click>},
    {.kind = ControlKind::Hotspot, .name = "Image23", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image23Click>},
    {.kind = ControlKind::Hotspot, .name = "Image24", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image24Click>},
    {.kind = ControlKind::Hotspot, .name = "Image25", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image25Click>},
    {.kind = ControlKind::Hotspot, .name = "Image26", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image26Click>},
    {.kind = ControlKind::Hotspot, .name = "Image27", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm2::Image27Click>},
    {.kind = ControlKind::Button, .name = "BitBtn1", .left = 840, .top = 552, .width = 113, .height = 65,
     .text = "返回", .fontPx = 29, .colour = Colour::Fuchsia, .onEvent = handler<&TForm2::BitBtn1Click>,
     .tabOrder = 0},
    {.kind = ControlKind::ComboBox, .name = "ComboBox1", .left = 808, .top = 40, .width = 169, .height = 32,
     .text = "单元选择", .fontPx = 24, .colour = Colour::Blue, .onEvent = handler<&TForm2::ComboBox1Change>,
     .tabOrder = 1, .itemHeight = 24, .inputMethod = inputMethodChinese},
    {.kind = ControlKind::Memo, .name = "Memo1", .left = 824, .top = 136, .width = 145, .height = 337,
     .text = "说明：\n请选择单\n元，然后\n点相应的\n单词就能\n听到单词\n的读音。\n要回主页\n请点返回\n。",
     .fontPx = 29, .colour = Colour::WindowText, .tabOrder = 2, .inputMethod = inputMethodChinese},
    {.kind = ControlKind::MediaPlayer, .name = "MediaPlayer1", .left = 696, .top = 512, .width = 253, .height = 33,
     .tabOrder = 3},
};
