#pragma once

#include <functional>
#include <memory>
#include <thread>

class TForm1;
class TForm2;
class TForm3;
class TForm4;

// Begun before the application object, on other threads: what the menu's
// first paint needs that does not need the display. Reading the font
// configuration and decoding the menu's picture then overlap Qt's own start.
class HeadStart {
public:
    HeadStart();
    ~HeadStart();

private:
    std::thread fontConfiguration_;
};

// Every screen of the program, created once in this order and held in its
// global reference (Form1, Form2, ...) until the program ends.
class Screens {
public:
    // `menuMade` runs once the menu exists, before the other screens are
    // made: the program shows the menu there, so that its first paint waits
    // for nothing else.
    explicit Screens(const std::function<void()>& menuMade = {});
    ~Screens();

private:
    std::unique_ptr<TForm1> menu_;
    std::unique_ptr<TForm2> words_;
    std::unique_ptr<TForm3> lessons_;
    std::unique_ptr<TForm4> games_;
};
