/*
 * Keeps one recording per entry in a map, announces each set() by a signal, and works out from a
 * recording's doubts what the window shows. A sentence finds its doubt through its clip's name:
 * sentenceDoubts lines the doubts up by sentence, and nextDoubtful walks such a list.
 */
#include "editor/page_recordings.h"

#include "editor/sentences.h"

#include <algorithm>

RecordingPtr PageRecordings::of(EntryKey entry) const
{
    const auto found = recordings_.find(entry);
    return found == recordings_.end() ? nullptr : found->second;
}

void PageRecordings::set(EntryKey entry, RecordingPtr recording)
{
    if (recording)
        recordings_[entry] = std::move(recording);
    else
        recordings_.erase(entry);
    // Sent after the map has changed, so a slot that calls of() gets the new state. It is sent
    // even if there was nothing to erase.
    emit changed(entry.first, entry.second);
}

void PageRecordings::clear()
{
    // Unlike set(), this emits nothing.
    recordings_.clear();
}

std::vector<Doubt> sentenceDoubts(const PageRecording& recording, const std::vector<ContentSpot>& spots)
{
    std::vector<Doubt> doubts;
    for (const std::vector<int>& pieces : sentencesOf(spots).spots) {
        const QString clip = QString::fromStdString(spots[std::size_t(pieces.front())].clip);
        const auto cut = clip.isEmpty() ? recording.clips.end() : std::ranges::find(recording.clips, clip);
        // The doubts run parallel to the clips, so the clip's index is also its doubt's.
        doubts.push_back(cut == recording.clips.end() ? Doubt::none
                                                      : recording.doubts[std::size_t(cut - recording.clips.begin())]);
    }
    return doubts;
}

int nextDoubtful(const std::vector<Doubt>& doubts, int from, int by)
{
    const int count = int(doubts.size());
    // Going back from before the first starts at the last.
    int sentence = from < 0 && by < 0 ? count : from;
    for (int step = 0; step < count; ++step) {
        // The second modulo lifts a negative remainder: of 5 sentences, from 0 going back, -1 % 5
        // is -1, and 5 more gives 4. The last of the COUNT steps lands on the start itself, so a
        // lone doubtful sentence is found again from itself.
        sentence = ((sentence + by) % count + count) % count;
        if (doubts[std::size_t(sentence)] != Doubt::none)
            return sentence;
    }
    return -1;
}

QString doubtLabel(Doubt doubt)
{
    const char* chinese = "";
    switch (doubt) {
    case Doubt::none:
        return {};
    case Doubt::notInRecording:
        chinese = "录音里没有这一句";
        break;
    case Doubt::poorMatch:
        chinese = "听起来不太像这一句";
        break;
    case Doubt::besideDoubt:
        chinese = "旁边一句有疑问";
        break;
    case Doubt::noPause:
        chinese = "分界处没有停顿";
        break;
    case Doubt::soundLeftOut:
        chinese = "旁边有声音没切进来";
        break;
    case Doubt::otherPage:
        chinese = "录音可能是别的页的";
        break;
    }
    return QStringLiteral("⚠ %1 (%2)").arg(QString::fromUtf8(chinese), QString::fromUtf8(doubtText(doubt)));
}

QString doubtsLine(const PageRecording& recording)
{
    const auto count = std::ranges::count_if(recording.doubts, [](Doubt doubt) { return doubt != Doubt::none; });
    if (count == 0)
        return {};
    return QStringLiteral("%1 个录音要听一听，按 F8 逐个查看 (%1 clips to check: F8 goes from one to the next)")
        .arg(count);
}
