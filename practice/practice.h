#pragma once

#include "textbook/hotspot_page.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class ComboBox;
class MediaPlayer;
class Outline;
class QLabel;
class QMenu;
class QWidget;
class TakeRecorder;

// Practice on a reading screen's page, offered by a right click: on a
// hotspot, to read the page on from it, repeat it three times, play it
// slowly, or say it after it (the clip, the pupil's take from the microphone,
// the clip again); elsewhere on the page, to read the whole page. It plays
// through a clip player of its own, cutting off the screen's clip when it
// starts, and frames the hotspot being read. It
// stops at its end, on Esc, on a change of entry or screen and on any left
// click, which then does what it always does.
//
// Nothing of it is made until the first right click (offerPractice), and the
// microphone's module is loaded only then, so the screens start and answer
// their first click as they always have.
void offerPractice(QWidget* form, const ContentTable& table, const PageView& view, MediaPlayer& player);

enum class Exercise { ReadOn, Repeat, Slowly, SayAfterMe };

// One screen's practice, made on its first right click.
class Practice : public QObject {
    Q_OBJECT
public:
    Practice(QWidget* form, const ContentTable& table, const PageView& view, MediaPlayer& player, QObject* parent);
    ~Practice() override;

    // The menu for a right click at `global` on `hotspot` (0: the page
    // outside the hotspots). Shown and returned at once; a choice starts the
    // exercise. Null where there is nothing to practise.
    QMenu* offerMenu(const QPoint& global, int hotspot);
    // Starts an exercise on a hotspot of the page selected now, stopping any
    // other first; ReadOn from hotspot 0 reads the whole page.
    void start(Exercise exercise, int hotspot);
    void stop();
    // Stops, and forgets the pupil's take and any note: the page is left.
    void leavePage();
    bool isRunning() const { return !steps_.empty(); }

signals:
    // A clip, or the pupil's take (no clip name), has started to play; the
    // hotspot is the first of those that play the clip.
    void played(int hotspot, const QString& clip, qint64 lengthMs);

public:
    // Between two clips read on, and between repeats.
    static constexpr int readOnGapMs = 500;
    static constexpr int repeatGapMs = 800;
    static constexpr double slowRate = 0.7;
    // The pupil is listened to for as long as the clip lasts, and this long more.
    static constexpr int answerMs = 1500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Step {
        enum Kind { Play, Wait, Listen, PlayTake } kind;
        std::vector<int> hotspots = {};  // the clip's, framed while it plays
        QString clip = {};
        double rate = 1;
        int ms = 0;
    };

    void step(void (Practice::*action)());
    void run();
    void next();
    void end();
    void waited();
    void play(const Step& step);
    void playTake(const Step& step);
    void listen(const Step& step);
    void heard();
    void clipEnded();
    void fail(const std::exception& error);
    void showNote(const char* text);
    void hideNote();
    QString missingMicrophone();
    std::vector<QRect> spotRects(const std::vector<int>& hotspots) const;

    QWidget* form_;
    const ContentTable& table_;
    const PageView& view_;
    MediaPlayer& screenPlayer_;
    MediaPlayer* player_;
    Outline* outline_;
    QMenu* menu_ = nullptr;
    QLabel* note_ = nullptr;
    std::deque<Step> steps_;
    qint64 clipMs_ = 0;    // how long the clip played last lasts
    QTimer wait_;
    std::unique_ptr<TakeRecorder> recorder_;
    QString recorderMissing_;  // why the microphone's module could not be loaded
    bool listening_ = false;
    QByteArray take_;      // the pupil's last take, as a WAV file, in memory only
};
