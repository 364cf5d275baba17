// A page imported whole: read into its picture and words, then its hotspots
// proposed. Each page of the test book (tests/fixtures/import) is timed as a
// PDF page read from its text and as its 300 dpi scan read by OCR, the lesson
// page's scan also as a PDF page that is only that picture; each row
// also gives how well the proposals find the page's true boxes (found: true
// boxes found by exactly one proposal; stray: proposals that find none).
// The book's totals follow the rows.
// Then a page's picture taken as its print: the time finding the print and
// cropping to it adds to an import, on the A4 portrait page and its scan on a
// dark scanner bed; and how tall the portrait page's body text is in the
// picture, its print against the whole page.
//
// Goals: a PDF page within 1 s, a scanned page within 5 s; found at least
// 95 % (PDF) and 90 % (scan), stray at most 5 %; finding the print and
// cropping to it at most 50 ms; the body text at least 1.8 times as tall.

#include "importer/layout.h"
#include "importer/page_import.h"
#include "importer/page_source.h"
#include "importer/printed_content.h"
#include "platform/files/error.h"
#include "tests/fixtures/import/book_truth.h"

#include <benchmark/benchmark.h>

#include <functional>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const QString bookDir = QStringLiteral(IMPORT_DIR);

// Each kind's matches, over its pages, for the totals.
std::map<std::string, Matches> totals;

void importPage(benchmark::State& state, const std::string& kind, const BookPage& page, const std::string& name)
{
    const QString source = bookDir + QLatin1Char('/') + page.source;
    std::vector<Proposal> proposals;
    for (auto _ : state) {
        const SourcePage read = readSourcePage(source, page.page);
        proposals = proposeHotspots(read.words, page.screen, read.image.size());
        benchmark::DoNotOptimize(proposals);
    }
    const Matches matches = match(readTruth(bookDir + QLatin1Char('/') + page.truth), proposals);
    state.counters["found%"] = 100 * matches.foundShare();
    state.counters["stray%"] = 100 * matches.unmatchedShare();
    state.counters["proposals"] = matches.proposals;
    // Repetitions give the same proposals: counted once.
    totals.try_emplace(kind + '/' + name, matches);
}

void registerPages(const std::string& kind, const std::vector<BookPage>& pages)
{
    for (const BookPage& page : pages) {
        const std::string name = page.source.toStdString() + " page " + std::to_string(page.page);
        benchmark::RegisterBenchmark(("import/" + kind + '/' + name).c_str(),
                                     importPage, kind, page, name)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2);
    }
}

// What taking the print adds to an import of a page already read.
void trimPage(benchmark::State& state, const QString& name)
{
    const SourcePage page = readSourcePage(bookDir + QLatin1Char('/') + name);
    for (auto _ : state) {
        const QRect print = printedContent(page.image, page.words);
        const QImage cropped = page.image.copy(print);
        const std::vector<PrintedWord> words = wordsInside(page.words, print);
        benchmark::DoNotOptimize(cropped);
        benchmark::DoNotOptimize(words);
    }
}

void printBodyText()
{
    ImportRequest request;
    request.source = bookDir + QStringLiteral("/portrait.pdf");
    request.screen = ReadingScreen::Lessons;
    request.entry = 4;
    const ImportedPage print = importPage(request);
    request.wholePage = true;
    const ImportedPage whole = importPage(request);
    std::printf("portrait.pdf body text in the picture: %.1f px as its print, %.1f px as the whole page: %.2f times "
                "(goal: 1.8)\n", print.letters, whole.letters, print.letters / whole.letters);
}

void printTotal(const std::string& kind)
{
    Matches total;
    for (const auto& [name, matches] : totals) {
        if (name.starts_with(kind + '/'))
            total += matches;
    }
    std::printf("%s: %d of %d true boxes found (%.1f %%), %d of %d proposals stray (%.1f %%)\n", kind.c_str(),
                total.found, total.truths, 100 * total.foundShare(), total.unmatched, total.proposals,
                100 * total.unmatchedShare());
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double medianOf(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// Proposals whose rectangles cover (half or more of) words of both columns.
int acrossTheGutter(const std::vector<Proposal>& proposals, const std::vector<TrueWord>& truths)
{
    return int(std::ranges::count_if(proposals, [&](const Proposal& proposal) {
        std::set<int> columns;
        for (const ProposedPiece& piece : proposal.pieces)
            for (const TrueWord& word : truths) {
                const QRect shared = piece.box & word.box;
                if (word.column > 0 && 2.0 * shared.width() * shared.height() >= double(word.box.width()) * word.box.height())
                    columns.insert(word.column);
            }
        return columns.size() > 1;
    }));
}

void denseBesideTesseract(int rounds)
{
    const QString page = bookDir + QStringLiteral("/dense-scan.jpg");
    const std::string command = "OMP_THREAD_LIMIT=1 " TESSERACT_COMMAND " '" + page.toStdString() + "' - >/dev/null 2>&1";
    std::vector<double> imports;
    std::vector<double> commands;
    std::vector<Proposal> proposals;
    std::size_t words = 0;
    for (int round = 0; round < rounds; ++round) {
        imports.push_back(secondsOf([&] {
            const SourcePage read = readSourcePage(page);
            proposals = proposeHotspots(read.words, ReadingScreen::Lessons, read.image.size());
            words = read.words.size();
        }));
        commands.push_back(secondsOf([&] {
            if (std::system(command.c_str()) != 0)
                throw Error("The tesseract command failed on " + page.toStdString());
        }));
    }
    const double import = medianOf(imports);
    const double tesseract = medianOf(commands);
    std::printf("dense page (%zu words read, %zu proposals, %d across the gutter): import %.2f s, tesseract command "
                "%.2f s, %.2f times (medians of %d rounds)\n",
                words, proposals.size(), acrossTheGutter(proposals, readWords(bookDir + QStringLiteral("/dense.words"))),
                import, tesseract, import / tesseract, rounds);
}

}  // namespace

int main(int argc, char** argv)
{
    registerPages("pdf", pdfPages());
    registerPages("scan", scannedPages());
    for (const QString& name : {QStringLiteral("portrait.pdf"), QStringLiteral("edges-scan.jpg")})
        benchmark::RegisterBenchmark(("trim/" + name.toStdString()).c_str(), trimPage, name)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        benchmark::RunSpecifiedBenchmarks();
        denseBesideTesseract(3);
        printBodyText();
    } catch (const Error& error) {
        std::fprintf(stderr, "import_page_bench: %s (build import_fixtures first)\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    printTotal("pdf");
    printTotal("scan");
    return 0;
}
