/*
 * Builds the word page's form and turns its events into calls on the shared textbook functions. A
 * hotspot's click handler passes its own number to play, which hands it on with wordContent, page_
 * and the player; a change in the combo box goes to selectPage with the same page_.
 */
#include "pages/Unit2.h"

#include "platform/forms/controls.h"
#include "platform/media/clip_player.h"
#include "practice/practice.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
{
    // The controls must exist before the lookups by name below, and MediaPlayer1 must be set
    // before offerPractice dereferences it.
    buildScreen(this, Form2Window, Form2Controls);
    control<ComboBox>(this, "ComboBox1")->setEntries(screenEntries(ReadingScreen::Words));
    MediaPlayer1 = control<MediaPlayer>(this, "MediaPlayer1");
    offerPractice(this, wordContent, page_, *MediaPlayer1);
}

void TForm2::ComboBox1Change()
{
    selectPage(wordContent, page_);
}

void TForm2::play(int hotspot)
{
    clickHotspot(wordContent, page_, hotspot, *MediaPlayer1);
}

// The number is the one in the control's name, so Image14 plays hotspot 14; Image1 is the picture.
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
void TForm2::Image14Click() { play(14); }
void TForm2::Image15Click() { play(15); }
void TForm2::Image16Click() { play(16); }
void TForm2::Image17Click() { play(17); }
void TForm2::Image18Click() { play(18); }
void TForm2::Image19Click() { play(19); }
void TForm2::Image20Click() { play(20); }
void TForm2::Image21Click() { play(21); }
void TForm2::Image22Click() { play(22); }
void TForm2::Image23Click() { play(23); }
void TForm2::Image24Click() { play(24); }
void TForm2::Image25Click() { play(25); }
void TForm2::Image26Click() { play(26); }
void TForm2::Image27Click() { play(27); }

void TForm2::BitBtn1Click()
{
    // The clip plays on to its end.
    returnToMenu(this);
}
