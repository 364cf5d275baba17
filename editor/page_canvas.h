#pragma once

#include "textbook/hotspot_page.h"

#include <QImage>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class SpotSelection;

// A page picture with its hotspot rectangles over it at a zoom, each with the
// number (from 1) and colour of its sentence, which its pieces share; the
// rectangles of the shared selection are marked. With the mouse:
// drag on the picture to draw a rectangle; click a rectangle to choose its
// sentence (the selection takes whole sentences), Shift+click to add it to
// the chosen or take it away, Shift+drag (from anywhere) to add every
// rectangle the band touches; drag a chosen rectangle to move all the chosen
// together, or, when one sentence is chosen, a corner of the piece clicked
// (the current one) to resize it; Ctrl+wheel zooms. Rectangles drawn, moved
// or resized stay on the picture and within the part the screens show, which
// a dashed line marks.
class PageCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double minZoom = 0.1, maxZoom = 8;

    explicit PageCanvas(SpotSelection& selection, QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    // SENTENCES: each rectangle's sentence; none: each its own.
    void setSpots(const std::vector<Rect>& spots, const std::vector<int>& sentences = {});
    // Built-in pages are shown, not changed.
    void setEditable(bool editable);
    const std::vector<Rect>& spots() const { return spots_; }
    // Where rectangles may lie on this picture.
    QRect area() const;

    double zoom() const { return zoom_; }
    // Resizes the canvas at once, so that its scroll area can be placed after it.
    void setZoom(double zoom);
    // The page at 100 %: the picture, and at least the part the screens show.
    QSize pageSize() const;
    QSize sizeHint() const override;
    // The picture pixel under a point of the canvas.
    QPoint pictureAt(QPoint point) const;
    // The picture pixel under the mouse pointer, while it is over the canvas.
    std::optional<QPoint> pointer() const { return pointer_; }
    // Where the keyboard works: the current rectangle, or else the part shown.
    // A scroll area brings it into view when the page takes the keyboard, and
    // the window when a command has chosen or moved a hotspot.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // Whether the key of the shortcut being handled is held down and
    // repeating. Asking forgets it, so that a menu click is never taken for one.
    bool takeKeyRepeat() { return std::exchange(keyRepeat_, false); }

signals:
    void spotDrawn(const Rect& rect);
    void chosenMoved(QPoint by);  // every chosen rectangle, by this many picture pixels
    void spotResized(int spot, const Rect& rect);
    void wheelZoomed(double steps, QPoint at);  // Ctrl+wheel at this point of the canvas

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Drag { None, Draw, Move, Resize, Band };
    QRect onCanvas(const QRect& inPicture) const;
    QPoint onCanvas(QPoint inPicture) const;
    int spotAt(QPoint inPicture) const;
    int cornerAt(QPoint onCanvas) const;
    QRect dragged() const;     // the rectangle drawn or resized, or the band
    QPoint draggedBy() const;  // how far the chosen rectangles move
    void follow(QPoint at);
    void chooseBand();
    void paintSpot(QPainter& painter, int spot, QPoint movedBy);

    SpotSelection& selection_;
    QImage picture_;
    QImage shown_;  // the picture made smaller, below 100 %
    std::vector<Rect> spots_;
    std::vector<int> sentences_;
    bool editable_ = true;
    double zoom_ = 1;
    Drag drag_ = Drag::None;
    QPoint from_, to_;  // picture pixels
    QRect start_;       // the resized rectangle as it was
    int corner_ = 0;
    QPoint pressedAt_;  // on the canvas
    bool moved_ = false;  // further than a click
    // The rectangle pressed with Shift, which a click adds or takes away; or
    // one of several chosen, which a click leaves chosen alone.
    int pressed_ = -1;
    std::optional<QPoint> pointer_;
    bool keyRepeat_ = false;
};
