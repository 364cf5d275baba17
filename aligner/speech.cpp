#include "aligner/speech.h"

#include "platform/files/error.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace {

// espeak-ng is one engine per process with global state: one caller at a time.
std::mutex engineMutex;

int collect(short* wav, int count, espeak_EVENT* events)
{
    auto* samples = static_cast<std::vector<float>*>(events->user_data);
    if (wav)
        for (int i = 0; i < count; ++i)
            samples->push_back(float(wav[i]) / 32768.0f);
    return 0;  // go on
}

// Started once, on first need; its sample rate, or 0 when it cannot start.
int engineRate()
{
    static const int rate = [] {
        // Without DONT_EXIT, espeak-ng ends the whole program when its data is missing.
        const int started = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (started <= 0 || espeak_SetVoiceByName("en") != EE_OK)
            return 0;
        espeak_SetSynthCallback(collect);
        return started;
    }();
    if (rate == 0)
        throw Error("The speech synthesizer espeak-ng cannot start its English voice (is espeak-ng-data installed?).");
    return rate;
}

// A synthetic voice is silent between its words with digital zeros; its
// sound is what rises above this.
constexpr float audible = 0.004f;  // -48 dB
// espeak-ng ends a text where its sound ends; a reader pauses between
// sentences, and so does the pattern, on either side of each.
constexpr double pauseSeconds = 0.15;

} // namespace

std::string readAloud(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size() || text[colon + 1] != ' ')
        return text;
    // One or two capitalised words of letters (a title's dot allowed): "Lily",
    // "Mr Green", "A"; not "At 10", nor a sentence that happens to hold a colon.
    int words = 0;
    bool wordStart = true;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        if (c == ' ') {
            if (wordStart)
                return text;
            wordStart = true;
        } else if (wordStart) {
            if (c < 'A' || c > 'Z' || ++words > 2)
                return text;
            wordStart = false;
        } else if (!std::isalpha(static_cast<unsigned char>(c)) && c != '.' && c != '\'') {
            return text;
        }
    }
    const std::size_t said = text.find_first_not_of(' ', colon + 1);
    return words > 0 && !wordStart && said != std::string::npos ? text.substr(said) : text;
}

bool speakable(const std::string& text)
{
    int latin = 0;
    int other = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            ++latin;
        else if (c >= 0xc0)  // the first byte of any letter beyond ASCII
            ++other;
    }
    return latin > 0 && latin >= other;
}

Speech speak(const std::vector<std::string>& texts)
{
    const std::lock_guard lock(engineMutex);
    Speech speech;
    speech.rate = engineRate();
    const std::size_t pause = std::size_t(pauseSeconds * speech.rate);
    for (const std::string& printed : texts) {
        const std::string text = readAloud(printed);
        SpokenSentence sentence;
        sentence.begin = speech.samples.size();
        speech.samples.resize(speech.samples.size() + pause);
        if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &speech.samples)
            != EE_OK)
            throw Error("The speech synthesizer espeak-ng cannot say \"" + text + "\".");
        const auto loud = [](float s) { return std::fabs(s) > audible; };
        const auto first = std::find_if(speech.samples.begin() + std::ptrdiff_t(sentence.begin), speech.samples.end(), loud);
        const auto last = std::find_if(speech.samples.rbegin(), std::make_reverse_iterator(first), loud);
        sentence.speechBegin = std::size_t(first - speech.samples.begin());
        sentence.speechEnd = std::max(sentence.speechBegin, std::size_t(speech.samples.rend() - last));
        speech.samples.resize(speech.samples.size() + pause);
        speech.sentences.push_back(sentence);
    }
    return speech;
}
