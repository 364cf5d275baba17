#pragma once

#include "pages/page_widgets.h"
#include "platform/screen_builder.h"

#include <QStringList>
#include <QWidget>

class MediaPlayer;

// Text point-reading: a page of a lesson; clicking a sentence or passage
// reads it aloud.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    TForm3();

    void ComboBox1Change();
    void Image2Click();
    void Image3Click();
    void Image4Click();
    void BitBtn1Click();

private:
    void play(int hotspot);

    PageWidgets page_{this};
    MediaPlayer* MediaPlayer1 = nullptr;
};

extern TForm3* Form3;

// Which lesson page each entry shows, and which passage each hotspot reads there.
extern const ContentTable lessonContent;

// "3B第一单元第1页" ... "3B第十一单元第4页": four pages for each unit of the book.
QStringList lessonPageEntries();

inline constexpr ScreenSpec Form3Window{"课文点读", {10, 22}};

inline constexpr Control Form3Controls[] = {
    {.kind = ControlKind::PictureBox, .name = "Image1", .left = 16, .top = 24, .width = 748, .height = 615,
     .text = ":/assets/text_start.jpg"},
    {.kind = ControlKind::Hotspot, .name = "Image2", .left = 152, .top = 312, .width = 281, .height = 209,
     .onEvent = handler<&TForm3::Image2Click>},
    {.kind = ControlKind::Hotspot, .name = "Image3", .left = 584, .top = 336, .width = 137, .height = 41,
     .onEvent = handler<&TForm3::Image3Click>},
    {.kind = ControlKind::Hotspot, .name = "Image4", .left = 584, .top = 464, .width = 113, .height = 41,
     .onEvent = handler<&TForm3::Image4Click>},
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
