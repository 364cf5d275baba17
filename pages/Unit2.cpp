#include "pages/Unit2.h"

#include "platform/clip_player.h"
#include "platform/controls.h"
#include "shell/Unit1.h"

TForm2* Form2 = nullptr;

namespace {

// Unit 1's page. Image6 plays word 6 and Image7 word 5, as the page prints them.
constexpr HotspotCell unit1Words[] = {
    {2, Rect{104, 344, 65, 25}, "word-1-1.mp3"},
    {3, Rect{256, 344, 73, 25}, "word-1-2.mp3"},
    {4, Rect{408, 336, 113, 33}, "word-1-3.mp3"},
    {5, Rect{584, 336, 129, 33}, "word-1-4.mp3"},
    {6, Rect{104, 496, 65, 33}, "word-1-6.mp3"},
    {7, Rect{256, 496, 57, 33}, "word-1-5.mp3"},
    {8, Rect{416, 503, 73, 25}, "word-1-7.mp3"},
    {9, Rect{496, 496, 41, 33}, "word-1-8.mp3"},
    {10, Rect{560, 496, 57, 33}, "word-1-9.mp3"},
    {11, Rect{624, 496, 81, 41}, "word-1-10.mp3"},
};

constexpr ContentRow wordRows[] = {
    {0, "word-1.JPG", unit1Words},
};

} // namespace

const ContentTable wordContent{wordRows};

TForm2::TForm2()
{
    buildScreen(this, Form2Window, Form2Controls);
    QStringList units;
    for (const char* unit : Form2Units)
        units << QString::fromUtf8(unit);
    control<ComboBox>(this, "ComboBox1")->setEntries(units);
    MediaPlayer1 = control<MediaPlayer>(this, "MediaPlayer1");
}

void TForm2::ComboBox1Change()
{
    selectPage(wordContent, page_);
}

void TForm2::play(int hotspot)
{
    clickHotspot(wordContent, page_, hotspot, *MediaPlayer1);
}

void TForm2::Image2Click() { play(2); }
void TForm2::Image3Click() { play(3); }
void TForm2::Image4Click() { play(4); }
void TForm2::Image5Click() { play(5); }
void TForm2::Image6Click() { play(6); }
void TForm2::Image7Click() { play(7); }
void TForm2::Image8Click() { play(8); }
void TForm2::Image9Click() { play(9); }
void TForm2::Image10Click() { play(10); }
void TForm2::Image11Click() { play(11); }

void TForm2::BitBtn1Click()
{
    // The clip plays on to its end.
    returnToMenu(this);
}
