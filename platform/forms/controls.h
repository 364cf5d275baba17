#pragma once

#include <QComboBox>
#include <QImage>
#include <QWidget>

// Draws its picture at natural size from its top-left corner; what lies
// beyond the box is cut off, and where the picture is smaller the window
// background shows.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setPicture(const QImage& picture);
    // A picture stored with the program, decoded when it is first drawn or
    // asked for: the screens made at start-up but not shown yet keep only
    // its name, not megabytes of pixels.
    void setStoredPicture(const QString& name);
    const QImage& picture() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    mutable QImage picture_;
    mutable QString stored_;
};

// An invisible clickable rectangle over a page.
class Hotspot : public QWidget {
    Q_OBJECT
public:
    explicit Hotspot(QWidget* parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// An editable drop-down list that notifies once per pick and once per
// keystroke. Like a native drop-down list, it reports no index (-1) once its
// text has been edited, until the next pick.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent);
    int itemIndex() const { return edited_ ? -1 : currentIndex(); }
    void setPrompt(const QString& prompt);
    // Replaces the list; nothing is chosen afterwards, so the prompt shows.
    void setEntries(const QStringList& entries);
    void setItemHeight(int pixels);

signals:
    void changed();

private:
    bool edited_ = false;
};
