/*
 * Draws a recording as coloured segments, a waveform and dividers, and turns the mouse into
 * requests. Everything is placed through xOf and sampleAt, which convert between samples and pixel
 * columns, so drawing, tooltips and clicks agree. The strip never alters the recording: it emits
 * segmentClicked or dividerDropped, and shows another state once setRecording is called. A drag
 * lives in dragged_ (-1 when there is none) and dragX_ from press to release. The spans, clips,
 * doubts and sentences_ are matched by index.
 */
#include "editor/recording_strip.h"

#include "editor/page_recordings.h"
#include "editor/spot_colour.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// How near a divider (or a sentence not said) the pointer takes it, in pixels.
constexpr int dividerReach = 5;
const QColor doubtColour(230, 120, 0);
const QColor handColour(30, 90, 220);

} // namespace

RecordingStrip::RecordingStrip(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, move events come only while a button is held, and the cursor could not
    // change over a divider.
    setMouseTracking(true);
    setMinimumHeight(60);
}

void RecordingStrip::setRecording(RecordingPtr recording, std::vector<int> sentences)
{
    // Compared before recording_ is replaced. The peaks depend only on the track and the width, so
    // a new cut of the same track keeps them; with no recording on either side they are measured
    // anew, or just cleared.
    const bool sameTrack = recording && recording_ && recording->track == recording_->track;
    recording_ = std::move(recording);
    sentences_ = std::move(sentences);
    // A divider's number belongs to the old spans, so a drag under way is given up.
    dragged_ = -1;
    if (!sameTrack)
        measure();
    update();
}

QSize RecordingStrip::sizeHint() const
{
    return {600, 90};
}

int RecordingStrip::xOf(qint64 sample) const
{
    if (!recording_ || recording_->track->samples.empty())
        return 0;
    // Multiplied first, in 64 bits, so that nothing is lost before the division: at 600 pixels and
    // 1200000 samples, sample 300000 is drawn at 150.
    return int(sample * width() / qint64(recording_->track->samples.size()));
}

qint64 RecordingStrip::sampleAt(int x) const
{
    if (!recording_ || width() <= 0)
        return 0;
    const auto samples = qint64(recording_->track->samples.size());
    // Both conversions round down, so going there and back can lose a pixel: with 10 samples over
    // 3 pixels, x 1 gives sample 3, which is drawn at 0. A point past the right edge gives the
    // sample count, one past the last sample.
    return std::clamp<qint64>(qint64(x) * samples / width(), 0, samples);
}

void RecordingStrip::resizeEvent(QResizeEvent*)
{
    measure();
}

void RecordingStrip::measure()
{
    // The peaks hold one value per pixel column, so they must be measured again whenever the width
    // or the track changes.
    peaks_.clear();
    if (!recording_ || width() <= 0)
        return;
    const std::vector<float>& samples = recording_->track->samples;
    peaks_.resize(std::size_t(width()));
    for (int x = 0; x < width(); ++x) {
        const auto first = samples.begin() + sampleAt(x);
        // Each column takes at least one sample, even when the track has fewer samples than the
        // strip has pixels: with 300 samples over 600 pixels, columns 0 and 1 both read sample 0.
        const auto last = samples.begin() + std::max(sampleAt(x + 1), sampleAt(x) + 1);
        const auto [low, high] = std::minmax_element(first, std::min(last, samples.end()));
        // The larger swing to either side counts: a low of -0.6 and a high of 0.4 give 0.6.
        peaks_[std::size_t(x)] = first == samples.end() ? 0 : std::max(-*low, *high);
    }
}

void RecordingStrip::paintEvent(QPaintEvent*)
{
    // The order of drawing matters: the segments lie under the waveform, and the dividers come
    // last so that they stay visible over both.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (!recording_)
        return;
    const std::vector<Span>& spans = recording_->spans;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        // The list may be shorter than the spans (it is empty by default); a segment beyond its
        // end is drawn as one without a sentence.
        const int sentence = k < sentences_.size() ? sentences_[k] : -1;
        const QColor colour = sentence < 0 ? QColor(150, 150, 150) : spotColour(sentence);
        const bool doubtful = recording_->doubts[k] != Doubt::none;
        // A QRect made from two points includes both, hence the -1: a clip from x 100 to 150 fills
        // columns 100 to 149 and leaves 150 to the next.
        const QRect segment(QPoint(xOf(spans[k].begin), 0), QPoint(xOf(spans[k].end) - 1, height() - 1));
        if (!hasSound(spans[k])) {
            // Said nowhere: a mark where the sentence would be (unless a take
            // stands in for it now), and no segment.
            if (!doubtful)
                continue;
            painter.setPen(QPen(doubtColour, 1, Qt::DashLine));
            painter.drawLine(segment.left(), 0, segment.left(), height());
            painter.drawText(QRect(segment.left() - 20, height() - 18, 40, 16), Qt::AlignCenter, QStringLiteral("⚠"));
            continue;
        }
        painter.fillRect(segment, QColor(colour.red(), colour.green(), colour.blue(), 70));
        if (doubtful)
            painter.fillRect(segment, QBrush(doubtColour, Qt::BDiagPattern));
        painter.setPen(doubtful ? doubtColour.darker(130) : colour.darker(150));
        painter.drawText(segment.adjusted(3, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         (sentence < 0 ? QStringLiteral("–") : QString::number(sentence + 1))
                             + (doubtful ? QStringLiteral(" ⚠") : QString()));
    }
    // Loudness is drawn on a root scale, so that quiet speech still shows.
    const int middle = height() / 2;
    painter.setPen(palette().color(QPalette::Text));
    for (int x = 0; x < int(peaks_.size()); ++x) {
        // At a height of 90, a peak of 0.04 reaches 8 pixels each way; on a straight scale it
        // would reach 1.
        const int reach = int(std::sqrt(peaks_[std::size_t(x)]) * (middle - 2));
        painter.drawLine(x, middle - reach, x, middle + reach);
    }
    for (const int divider : dividersOf(spans)) {
        const bool dragged = divider == dragged_;
        const bool hand = recording_->handPlaced[std::size_t(divider)];
        // The spans keep the old position during a drag, so the dragged divider is drawn at the
        // pointer instead.
        const int x = dragged ? dragX_ : xOf(dividerPosition(spans, divider));
        const QColor colour = dragged ? QColor(230, 60, 30) : hand ? handColour : palette().color(QPalette::WindowText);
        painter.setPen(QPen(colour, 2));
        painter.setBrush(hand ? QBrush(colour) : QBrush());
        painter.drawLine(x, 0, x, height());
        painter.drawPolygon(QPolygon({QPoint(x - 4, 0), QPoint(x + 4, 0), QPoint(x, 6)}));
    }
}

int RecordingStrip::dividerAt(int x) const
{
    if (!recording_)
        return -1;
    int nearest = -1;
    // Starting one past the reach accepts a distance of 5 and refuses 6. Of two dividers equally
    // near, the first is kept.
    int nearestDistance = dividerReach + 1;
    for (const int divider : dividersOf(recording_->spans)) {
        const int distance = std::abs(xOf(dividerPosition(recording_->spans, divider)) - x);
        if (distance < nearestDistance) {
            nearest = divider;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// The sentence not said whose mark is under the pointer, if any.
int RecordingStrip::unsaidAt(int x) const
{
    // The recording must be set; event() checks that before it asks. A silent span without a doubt
    // has no mark drawn, so it is not found here either.
    const std::vector<Span>& spans = recording_->spans;
    for (std::size_t k = 0; k < spans.size(); ++k)
        if (!hasSound(spans[k]) && recording_->doubts[k] != Doubt::none
            && std::abs(xOf(spans[k].begin) - x) <= dividerReach)
            return int(k);
    return -1;
}

QString RecordingStrip::segmentName(std::size_t segment) const
{
    const int sentence = segment < sentences_.size() ? sentences_[segment] : -1;
    // One arg() call fills both places marked %1. A segment without a sentence goes by its clip's
    // name.
    return sentence < 0 ? recording_->clips[segment] : QStringLiteral("第 %1 句 (sentence %1)").arg(sentence + 1);
}

// The tooltip says why a clip is marked, and which dividers a hand placed.
bool RecordingStrip::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !recording_)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int x = help->pos().x();
    QString tip;
    // The narrow targets are asked first, since a mark or a divider can lie within reach of a
    // segment that would otherwise answer for it.
    if (const int unsaid = unsaidAt(x); unsaid >= 0)
        tip = segmentName(std::size_t(unsaid)) + QStringLiteral("：") + doubtLabel(recording_->doubts[std::size_t(unsaid)]);
    else if (const int divider = dividerAt(x); divider >= 0)
        tip = recording_->handPlaced[std::size_t(divider)] ? QStringLiteral("手动放好的分界 (a divider placed by hand)")
                                                          : QStringLiteral("拖动分界 (drag the divider)");
    else if (const int segment = segmentAt(sampleAt(x)); segment >= 0)
        tip = segmentName(std::size_t(segment))
              + (recording_->doubts[std::size_t(segment)] == Doubt::none
                     ? QString()
                     : QStringLiteral("：") + doubtLabel(recording_->doubts[std::size_t(segment)]));
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

int RecordingStrip::segmentAt(qint64 sample) const
{
    const std::vector<Span>& spans = recording_->spans;
    for (std::size_t k = 0; k < spans.size(); ++k)
        if (sample >= spans[k].begin && sample < spans[k].end)
            return int(k);
    return -1;
}

void RecordingStrip::mousePressEvent(QMouseEvent* event)
{
    if (!recording_ || event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x();
    // A divider in reach wins over the segment under it: the press starts a drag and no click is
    // sent.
    dragged_ = dividerAt(x);
    pressX_ = dragX_ = x;
    if (dragged_ >= 0) {
        update();
        return;
    }
    if (const int segment = segmentAt(sampleAt(x)); segment >= 0)
        emit segmentClicked(segment);
}

void RecordingStrip::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (dragged_ >= 0) {
        dragX_ = std::clamp(x, 0, width() - 1);
        update();
    }
    // During a drag the pointer may be far from the divider's stored place, so the drag itself
    // keeps the split cursor.
    setCursor(dragged_ >= 0 || dividerAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void RecordingStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragged_ < 0 || event->button() != Qt::LeftButton)
        return;
    // The drag is over before the signal goes out, so a receiver that sets a new recording finds
    // none under way.
    const int divider = std::exchange(dragged_, -1);
    update();
    // A divider pressed and let go where it was is left where the import put it.
    const int x = std::clamp(event->position().toPoint().x(), 0, width() - 1);
    if (x != pressX_)
        emit dividerDropped(divider, sampleAt(x));
}
