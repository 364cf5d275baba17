#include "shell/startup.h"

#include "games/Unit4.h"
#include "pages/Unit2.h"
#include "pages/Unit3.h"
#include "platform/media/picture.h"
#include "shell/Unit1.h"

#include <fontconfig/fontconfig.h>

HeadStart::HeadStart()
    // Qt asks fontconfig for its configuration when the first text is laid
    // out; once read here, that costs Qt nothing.
    : fontConfiguration_(FcInit)
{
    for (const Control& c : Form1Controls)
        if (c.kind == ControlKind::PictureBox)
            preparePicture(QString::fromUtf8(c.text));
}

HeadStart::~HeadStart()
{
    fontConfiguration_.join();
}

// Each screen is stored in its global reference as soon as it exists, so a
// later screen's constructor may already reach the earlier ones.
template <class Form>
static std::unique_ptr<Form> create(Form*& global)
{
    auto form = std::make_unique<Form>();
    global = form.get();
    return form;
}

Screens::Screens(const std::function<void()>& menuMade)
    : menu_(create(Form1))
{
    if (menuMade)
        menuMade();
    words_ = create(Form2);
    lessons_ = create(Form3);
    games_ = create(Form4);
}

Screens::~Screens()
{
    Form4 = nullptr;
    Form3 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
}
