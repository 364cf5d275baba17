// The time of a click on a printed word: close the clip that is playing, open
// the word's clip and start it. Each repetition is one click, so the median
// row is the median click over 50. The player plays each clip for a moment
// before the next click, as a pupil's clicks are spaced.
//
// "fakesink" plays in real time with no sound card. "pulsesink" is the real
// output and is measured when a PulseAudio server is reachable, e.g. a private
// one with a null sink (DIR a scratch folder, also as HOME and XDG_RUNTIME_DIR):
//   pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes
//     -L "module-null-sink sink_name=bench"
//     -L "module-native-protocol-unix socket=DIR/native auth-anonymous=1"
//   PULSE_SERVER=unix:DIR/native ./clip_bench

#include "platform/media/clip_player.h"

#include "platform/files/error.h"
#include "tests/support/event_pump.h"

#include <QCoreApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>

namespace {

using namespace std::chrono_literals;

void click(benchmark::State& state, MediaPlayer* player)
{
    static int clicks = 0;
    pumpEvents(100ms);
    for (auto _ : state) {
        player->setFileName(++clicks % 2 ? "low.mp3" : "high.mp3");
        player->Open();
        player->Play();
    }
}

void registerClicks(const char* name, MediaPlayer* player)
{
    benchmark::RegisterBenchmark(name, click, player)
        ->Iterations(1)
        ->Repetitions(50)
        ->ReportAggregatesOnly()
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

bool opens(MediaPlayer& player)
{
    player.setFileName("low.mp3");
    try {
        player.Open();
    } catch (const Error& e) {
        std::cerr << "Real output left out: " << e.what() << '\n';
        return false;
    }
    player.Close();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MediaPlayer::initialise();
    if (!QDir::setCurrent(CLIP_DIR)) {
        std::cerr << "No clips in " CLIP_DIR ": build clip_fixtures first\n";
        return 1;
    }
    MediaPlayer fake(nullptr, QStringLiteral("fakesink sync=true"));
    MediaPlayer real;
    registerClicks("click/fakesink", &fake);
    if (opens(real))
        registerClicks("click/pulsesink", &real);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
