#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <span>

// What kind of control a row of a screen's control table makes.
enum class ControlKind {
    PictureBox,   // draws its picture unscaled from its top-left corner, clipped
    Hotspot,      // draws nothing; hand cursor; a click is a press and release inside it
    Label,        // as wide as its text
    Button,       // caption in the row's colour
    ComboBox,     // editable drop-down list; text is the prompt
    Memo,         // multi-line text box; text holds its lines
    MediaPlayer,  // clip player, never visible
    Custom,       // made by the row's create function
};

enum class Colour { Default, Blue, Fuchsia, WindowText };

template <class T> struct MemberOf;
template <class Form> struct MemberOf<void (Form::*)()> { using type = Form; };

// A screen's handler as a control table holds it: handler<&TForm1::BitBtn1Click>.
template <auto method>
void handler(QWidget* form)
{
    using Form = typename MemberOf<decltype(method)>::type;
    (static_cast<Form*>(form)->*method)();
}

// One control of a screen, as declared in the screen's control table.
// Rows are built in table order, so later controls lie above earlier ones.
struct Control {
    ControlKind kind;
    const char* name;
    int left, top, width, height;
    const char* text = "";      // caption, prompt, lines ('\n'), or a stored picture
    int fontPx = 0;             // 0: the window's default font
    Colour colour = Colour::Default;
    void (*onEvent)(QWidget* form) = nullptr;  // click, or change for a combo box
    int tabOrder = -1;          // -1: takes no focus
    int itemHeight = 0;         // combo box list rows
    bool readOnly = false;      // memo
    const char* inputMethod = nullptr;  // the input method the control asks for on focus
    QWidget* (*create)(QWidget* parent) = nullptr;  // Custom controls
};

// The input method the reading screens' text controls ask for.
inline constexpr const char* inputMethodChinese = "中文 (简体) - 智能 ABC";

// The window of a screen.
struct ScreenSpec {
    const char* caption;
    QPoint outerPosition;  // frame included
};

inline constexpr QSize screenOuterSize{1006, 715};

// "宋体" bold at the given pixel height: the program's own Song face, which
// holds the characters of the screens' texts.
QFont songFont(int pixelSize);
inline constexpr const char* songFamily = "Pelomi Song";

// Builds a screen from its control table: window conventions, then each
// control in order, its handler wired through the error path, then the tab order.
void buildScreen(QWidget* form, const ScreenSpec& screen, std::span<const Control> controls);

// Makes a screen visible and brings it to the front; a screen that is
// already visible only comes to the front.
void showScreen(QWidget* form);

// The screen every content screen returns to: the shell registers its menu
// here, so that no screen needs to know the menu's own code.
void setMenuScreen(QWidget* menu);

// What every content screen's return button does: closes (hides) the screen,
// then shows the registered menu.
void returnToMenu(QWidget* screen);

// A built control, found by its name.
template <class T>
T* control(const QWidget* form, const char* name)
{
    return form->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}
