#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// The mark over the hotspot being practised: a rounded frame around it, and
// while the pupil is being listened to, a red dot and a bar that shrinks as
// the time to speak runs out. It lies over the page, never in its picture,
// and lets every click through to what lies under it.
class Outline : public QWidget {
    Q_OBJECT
public:
    explicit Outline(QWidget* form);

    // Frames the rectangle (client-area pixels), cut to the page area.
    void frame(const QRect& spot);
    // Adds the listening mark for `ms` milliseconds from now.
    void listen(int ms);
    // Takes the listening mark away again.
    void stopListening();
    bool isListening() const { return listening_.isValid(); }

    static constexpr int penWidth = 3;
    static QColor colour();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QRect spot_;  // in this widget's pixels
    QElapsedTimer listening_;
    int listenMs_ = 0;
    QTimer tick_;
};
