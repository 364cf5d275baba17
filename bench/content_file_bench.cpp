// What reading the content file at each selection and click costs: a whole
// book's file (every entry without a built-in row filled, word pages with 24
// hotspots, lesson pages with 6, a note above each page) read from disk and
// parsed, and the same at the largest size the program accepts (1 MB).

#include "textbook/content_file.h"
#include "textbook/textbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

std::string wholeBook()
{
    ContentFile file;
    for (ReadingScreen screen : {ReadingScreen::Words, ReadingScreen::Lessons}) {
        const int spots = screen == ReadingScreen::Words ? maxPageHotspots : 6;
        for (int index = 0; index < entryCount(screen); ++index) {
            if (contentTable(screen).row(index))
                continue;
            ContentPage page{screen, index, "page-" + std::to_string(index) + ".JPG"};
            page.before = {"\n", "# " + screenEntries(screen).value(index).toStdString() + "\n"};
            for (int k = 0; k < spots; ++k)
                page.spots.push_back({Rect{20 + k * 25, 40 + k * 20, 120, 33},
                                      "clip-" + std::to_string(index) + "-" + std::to_string(k) + ".mp3"});
            file.pages.push_back(std::move(page));
        }
    }
    return writeContentFile(file);
}

// The largest file read: the whole book, then notes up to 1 MB.
std::string largest()
{
    std::string text = wholeBook();
    const std::string note = "# " + std::string(76, 'x') + "\n";
    while (text.size() + note.size() <= 1 << 20)
        text += note;
    return text;
}

void readFile(benchmark::State& state, const std::string& text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(contentFileName));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        state.SkipWithError("cannot write the file");
    file.close();
    for (auto _ : state) {
        auto read = readContentFile(path);
        benchmark::DoNotOptimize(read);
    }
    state.counters["bytes"] = double(text.size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_ReadWholeBook(benchmark::State& state)
{
    readFile(state, wholeBook());
}
BENCHMARK(BM_ReadWholeBook)->Unit(benchmark::kMicrosecond);

void BM_ReadLargestFile(benchmark::State& state)
{
    readFile(state, largest());
}
BENCHMARK(BM_ReadLargestFile)->Unit(benchmark::kMillisecond);

} // namespace
