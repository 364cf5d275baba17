// A textbook's files read through the program's whole-file reader from a
// folder and from the pack made of it, and the pack opened as the program
// opens it at start. bench/pack_bench.py makes both and runs this.
//
//   pack_read_bench FOLDER PACK [benchmark options]
#include "platform/files/content_folder.h"
#include "platform/files/pack.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

QString folder;
QString pack;

// A clip and a page picture of the textbook pack_bench.py makes.
constexpr const char* clip = "p-001-1.mp3";
constexpr const char* picture = "p-001.JPG";

void read(benchmark::State& state, bool fromPack, const char* name)
{
    useTextbookPack(fromPack ? Pack::open(pack) : nullptr);
    QDir::setCurrent(folder);
    for (auto _ : state) {
        const WholeFile file = readWholeFile(QString::fromLatin1(name));
        if (!file.data) {
            state.SkipWithError(file.failure.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(file.data->constData());
    }
    useTextbookPack(nullptr);
}
BENCHMARK_CAPTURE(read, clip_from_folder, false, clip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read, clip_from_pack, true, clip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read, picture_from_folder, false, picture)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(read, picture_from_pack, true, picture)->Unit(benchmark::kMicrosecond);

// As the command line opens it, at start.
void openPack(benchmark::State& state)
{
    std::string program = "pelomi";
    for (auto _ : state) {
        std::string textbook = pack.toStdString();
        char* argv[] = {program.data(), textbook.data(), nullptr};
        int argc = 2;
        if (const auto failure = enterContentFolder(argc, argv)) {
            state.SkipWithError(failure->c_str());
            break;
        }
    }
    useTextbookPack(nullptr);
}
BENCHMARK(openPack)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pack_read_bench FOLDER PACK [benchmark options]\n");
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    pack = QString::fromLocal8Bit(argv[2]);
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
