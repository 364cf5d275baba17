/*
 * Turns a table of control rows into a live Qt window and moves the user between such windows.
 * buildScreen sets up the window, makes a child of the form from each row, connects the row's
 * handler through guarded, and chains the tab order last, because that step finds the controls by
 * object name. The final outer size has to wait for the window manager, so an event filter stays
 * on the form until the frame is known. The only state shared between screens is the registered
 * menu, which returnToMenu shows after closing the current screen.
 */
#include "platform/forms/screen_builder.h"

#include "platform/forms/controls.h"
#include "platform/forms/error_path.h"
#include "platform/media/clip_player.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <vector>

QFont songFont(int pixelSize)
{
    // No face is called 宋体 on Linux. The program carries its own Song face,
    // holding the characters of its screens, and asks for it by name: a name
    // that is not found costs a search of all the system's fonts. Text beyond
    // it, such as a teacher's page names, falls back to a Song (serif) face of
    // the system's.
    static const int added = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/song.otf"));
    Q_UNUSED(added);
    QFont font(QString::fromLatin1(songFamily));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

namespace {

// Keeps a screen's outer size at 1006 x 715 once the window manager has told
// us how wide its frame is (that arrives only after the window is shown).
class OuterGeometry : public QObject {
public:
    // Owned by the form, so a filter whose frame never becomes known still goes away with it.
    OuterGeometry(QWidget* form, QPoint position)
        : QObject(form), form_(form), position_(position) {}

protected:
    // Returns false on every path, so the form still receives the events watched here.
    bool eventFilter(QObject*, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
            return false;
        const QWindow* window = form_->windowHandle();
        const QMargins frame = window ? window->frameMargins() : QMargins();
        // Null margins mean that no frame has been reported yet; the filter stays installed and
        // looks again at the next show, move or resize.
        if (frame.isNull())
            return false;
        // Removed before the resize and move below, whose own events would otherwise bring control
        // back into this filter.
        form_->removeEventFilter(this);
        // The frame comes off the outer size: margins of 4 left, 4 right, 30 top and 4 bottom
        // leave a client area of 998 x 681.
        form_->resize(screenOuterSize.shrunkBy(frame));
        form_->move(position_);
        // Deferred, because this object's own method is still running.
        deleteLater();
        return false;
    }

private:
    QWidget* form_;
    QPoint position_;
};

// Default gives an invalid QColor, so styleText tests for it before asking.
QColor colourOf(Colour colour)
{
    switch (colour) {
    case Colour::Blue: return QColor(0, 0, 255);
    case Colour::Fuchsia: return QColor(255, 0, 255);
    case Colour::WindowText: return QApplication::palette().color(QPalette::WindowText);
    case Colour::Default: break;
    }
    return {};
}

// Before any text is given: a text laid out in the default font first would
// load that font, and a fallback face for its Chinese characters, for nothing.
void styleText(QWidget* widget, const Control& c, QPalette::ColorRole role)
{
    if (c.fontPx > 0)
        widget->setFont(songFont(c.fontPx));
    if (c.colour != Colour::Default) {
        QPalette palette = widget->palette();
        palette.setColor(role, colourOf(c.colour));
        widget->setPalette(palette);
    }
}

// Returns null for a MediaPlayer row, which makeControl handles before calling here. A Custom row
// must have a create function that returns a widget, since the caller uses the result unchecked.
QWidget* makeWidget(QWidget* form, const Control& c)
{
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
    case ControlKind::PictureBox: {
        auto* box = new PictureBox(form);
        box->setStoredPicture(text);
        return box;
    }
    case ControlKind::Hotspot:
        return new Hotspot(form);
    case ControlKind::Label: {
        auto* label = new QLabel(form);
        styleText(label, c, QPalette::WindowText);
        label->setText(text);
        return label;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(form);
        button->setAutoDefault(false);
        styleText(button, c, QPalette::ButtonText);
        button->setText(text);
        return button;
    }
    case ControlKind::ComboBox: {
        auto* combo = new ComboBox(form);
        styleText(combo, c, QPalette::Text);
        combo->setPrompt(text);
        combo->setItemHeight(c.itemHeight);
        return combo;
    }
    case ControlKind::Memo: {
        auto* memo = new QPlainTextEdit(form);
        memo->setReadOnly(c.readOnly);
        styleText(memo, c, QPalette::Text);
        memo->setPlainText(text);
        return memo;
    }
    case ControlKind::Custom:
        return c.create(form);
    case ControlKind::MediaPlayer:
        break;
    }
    return nullptr;
}

QObject* makeControl(QWidget* form, const Control& c)
{
    // The player is a QObject but no widget, so it leaves here before geometry and focus are set;
    // its name still lets control<MediaPlayer> find it.
    if (c.kind == ControlKind::MediaPlayer) {
        auto* player = new MediaPlayer(form);
        player->setObjectName(QString::fromLatin1(c.name));
        player->setDeviceType(MediaPlayer::DeviceType::AutoSelect);
        player->setShareable(false);
        player->setWait(true);
        player->setNotify(true);
        return player;
    }
    QWidget* widget = makeWidget(form, c);
    widget->setObjectName(QString::fromLatin1(c.name));
    widget->setGeometry(c.left, c.top, c.width, c.height);
    // A label's width in the table gives way to the measured width of its text. This relies on
    // makeWidget having set the font already.
    if (c.kind == ControlKind::Label)
        widget->resize(widget->fontMetrics().horizontalAdvance(QString::fromUtf8(c.text)), c.height);
    widget->setFocusPolicy(c.tabOrder >= 0 ? Qt::StrongFocus : Qt::NoFocus);
    if (c.inputMethod)
        widget->setProperty("inputMethod", QString::fromUtf8(c.inputMethod));
    return widget;
}

// Chooses the signal by the object's real type; kind serves only the fatal message. A Custom
// widget can therefore have a handler only if it is one of these three types. The control is also
// the connection's receiver, so the connection ends with it.
void connectEvent(QObject* made, ControlKind kind, std::function<void()> run)
{
    if (auto* hotspot = qobject_cast<Hotspot*>(made))
        QObject::connect(hotspot, &Hotspot::clicked, hotspot, run);
    else if (auto* combo = qobject_cast<ComboBox*>(made))
        QObject::connect(combo, &ComboBox::changed, combo, run);
    else if (auto* button = qobject_cast<QPushButton*>(made))
        QObject::connect(button, &QPushButton::clicked, button, run);
    else
        qFatal("control kind %d takes no handler", int(kind));
}

// Orders 2, 0, -1 and 1 leave three controls, linked 0 to 1 and then 1 to 2. Names must be unique
// within the form, as the lookup goes by name. The sort is not stable, so rows sharing a number
// come in no defined order.
void chainTabOrder(QWidget* form, std::span<const Control> controls)
{
    std::vector<const Control*> order;
    for (const Control& c : controls)
        if (c.tabOrder >= 0 && c.kind != ControlKind::MediaPlayer)
            order.push_back(&c);
    std::ranges::sort(order, {}, &Control::tabOrder);
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(control<QWidget>(form, order[i - 1]->name), control<QWidget>(form, order[i]->name));
}

void setUpWindow(QWidget* form, const ScreenSpec& screen)
{
    form->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    form->setWindowTitle(QString::fromUtf8(screen.caption));
    form->setWindowIcon(QApplication::windowIcon());
    QPalette palette = form->palette();
    // The window background takes the palette's button colour.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    form->setPalette(palette);
    form->setAutoFillBackground(true);
    // Until the frame is known, client = outer (no window manager means no frame).
    form->resize(screenOuterSize);
    form->move(screen.outerPosition);
    form->installEventFilter(new OuterGeometry(form, screen.outerPosition));
}

} // namespace

void buildScreen(QWidget* form, const ScreenSpec& screen, std::span<const Control> controls)
{
    setUpWindow(form, screen);
    for (const Control& c : controls) {
        QObject* made = makeControl(form, c);
        // The closure copies the handler pointer and the form, not a reference to the row, so it
        // doesn't depend on the table's lifetime.
        if (c.onEvent)
            connectEvent(made, c.kind, guarded([form, on = c.onEvent] { on(form); }));
    }
    chainTabOrder(form, controls);
}

void showScreen(QWidget* form)
{
    form->show();
    form->raise();
    form->activateWindow();
}

namespace {

// Becomes null by itself when the menu is destroyed, so returnToMenu then just closes the screen.
QPointer<QWidget> menuScreen;

} // namespace

void setMenuScreen(QWidget* menu)
{
    menuScreen = menu;
}

void returnToMenu(QWidget* screen)
{
    screen->close();
    if (menuScreen)
        showScreen(menuScreen);
}
