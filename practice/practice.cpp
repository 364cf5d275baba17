#include "practice/practice.h"

#include "platform/files/error.h"
#include "platform/forms/controls.h"
#include "platform/forms/error_path.h"
#include "platform/forms/screen_builder.h"
#include "platform/media/clip_player.h"
#include "platform/media/take_recorder.h"
#include "practice/outline.h"
#include "practice/practice_texts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include <algorithm>

namespace {

// The menu's entries and the note under the page, in the size of the lesson
// screen's selector.
constexpr int textPx = 21;
// The note's line, just under the page.
constexpr int noteGap = 6;
constexpr int noteHeight = 28;

// The hotspot a form's child is, or 0 for any other control.
int hotspotNumber(const QWidget* child)
{
    if (!qobject_cast<const Hotspot*>(child))
        return 0;
    bool ok = false;
    const int number = child->objectName().mid(5).toInt(&ok);
    return ok ? number : 0;
}

// The page's clip that the hotspot plays, alone or as a sentence's piece.
std::vector<PageClip>::const_iterator clipOf(const std::vector<PageClip>& clips, int hotspot)
{
    return std::ranges::find_if(clips, [hotspot](const PageClip& clip) {
        return std::ranges::find(clip.hotspots, hotspot) != clip.hotspots.end();
    });
}

QRect pageRect()
{
    return {pageArea.left, pageArea.top, pageArea.width, pageArea.height};
}

// Waits on a form for the first right click on its page, and only then
// makes the screen's practice.
class PracticeOffer : public QObject {
public:
    PracticeOffer(QWidget* form, const ContentTable& table, const PageView& view, MediaPlayer& player)
        : QObject(form), form_(form), table_(table), view_(view), player_(player)
    {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && practice_)
            practice_->leavePage();
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const QPoint at = form_->mapFromGlobal(menuEvent->globalPos());
        if (menuEvent->reason() != QContextMenuEvent::Mouse || !pageRect().contains(at))
            return false;
        guarded([&] {
            if (!practice_)
                practice_ = new Practice(form_, table_, view_, player_, this);
            practice_->offerMenu(menuEvent->globalPos(), hotspotNumber(form_->childAt(at)));
        })();
        return true;
    }

private:
    QWidget* form_;
    const ContentTable& table_;
    const PageView& view_;
    MediaPlayer& player_;
    Practice* practice_ = nullptr;
};

} // namespace

void offerPractice(QWidget* form, const ContentTable& table, const PageView& view, MediaPlayer& player)
{
    new PracticeOffer(form, table, view, player);
}

Practice::Practice(QWidget* form, const ContentTable& table, const PageView& view, MediaPlayer& player,
                   QObject* parent)
    : QObject(parent), form_(form), table_(table), view_(view), screenPlayer_(player),
      player_(new MediaPlayer(this)), outline_(new Outline(form))
{
    wait_.setSingleShot(true);
    wait_.setTimerType(Qt::PreciseTimer);
    connect(&wait_, &QTimer::timeout, this, [this] { step(&Practice::waited); });
    connect(player_, &MediaPlayer::notified, this, [this] { step(&Practice::clipEnded); });
    // After the screen's own handler, which shows the new entry's page.
    if (auto* entries = control<ComboBox>(form, "ComboBox1"))
        connect(entries, &ComboBox::changed, this, &Practice::leavePage);
    qApp->installEventFilter(this);
}

Practice::~Practice()
{
    qApp->removeEventFilter(this);
    stop();
    delete outline_;
    delete note_;
    delete menu_;
}

QMenu* Practice::offerMenu(const QPoint& global, int hotspot)
{
    const std::vector<PageClip> clips = pageClips(table_, view_);
    if (clips.empty())
        return nullptr;
    if (clipOf(clips, hotspot) == clips.end())
        hotspot = 0;
    delete menu_;
    menu_ = new QMenu(form_);
    menu_->setFont(songFont(textPx));
    menu_->setToolTipsVisible(true);
    const auto add = [this, hotspot](const char* text, Exercise exercise) {
        return menu_->addAction(QString::fromUtf8(text), this, [this, exercise, hotspot] {
            guarded([&] { start(exercise, hotspot); })();
        });
    };
    if (hotspot == 0) {
        add(practiceText::readPage, Exercise::ReadOn);
    } else {
        add(practiceText::readOn, Exercise::ReadOn);
        add(practiceText::repeat, Exercise::Repeat);
        add(practiceText::slowly, Exercise::Slowly);
        QAction* sayAfterMe = add(practiceText::sayAfterMe, Exercise::SayAfterMe);
        const QString missing = missingMicrophone();
        sayAfterMe->setEnabled(missing.isEmpty());
        if (!missing.isEmpty())
            sayAfterMe->setToolTip(QString::fromUtf8(practiceText::noMicrophone) + QLatin1Char('\n') + missing);
    }
    menu_->popup(global);
    return menu_;
}

void Practice::start(Exercise exercise, int hotspot)
{
    stop();
    hideNote();
    take_.clear();
    screenPlayer_.Close();
    const std::vector<PageClip> clips = pageClips(table_, view_);
    auto from = clipOf(clips, hotspot);
    if (from == clips.end()) {
        if (hotspot != 0 || exercise != Exercise::ReadOn || clips.empty())
            return;
        from = clips.begin();
    }
    const auto playOf = [](const PageClip& clip, double rate) {
        return Step{.kind = Step::Play, .hotspots = clip.hotspots, .clip = clip.clip, .rate = rate};
    };
    const auto waitOf = [](int ms) { return Step{.kind = Step::Wait, .ms = ms}; };
    switch (exercise) {
    case Exercise::ReadOn:
        for (auto clip = from; clip != clips.end(); ++clip) {
            if (clip != from)
                steps_.push_back(waitOf(readOnGapMs));
            steps_.push_back(playOf(*clip, 1));
        }
        break;
    case Exercise::Repeat:
        for (int time = 0; time < 3; ++time) {
            if (time > 0)
                steps_.push_back(waitOf(repeatGapMs));
            steps_.push_back(playOf(*from, 1));
        }
        break;
    case Exercise::Slowly:
        steps_.push_back(playOf(*from, slowRate));
        break;
    case Exercise::SayAfterMe:
        steps_.push_back(playOf(*from, 1));
        steps_.push_back({.kind = Step::Listen, .hotspots = from->hotspots, .ms = answerMs});
        steps_.push_back({.kind = Step::PlayTake, .hotspots = from->hotspots});
        steps_.push_back(playOf(*from, 1));
        break;
    }
    run();
}

void Practice::stop()
{
    if (!isRunning())
        return;
    end();
    player_->Close();
}

// Leaves the screen as it was before the practice; what it plays plays on.
void Practice::end()
{
    steps_.clear();
    wait_.stop();
    if (listening_) {
        listening_ = false;
        recorder_->stop();
    }
    outline_->hide();
}

void Practice::leavePage()
{
    stop();
    hideNote();
    take_.clear();
}

// Any left press, anywhere in the program, and Esc end the practice; the
// event then goes on to do what it always does.
bool Practice::eventFilter(QObject*, QEvent* event)
{
    if (!isRunning() && !(note_ && note_->isVisible()))
        return false;
    const bool leftPress = (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
                           && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (leftPress || escape) {
        stop();
        hideNote();
    }
    return false;
}

// A step's failure ends the practice and goes to the error path.
void Practice::step(void (Practice::*action)())
{
    try {
        (this->*action)();
    } catch (const std::exception& error) {
        fail(error);
    } catch (...) {
        stop();
        reportUnknownError();
    }
}

// Does the first step; a step that waits on the player or a timer does the
// next when that is done.
void Practice::run()
{
    try {
        const Step& step = steps_.front();
        switch (step.kind) {
        case Step::Play:
            play(step);
            break;
        case Step::Wait:
            // After a clip whose length the media system could not tell, from its end.
            wait_.start(step.ms);
            break;
        case Step::Listen:
            listen(step);
            break;
        case Step::PlayTake:
            playTake(step);
            break;
        }
    } catch (const std::exception& error) {
        fail(error);
    }
}

void Practice::next()
{
    if (!isRunning())
        return;
    steps_.pop_front();
    if (steps_.empty()) {
        end();
        return;
    }
    run();
}

void Practice::waited()
{
    if (!isRunning())
        return;
    if (steps_.front().kind == Step::Listen) {
        heard();
        return;
    }
    // The gap after a clip is over: on to the clip after it.
    if (steps_.front().kind == Step::Play)
        steps_.pop_front();
    next();
}

// The gap after a clip runs from when it started, for as long as it lasts at
// its rate, so that the next clip sounds on time however late the sound
// server reports the end; the next clip's opening, as long as this one's
// took, is taken out of it.
void Practice::play(const Step& step)
{
    QElapsedTimer opening;
    opening.start();
    player_->setFileName(step.clip);
    player_->setRate(step.rate);
    player_->Open();
    const qint64 openMs = opening.elapsed();
    clipMs_ = player_->lengthMs();
    outline_->frame(spotRects(step.hotspots));
    player_->Play();
    if (player_->Error() != MediaPlayer::NoError)
        throw Error(player_->errorText().toStdString());
    emit played(step.hotspots.front(), step.clip, clipMs_);
    if (clipMs_ > 0 && steps_.size() > 1 && steps_[1].kind == Step::Wait)
        wait_.start(int(std::max<qint64>(0, qint64(double(clipMs_) / step.rate) + steps_[1].ms - openMs)));
}

void Practice::playTake(const Step& step)
{
    outline_->frame(spotRects(step.hotspots));
    player_->openData(take_, QStringLiteral("(the pupil's take)"));
    player_->Play();
    emit played(step.hotspots.front(), {}, player_->lengthMs());
}

// No microphone is nothing broken: a note says so, not the error box.
void Practice::listen(const Step& step)
{
    player_->Close();
    const QString refusal = recorder_ ? recorder_->start() : recorderMissing_;
    if (!refusal.isEmpty()) {
        stop();
        showNote(practiceText::noMicrophone);
        return;
    }
    listening_ = true;
    const int ms = int(clipMs_) + step.ms;
    outline_->listen(ms);
    wait_.start(ms);
}

void Practice::heard()
{
    listening_ = false;
    outline_->stopListening();
    TakeRecorder::Take take = recorder_->stop();
    if (!take.failure.isEmpty())
        throw Error(take.failure.toStdString());
    if (take.wav.isEmpty()) {
        stop();
        showNote(practiceText::nothingHeard);
        return;
    }
    take_ = std::move(take.wav);
    next();
}

// A clip with a gap after it goes on by the gap's timer instead.
void Practice::clipEnded()
{
    if (!isRunning() || wait_.isActive())
        return;
    const Step::Kind kind = steps_.front().kind;
    if (kind == Step::Play || kind == Step::PlayTake)
        next();
}

void Practice::fail(const std::exception& error)
{
    stop();
    reportError(error);
}

void Practice::showNote(const char* text)
{
    if (!note_) {
        note_ = new QLabel(form_);
        note_->setFont(songFont(textPx));
        note_->setGeometry(pageArea.left, pageArea.top + pageArea.height + noteGap, pageArea.width, noteHeight);
        note_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    note_->setText(QString::fromUtf8(text));
    note_->show();
}

void Practice::hideNote()
{
    if (note_)
        note_->hide();
}

// The microphone's module is loaded with the first menu that offers it.
QString Practice::missingMicrophone()
{
    if (!recorder_ && recorderMissing_.isEmpty()) {
        try {
            recorder_ = makeTakeRecorder();
        } catch (const std::exception& failure) {
            recorderMissing_ = QString::fromUtf8(failure.what());
        }
    }
    return recorder_ ? recorder_->missing() : recorderMissing_;
}

std::vector<QRect> Practice::spotRects(const std::vector<int>& hotspots) const
{
    std::vector<QRect> rects;
    for (int hotspot : hotspots) {
        const QByteArray name = "Image" + QByteArray::number(hotspot);
        if (const auto* widget = control<QWidget>(form_, name.constData()))
            rects.push_back(widget->geometry());
    }
    return rects;
}
