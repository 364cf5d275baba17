#pragma once

#include "textbook/hotspot_page.h"

#include <QImage>
#include <QWidget>
#include <vector>

// A page picture at its natural size with its hotspot rectangles over it,
// numbered from 1. With the mouse: drag on the picture to draw a rectangle,
// drag a rectangle to move it, drag a corner of the chosen one to resize it.
// A dashed line marks the part of the picture that the screens show.
class PageCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PageCanvas(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void setSpots(const std::vector<Rect>& spots);
    // Built-in pages are shown, not changed.
    void setEditable(bool editable);
    void setSelected(int spot);  // -1: none
    int selected() const { return selected_; }
    const std::vector<Rect>& spots() const { return spots_; }

signals:
    void spotDrawn(const Rect& rect);
    void spotChanged(int spot, const Rect& rect);
    void selectedChanged(int spot);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Draw, Move, Resize };
    int spotAt(QPoint point) const;
    int cornerAt(QPoint point) const;  // of the selected spot: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
    QRect dragged(QPoint to) const;

    QImage picture_;
    std::vector<Rect> spots_;
    bool editable_ = true;
    int selected_ = -1;
    Drag drag_ = Drag::None;
    QPoint from_, to_;
    QRect start_;
    int corner_ = 0;
};
