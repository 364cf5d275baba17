#pragma once

#include "editor/page_recording.h"

#include <QWidget>
#include <vector>

// A page's recording as a strip under the page: its waveform, each sentence's
// clip as a segment in that sentence's colour, and a divider in each pause
// between two clips. Clicking a segment asks for it to be played; a divider
// dragged and dropped asks for the two clips to meet where it was dropped. A
// segment whose clip no hotspot plays any more is grey. A clip with a doubt
// is hatched and marked ⚠, and a sentence the recording does not say is a ⚠
// where it would be, each with the reason as its tooltip; a divider a hand
// placed is drawn solid blue.
class RecordingStrip : public QWidget {
    Q_OBJECT
public:
    explicit RecordingStrip(QWidget* parent = nullptr);

    // None: nothing is shown. SENTENCES: the sentence each segment is the
    // clip of (see segmentSentences), whose colour and number it is shown in.
    void setRecording(RecordingPtr recording, std::vector<int> sentences = {});
    const RecordingPtr& recording() const { return recording_; }

    // Where a sample is drawn, and the sample under a point.
    int xOf(qint64 sample) const;
    qint64 sampleAt(int x) const;
    QSize sizeHint() const override;

signals:
    void segmentClicked(int segment);
    void dividerDropped(int divider, qint64 at);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int dividerAt(int x) const;
    int segmentAt(qint64 sample) const;
    int unsaidAt(int x) const;
    QString segmentName(std::size_t segment) const;
    void measure();

    RecordingPtr recording_;
    std::vector<int> sentences_;
    // The loudest sample in each column of pixels: a three-minute track is
    // read once per resize, not once per paint.
    std::vector<float> peaks_;
    int dragged_ = -1;
    int pressX_ = 0, dragX_ = 0;
};
