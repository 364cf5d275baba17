/*
 * Implements three small widgets: a picture area that decodes on demand, a rectangle that turns a
 * press and release into a click, and a combo box that reports picks and typing through one
 * signal. Two of them pair a value with a marker that must change together: PictureBox an image
 * with a pending name, ComboBox the current index with an edited flag.
 */
#include "platform/forms/controls.h"

#include "platform/media/picture.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <utility>

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    // A name left pending would make picture() load it over the image just set.
    stored_.clear();
    update();
}

void PictureBox::setStoredPicture(const QString& name)
{
    // The old pixels are released at once, while decoding waits until picture() is called.
    picture_ = QImage();
    stored_ = name;
    update();
}

const QImage& PictureBox::picture() const
{
    // Taken first: a picture that fails to decode is reported once, not at every paint.
    if (!stored_.isEmpty())
        picture_ = loadPicture(std::exchange(stored_, {}));
    return picture_;
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture());
}

Hotspot::Hotspot(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void Hotspot::mousePressEvent(QMouseEvent* event)
{
    // Pressing another button clears the flag, so a left press followed by a right one no longer
    // counts as a click.
    pressed_ = event->button() == Qt::LeftButton;
}

void Hotspot::mouseReleaseEvent(QMouseEvent* event)
{
    // The release arrives here even when the pointer has been dragged off, hence the bounds test:
    // on a hotspot 100 wide, x = 99 clicks and x = 100 does not.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}

namespace {

// Gives every row of a list the same height.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

} // namespace

ComboBox::ComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Typed text never becomes an entry, and no completer rewrites it.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    // activated comes only from the user's picks, so setEntries does not emit changed.
    connect(this, &QComboBox::activated, this, [this] {
        edited_ = false;
        emit changed();
    });
    // textEdited, unlike textChanged, stays silent when code sets the text, so filling in a picked
    // entry does not mark it as edited.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        emit changed();
    });
}

void ComboBox::setPrompt(const QString& prompt)
{
    // An editable combo box shows only its line edit's placeholder.
    lineEdit()->setPlaceholderText(prompt);
}

void ComboBox::setEntries(const QStringList& entries)
{
    clear();
    addItems(entries);
    // Adding items to an empty box selects the first one; this undoes that.
    setCurrentIndex(-1);
    edited_ = false;
}

void ComboBox::setItemHeight(int pixels)
{
    // The view does not take ownership of a delegate, so the combo box is made its parent.
    view()->setItemDelegate(new FixedRowDelegate(pixels, this));
}
