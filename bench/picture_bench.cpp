// Decoding a textbook page through loadPicture, beside libjpeg-turbo's own
// djpeg on the same file. djpeg's figure is the processor time its process
// used (the machine is shared, so wall time would mostly measure the others);
// loadPicture's "CPU" column is the one to set beside it. A process costs its
// start too: BM_DjpegStartup (djpeg on an 8x8 picture) gives that share.

#include "platform/media/picture.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int pageWidth = 800;
constexpr int pageHeight = 1133;

// A scanned page: slightly uneven paper, a photo with texture, and lines of
// dark glyph-like strokes, so the entropy data is as busy as a real page's.
QImage textbookPage()
{
    std::mt19937 random(1);
    const auto noise = [&random](int spread) { return int(random() % unsigned(2 * spread + 1)) - spread; };
    const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    QImage page(pageWidth, pageHeight, QImage::Format_RGB32);
    for (int y = 0; y < pageHeight; ++y)
        for (int x = 0; x < pageWidth; ++x) {
            const int grain = noise(4);
            page.setPixel(x, y, qRgb(clamp(250 + grain), clamp(247 + grain), clamp(238 + grain)));
        }
    for (int y = 120; y < 520; ++y)
        for (int x = 80; x < 720; ++x) {
            const int grain = noise(14);
            page.setPixel(x, y, qRgb(clamp(90 + x / 5 + grain), clamp(140 + (y - 120) / 4 + grain),
                                     clamp(60 + ((x * y) >> 9) % 120 + grain)));
        }
    for (int line = 580; line + 16 < 1100; line += 28)
        for (int x = 80; x < 720;) {
            const int wordEnd = std::min(720, x + 20 + int(random() % 70));
            for (; x < wordEnd; x += 5) {
                const int top = line + int(random() % 6);
                for (int y = top; y < line + 16; ++y)
                    for (int stroke = 0; stroke < 2; ++stroke)
                        page.setPixel(x + stroke, y, qRgb(30, 30, 40));
            }
            x += 10;
        }
    return page;
}

// The pictures live in a folder of their own, which becomes the working folder,
// as the program's content folder is.
struct Pictures {
    QTemporaryDir folder;
    Pictures()
    {
        QImage tiny(8, 8, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        if (!QDir::setCurrent(folder.path()) || !textbookPage().save("page.jpg", "JPEG", 85) ||
            !tiny.save("tiny.jpg", "JPEG", 85))
            throw std::runtime_error("cannot write the pictures (Qt's JPEG plugin)");
    }
};

const Pictures& pictures()
{
    static const Pictures made;
    return made;
}

// Returns the processor time (user + system) that djpeg took, in seconds.
double runDjpeg(const char* file)
{
    const char* arguments[] = {"djpeg", "-outfile", "/dev/null", file, nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "djpeg", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
        throw std::runtime_error("djpeg cannot be started (package libjpeg-turbo-progs)");
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("djpeg failed");
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_LoadPicture(benchmark::State& state)
{
    pictures();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadPicture("page.jpg"));
    state.SetItemsProcessed(state.iterations() * pageWidth * pageHeight);
}
BENCHMARK(BM_LoadPicture)->Unit(benchmark::kMillisecond);

void BM_Djpeg(benchmark::State& state)
{
    pictures();
    for (auto _ : state)
        state.SetIterationTime(runDjpeg("page.jpg"));
    state.SetItemsProcessed(state.iterations() * pageWidth * pageHeight);
}
BENCHMARK(BM_Djpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DjpegStartup(benchmark::State& state)
{
    pictures();
    for (auto _ : state)
        state.SetIterationTime(runDjpeg("tiny.jpg"));
}
BENCHMARK(BM_DjpegStartup)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
