/*
 * Declares a lesson screen together with the constexpr table that lays it out and wires its
 * events. In that table the hotspots, the button and the selector each carry a handler bound to a
 * TForm3 method. The control names double as lookup keys: the constructor finds ComboBox1 and
 * MediaPlayer1 by them, and page_ finds the selector, the picture and the hotspots, so renaming a
 * row breaks a lookup without a compile error. The table stands after the class because its
 * handlers take pointers to the class's methods.
 */
#pragma once

#include "pages/page_widgets.h"
#include "platform/forms/screen_builder.h"
#include "textbook/textbook.h"

#include <QWidget>

class MediaPlayer;

// Text point-reading: a page of a lesson; clicking a sentence or passage
// reads it aloud.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    TForm3();

    // Gets no index as an argument; selectPage asks page_ for the selector's current one.
    void ComboBox1Change();
    // Handlers take no argument, so a click cannot say which hotspot it came from. Each hotspot
    // therefore has its own method, which passes its number to play(): Image7Click calls play(7).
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
    void Image12Click();
    void Image13Click();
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
    void BitBtn1Click();

private:
    // The number is the one in the control's name, 2 to 25 here, and must match
    // HotspotCell::hotspot in the lesson's rows. When the selected index has no clip for it, the
    // click does nothing and the player keeps its current file.
    void play(int hotspot);

    // Initialised before the constructor body runs, when buildScreen has not yet been called. That
    // works because PageWidgets only stores the form pointer then and looks up a control each time
    // one is needed.
    PageWidgets page_{this};
    // Null until the constructor has looked it up; play() dereferences it without a check.
    MediaPlayer* MediaPlayer1 = nullptr;
};

// Starts out null, and the constructor does not set it.
extern TForm3* Form3;

// Being inline, this and the table below can sit in a header that several source files include and
// still have one definition each.
inline constexpr ScreenSpec Form3Window{"课文点读", {10, 22}};

// Image2 to Image4 start with real rectangles, matching the picture Image1 opens with: Image2
// spans x 152 to 433 and y 312 to 521. A row's cell for hotspot 5 with a place makes placeHotspot
// look up "Image5" and give it that rectangle, after which a click runs Image5Click and play(5). A
// further hotspot needs a row here, a method in the class and its definition with the same number.
inline constexpr Control Form3Controls[] = {
    {.kind = ControlKind::PictureBox, .name = "Image1", .left = pageArea.left, .top = pageArea.top,
     .width = pageArea.width, .height = pageArea.height,
     .text = ":/assets/text_start.jpg"},
    {.kind = ControlKind::Hotspot, .name = "Image2", .left = 152, .top = 312, .width = 281, .height = 209,
     .onEvent = handler<&TForm3::Image2Click>},
    {.kind = ControlKind::Hotspot, .name = "Image3", .left = 584, .top = 336, .width = 137, .height = 41,
     .onEvent = handler<&TForm3::Image3Click>},
    {.kind = ControlKind::Hotspot, .name = "Image4", .left = 584, .top = 464, .width = 113, .height = 41,
     .onEvent = handler<&TForm3::Image4Click>},
    // Placed nowhere until a page from the content file places them.
    {.kind = ControlKind::Hotspot, .name = "Image5", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image5Click>},
    {.kind = ControlKind::Hotspot, .name = "Image6", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image6Click>},
    {.kind = ControlKind::Hotspot, .name = "Image7", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image7Click>},
    {.kind = ControlKind::Hotspot, .name = "Image8", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image8Click>},
    {.kind = ControlKind::Hotspot, .name = "Image9", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image9Click>},
    {.kind = ControlKind::Hotspot, .name = "Image10", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image10Click>},
    {.kind = ControlKind::Hotspot, .name = "Image11", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image11Click>},
    {.kind = ControlKind::Hotspot, .name = "Image12", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image12Click>},
    {.kind = ControlKind::Hotspot, .name = "Image13", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image13Click>},
    {.kind = ControlKind::Hotspot, .name = "Image14", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image14Click>},
    {.kind = ControlKind::Hotspot, .name = "Image15", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image15Click>},
    {.kind = ControlKind::Hotspot, .name = "Image16", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image16Click>},
    {.kind = ControlKind::Hotspot, .name = "Image17", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image17Click>},
    {.kind = ControlKind::Hotspot, .name = "Image18", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image18Click>},
    {.kind = ControlKind::Hotspot, .name = "Image19", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image19Click>},
    {.kind = ControlKind::Hotspot, .name = "Image20", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image20Click>},
    {.kind = ControlKind::Hotspot, .name = "Image21", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image21Click>},
    {.kind = ControlKind::Hotspot, .name = "Image22", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image22Click>},
    {.kind = ControlKind::Hotspot, .name = "Image23", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image23Click>},
    {.kind = ControlKind::Hotspot, .name = "Image24", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image24Click>},
    {.kind = ControlKind::Hotspot, .name = "Image25", .left = 0, .top = 0, .width = 0, .height = 0,
     .onEvent = handler<&TForm3::Image25Click>},
    {.kind = ControlKind::Button, .name = "BitBtn1", .left = 824, .top = 512, .width = 137, .height = 57,
     .text = "返回", .fontPx = 29, .colour = Colour::Fuchsia, .onEvent = handler<&TForm3::BitBtn1Click>,
     .tabOrder = 0},
    {.kind = ControlKind::ComboBox, .name = "ComboBox1", .left = 784, .top = 48, .width = 209, .height = 29,
     .text = "课文单元选择", .fontPx = 21, .colour = Colour::Blue, .onEvent = handler<&TForm3::ComboBox1Change>,
     .tabOrder = 1, .itemHeight = 21, .inputMethod = inputMethodChinese},
    {.kind = ControlKind::Memo, .name = "Memo1", .left = 808, .top = 152, .width = 161, .height = 265,
     .text = "使用说明：\n请先选择你要\n学习的单元，\n然后用鼠标点\n击图中的英语\n就能听到英\n文朗读了。如\n果要返回主页\n面请点返回按\n钮。",
     .fontPx = 24, .colour = Colour::WindowText, .tabOrder = 2, .readOnly = true,
     .inputMethod = inputMethodChinese},
    {.kind = ControlKind::MediaPlayer, .name = "MediaPlayer1", .left = 720, .top = 608, .width = 253, .height = 57,
     .tabOrder = 3},
};
