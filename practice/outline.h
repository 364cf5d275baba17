#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <vector>

// The mark over the hotspot being practised: a rounded frame around it, or
// around each line piece of a sentence, and while the pupil is being listened
// to, a red dot on the first piece and a bar under the last that shrinks as
// the time to speak runs out. It lies over the page, never in its picture,
// and lets every click through to what lies under it.
class Outline : public QWidget {
    Q_OBJECT
public:
    explicit Outline(QWidget* form);

    // Frames the rectangles (client-area pixels), cut to the page area.
    void frame(const std::vector<QRect>& pieces);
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
    std::vector<QRect> pieces_;  // in this widget's pixels
    QElapsedTimer listening_;
    int listenMs_ = 0;
    QTimer tick_;
};
