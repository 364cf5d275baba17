/*
 * Lets the user pick a clip name by typing part of it. The keyboard stays in the filter line: its
 * text goes to narrow, which hides rows without removing them, and eventFilter turns the arrow
 * keys into steps of the list's highlight. setClips fills the list and then narrows it by whatever
 * the filter still holds. A choice, by key or by mouse, goes out through chooseHighlighted.
 */
#include "editor/clip_chooser.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

ClipChooser::ClipChooser(QWidget* parent)
    : QWidget(parent)
    , filter_(new QLineEdit)
    , list_(new QListWidget)
{
    filter_->setObjectName(QStringLiteral("clipFilter"));
    filter_->setPlaceholderText(QStringLiteral("输入以筛选 (type to filter)"));
    filter_->setClearButtonEnabled(true);
    filter_->installEventFilter(this);
    list_->setObjectName(QStringLiteral("clipList"));
    list_->setUniformItemSizes(true);  // one line each: the filter need not measure them again
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(filter_);
    layout->addWidget(list_);
    setFocusProxy(filter_);

    connect(filter_, &QLineEdit::textChanged, this, [this] { narrow(); });
    // The name goes out before the filter is emptied, so a receiver gets chosen first and
    // handedBack after it.
    connect(filter_, &QLineEdit::returnPressed, this, [this] {
        chooseHighlighted();
        handBack();
    });
    connect(list_, &QListWidget::itemClicked, this, [this] { chooseHighlighted(); });
    connect(list_, &QListWidget::itemActivated, this, [this] { chooseHighlighted(); });
}

void ClipChooser::setClips(const QStringList& names, const QSet<QString>& own, const QString& current)
{
    // With names a, b, c, own holding c and current x, the order becomes c, x, a, b.
    QStringList ordered;
    for (const QString& name : names)
        if (own.contains(name))
            ordered << name;
    if (!current.isEmpty() && !names.contains(current))
        ordered << current;  // named in the file, not in the folder: saving says so
    for (const QString& name : names)
        if (!own.contains(name))
            ordered << name;

    const QSignalBlocker quiet(list_);
    // The set is compared as well as the order: when own grows from {a} to {a, b}, the list a, b
    // keeps its order but b has to turn bold.
    if (ordered != listed_ || own != own_) {
        list_->clear();
        for (const QString& name : ordered) {
            auto* item = new QListWidgetItem(name, list_);
            if (own.contains(name)) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
        }
        listed_ = ordered;
        own_ = own;
    }
    // A null item clears the highlight. narrow still has to run, because items just made are all
    // visible while the filter may hold text.
    const auto matching = list_->findItems(current, Qt::MatchExactly);
    list_->setCurrentItem(current.isEmpty() || matching.isEmpty() ? nullptr : matching.first());
    narrow();
}

void ClipChooser::startTyping()
{
    filter_->setFocus(Qt::ShortcutFocusReason);
    filter_->selectAll();
}

QStringList ClipChooser::shown() const
{
    QStringList names;
    for (int row = 0; row < list_->count(); ++row)
        if (!list_->item(row)->isHidden())
            names << list_->item(row)->text();
    return names;
}

// Hides the names without the filter's text; the highlight stays on a shown one.
void ClipChooser::narrow()
{
    const QString text = filter_->text().trimmed();
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        // Hiding lays the whole list out again, even when nothing changes.
        if (const bool hide = !item->text().contains(text, Qt::CaseInsensitive); hide != item->isHidden())
            item->setHidden(hide);
        if (!first && !item->isHidden())
            first = item;
    }
    // With no match first is null, which clears the highlight, so that Return chooses nothing. An
    // empty filter leaves the highlight as it is.
    if (!text.isEmpty() && (!list_->currentItem() || list_->currentItem()->isHidden())) {
        const QSignalBlocker quiet(list_);
        list_->setCurrentItem(first);
    }
}

// Moves the highlight among the shown names.
void ClipChooser::step(int by)
{
    // With no highlight the row is -1, so Down starts at row 0 and Up finds nothing. Hidden rows
    // are passed over, and with no shown row further on the highlight stays where it is.
    int row = list_->currentRow();
    for (int next = row + by; next >= 0 && next < list_->count(); next += by)
        if (!list_->item(next)->isHidden()) {
            row = next;
            break;
        }
    if (row >= 0) {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(row);
    }
}

// Done with the filter: every name is listed again for the next hotspot.
void ClipChooser::handBack()
{
    // Clearing a filter that holds text runs narrow through textChanged, so the names are back
    // before handedBack is sent.
    filter_->clear();
    emit handedBack();
}

void ClipChooser::chooseHighlighted()
{
    const QListWidgetItem* item = list_->currentItem();
    if (item && !item->isHidden())
        emit chosen(item->text());
}

bool ClipChooser::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the key from the line edit; other keys pass through, so typing works as
    // usual.
    if (watched != filter_ || event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
        step(-1);
        return true;
    case Qt::Key_Down:
        step(1);
        return true;
    case Qt::Key_Escape:
        handBack();
        return true;
    default:
        return false;
    }
}
