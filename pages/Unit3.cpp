/*
 * Sets up a lesson screen and hands its events to the shared page functions. The constructor
 * builds the controls from Form3Controls, fills the selector and keeps the player it finds by
 * name. A selector change then goes to selectPage, while a hotspot click goes through play() to
 * clickHotspot, which looks up the clip for the index selected at that moment.
 */
#include "pages/Unit3.h"

#include "platform/forms/controls.h"
#include "platform/media/clip_player.h"
#include "practice/practice.h"

TForm3* Form3 = nullptr;

TForm3::TForm3()
{
    // Must come first: the lookups below find by name the controls that Form3Controls describes.
    buildScreen(this, Form3Window, Form3Controls);
    control<ComboBox>(this, "ComboBox1")->setEntries(lessonEntries());
    MediaPlayer1 = control<MediaPlayer>(this, "MediaPlayer1");
    // Needs MediaPlayer1 already set, because the pointer is dereferenced here.
    offerPractice(this, lessonContent, page_, *MediaPlayer1);
}

void TForm3::ComboBox1Change()
{
    selectPage(lessonContent, page_);
}

void TForm3::play(int hotspot)
{
    clickHotspot(lessonContent, page_, hotspot, *MediaPlayer1);
}

void TForm3::Image2Click() { play(2); }
void TForm3::Image3Click() { play(3); }
void TForm3::Image4Click() { play(4); }
void TForm3::Image5Click() { play(5); }
void TForm3::Image6Click() { play(6); }
void TForm3::Image7Click() { play(7); }
void TForm3::Image8Click() { play(8); }
void TForm3::Image9Click() { play(9); }
void TForm3::Image10Click() { play(10); }
void TForm3::Image11Click() { play(11); }
void TForm3::Image12Click() { play(12); }
void TForm3::Image13Click() { play(13); }
void TForm3::Image14Click() { play(14); }
void TForm3::Image15Click() { play(15); }
void TForm3::Image16Click() { play(16); }
void TForm3::Image17Click() { play(17); }
void TForm3::Image18Click() { play(18); }
void TForm3::Image19Click() { play(19); }
void TForm3::Image20Click() { play(20); }
void TForm3::Image21Click() { play(21); }
void TForm3::Image22Click() { play(22); }
void TForm3::Image23Click() { play(23); }
void TForm3::Image24Click() { play(24); }
void TForm3::Image25Click() { play(25); }

void TForm3::BitBtn1Click()
{
    // The clip plays on to its end.
    returnToMenu(this);
}
