/*
 * Turns a source page into a fitted picture, hotspots and clip names, and cuts an optional
 * recording into those clips. importPages checks the entries, runs makePage for each part, then
 * hands all the pages to cutClips, because one recording runs across them. Everything gathers in
 * ImportedPage, whose clips, texts, spans and doubts share one index per sentence, while its spots
 * may be more numerous. Refusals are thrown as Error before anything reaches the disk; only
 * writeFiles, which the caller runs afterwards, touches the folder.
 */
#include "importer/page_import.h"

#include "importer/layout.h"
#include "importer/page_source.h"
#include "importer/pauses.h"
#include "importer/printed_content.h"
#include "importer/track.h"
#include "platform/files/error.h"
#include "platform/media/jpeg_writer.h"
#include "textbook/textbook.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void report(const ImportProgress& progress, int percent, const char* step)
{
    // The progress callback defaults to an empty std::function, and calling an empty one would
    // throw.
    if (progress)
        progress(percent, QString::fromUtf8(step));
}

void checkEntry(ReadingScreen screen, int entry)
{
    const char* keyword = screenKeyword(screen);
    // The range is tested first, so pagePictureName is asked only about an entry within it. An
    // entry in range that has no picture name is refused the same way.
    if (entry < 0 || entry >= entryCount(screen) || pagePictureName(screen, entry).isEmpty())
        throw Error("The " + std::string(keyword) + " screen has no entry " + std::to_string(entry) + " (0 to "
                    + std::to_string(entryCount(screen) - 1) + ").");
    if (contentTable(screen).row(entry))
        throw Error("Entry " + std::string(keyword) + " " + std::to_string(entry)
                    + " is built into the program; its page cannot be replaced.");
}

// A proposal's box on the fitted picture: grown to whole pixels, and kept
// inside the picture.
Rect fitted(const QRect& box, double scale, QSize picture)
{
    // Left and top round down while right and bottom round up, so scaling never trims a box. At
    // scale 0.5 a box with x 11 and width 7 runs from floor(5.5) = 5 to ceil(9.0) = 9, giving
    // width 4.
    const int left = std::clamp(int(std::floor(box.left() * scale)), 0, picture.width() - 1);
    const int top = std::clamp(int(std::floor(box.top() * scale)), 0, picture.height() - 1);
    // x() + width() is the edge past the last pixel; QRect::right() would fall one short. The
    // lower bound of left + 1 keeps the result at least one pixel wide, and it never exceeds the
    // upper bound because left stops at width - 1.
    const int right = std::clamp(int(std::ceil((box.x() + box.width()) * scale)), left + 1, picture.width());
    const int bottom = std::clamp(int(std::ceil((box.y() + box.height()) * scale)), top + 1, picture.height());
    return {left, top, right - left, bottom - top};
}

// Cut by what is said. A sentence the track does not say gets an empty span
// where it would be, and no clip.
SentenceCuts alignedCuts(const Track& track, const std::vector<std::string>& texts)
{
    requireSpeech(track);
    const std::vector<SentenceClip> clips = alignSentences(track.samples, track.rate, texts);
    // none_of is also true of an empty list, so a call without sentences throws here too.
    if (std::none_of(clips.begin(), clips.end(), [](const SentenceClip& clip) { return clip.found; }))
        throw Error("The track says none of the page's " + std::to_string(texts.size()) + " sentences.");
    SentenceCuts cuts;
    qint64 reached = 0;
    for (const SentenceClip& clip : clips) {
        // A missing sentence sits at the end of the span before it, or at 0 if it comes first.
        // With clips 0-100, missing, 150-200, the spans are 0-100, 100-100 and 150-200, so spans
        // and doubts keep one item per text.
        cuts.spans.push_back(clip.found ? Span{clip.begin, clip.end} : Span{reached, reached});
        cuts.doubts.push_back(clip.doubt);
        reached = cuts.spans.back().end;
    }
    return cuts;
}

// The page as it is pictured: the region asked for, the whole page, or else
// its print, whose margins only shrink what the pupil reads.
SourcePage readPart(const ImportRequest& request, QRect& part)
{
    SourcePage source = readSourcePage(request.source, request.page, request.region);
    part = request.region.isEmpty() ? source.image.rect() : request.region;
    if (!request.region.isEmpty() || request.wholePage)
        return source;
    const QRect print = printedContent(source.image, source.words);
    // The image here is the whole page, so the print's rectangle can serve as the part in page
    // pixels. Image and words are cut by the same rectangle, as the hotspots are later placed on
    // the picture from the words' boxes.
    if (print != source.image.rect()) {
        source.image = source.image.copy(print);
        source.words = wordsInside(source.words, print);
        part = print;
    }
    return source;
}

// The letters of the words the hotspots cover, as high as the picture shows them.
double proposedLetters(const std::vector<PrintedWord>& words, const std::vector<Proposal>& proposals, double scale)
{
    std::vector<PrintedWord> proposed;
    for (const PrintedWord& word : words) {
        // A word counts when its centre lies in a piece, so one that merely touches a hotspot's
        // edge does not affect the measured height. Words and pieces are both in source pixels;
        // the scale is applied once, to the result.
        const QPoint centre = word.box.center().toPoint();
        const auto holds = [&](const Proposal& p) {
            return std::ranges::any_of(p.pieces, [&](const ProposedPiece& piece) { return piece.box.contains(centre); });
        };
        if (std::ranges::any_of(proposals, holds))
            proposed.push_back(word);
    }
    return letterHeight(proposed) * scale;
}

// One recording cut for the pages' hotspots in their order, the first page's first.
void cutClips(const QString& path, std::vector<ImportedPage>& pages, const ImportProgress& progress)
{
    // The pages' hotspots cut as one page's.
    ImportedPage all;
    // Pages are joined in order, so the index into the joined spans below follows the pages' clips
    // one after another.
    for (const ImportedPage& imported : pages) {
        all.texts.insert(all.texts.end(), imported.texts.begin(), imported.texts.end());
        all.page.spots.insert(all.page.spots.end(), imported.page.spots.begin(), imported.page.spots.end());
    }
    if (all.page.spots.empty())
        throw Error("No hotspot was found on the page to cut the track \"" + path.toStdString() + "\" for.");
    report(progress, 60, "读取录音 (reading the track)");
    all.track = decodeTrack(path);
    // A sentence over several hotspots is one clip: the track is cut by sentences.
    std::vector<std::string> texts;
    std::vector<int> weights;
    for (const QString& text : all.texts) {
        texts.push_back(text.toStdString());
        // Printed length stands in for spoken length, so "Hello" weighs 5. The floor of 1 keeps an
        // empty text from weighing nothing.
        weights.push_back(std::max<int>(1, int(text.size())));
    }
    report(progress, 75, "切分录音 (cutting the track)");
    try {
        SentenceCuts cuts = cutSentences(all.track, texts, weights);
        all.spans = std::move(cuts.spans);
        all.doubts = std::move(cuts.doubts);
    } catch (const Error& e) {
        throw Error("\"" + path.toStdString() + "\": " + e.what());
    }
    // k is not reset between pages: if the first page has 3 clips, the second page's first clip
    // takes span 3.
    std::size_t k = 0;
    for (ImportedPage& imported : pages) {
        imported.track = all.track;
        for (const QString& clip : imported.clips) {
            report(progress, 80 + int(20 * k / all.spans.size()), "写入录音 (writing the clips)");
            const Span span = all.spans[k];
            imported.spans.push_back(span);
            imported.doubts.push_back(all.doubts[k]);
            // An empty span yields no file, yet its span and doubt are still stored, so they stay
            // in step with clips.
            if (span.end > span.begin)
                imported.files.emplace_back(clip, encodeMp3(all.track, span.begin, span.end));
            ++k;
        }
    }
}

// How many of the first proposals fit on a page, whole.
std::size_t sentencesThatFit(const std::vector<Proposal>& proposals)
{
    std::size_t kept = 0;
    std::size_t rectangles = 0;
    // Stops at the first proposal that does not fit rather than trying later, smaller ones. If the
    // limit were 10 and the pieces 6, 3, 2, 1, the third would make 11, so two are kept although
    // the fourth would fit.
    while (kept < proposals.size() && rectangles + proposals[kept].pieces.size() <= std::size_t(maxPageHotspots))
        rectangles += proposals[kept++].pieces.size();
    return kept;
}

// Page REQUEST's picture and hotspots, its progress told from FROM to TO percent.
ImportedPage makePage(const ImportRequest& request, const ImportProgress& progress, int from, int to)
{
    // Maps this page's own 0 to 100 onto its share of the import. For the second of two pages,
    // from 25 to 50, step 80 reports 25 + 25 * 80 / 100 = 45.
    const auto step = [&](int percent, const char* what) { report(progress, from + (to - from) * percent / 100, what); };
    step(0, "读取页面 (reading the page)");
    QRect part;
    const SourcePage source = readPart(request, part);
    step(80, "找出热点 (finding the hotspots)");
    std::vector<Proposal> proposals = proposeHotspots(source.words, request.screen, source.image.size());

    ImportedPage imported;
    imported.part = part;
    // Counted before the resize below, so a caller can compare it with the number of clips and see
    // that sentences were dropped.
    imported.proposed = int(proposals.size());
    imported.warning = source.warning;
    proposals.resize(sentencesThatFit(proposals));

    step(100, "写入图片 (writing the picture)");
    const QSize size = fittedSize(source.image.size());
    // One factor serves both axes because fittedSize keeps the aspect; the height may differ by
    // rounding, which the clamps in fitted absorb.
    const double scale = double(size.width()) / source.image.width();
    const QImage picture = source.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString name = pagePictureName(request.screen, request.entry);
    imported.page = ContentPage{request.screen, request.entry, name.toStdString()};
    imported.files.emplace_back(name, encodeJpeg(picture));
    imported.letters = proposedLetters(source.words, proposals, scale);
    for (const Proposal& proposal : proposals) {
        // The name is made once per proposal, numbered from 1, and shared by all its pieces, so
        // each rectangle of a sentence plays the same clip.
        const QString clip = pageClipName(name, int(imported.clips.size()) + 1);
        for (const ProposedPiece& piece : proposal.pieces)
            imported.page.spots.push_back(
                {fitted(piece.box, scale, size), clip.toStdString(), piece.text.toStdString()});
        imported.clips.push_back(clip);
        imported.texts.push_back(proposal.text());
    }
    return imported;
}

} // namespace

SentenceCuts cutSentences(const Track& track, const std::vector<std::string>& texts, const std::vector<int>& weights)
{
    // One choice covers the whole list: the two ways of cutting are never mixed within a track.
    if (alignable(texts))
        return alignedCuts(track, texts);
    SentenceCuts cuts{splitTrack(track, weights), {}};
    cuts.doubts.assign(cuts.spans.size(), Doubt::none);
    return cuts;
}

bool smallPrint(const ImportedPage& imported)
{
    // Letters of 0 mean that no word was measured, which must not count as small print.
    return imported.letters > 0 && imported.letters < minReadableLetters;
}

QSize fittedSize(QSize page)
{
    // Smaller pages are enlarged as well. In an area of 800 by 600, a page of 2000 by 3000 would
    // become 400 by 600.
    return page.scaled(pageArea.width, pageArea.height, Qt::KeepAspectRatio);
}

std::vector<ImportedPage> importPages(const ImportRequest& request, const ImportProgress& progress)
{
    std::vector<ImportRequest> parts{request};
    if (!request.lowerHalf.isEmpty()) {
        ImportRequest lower = request;
        lower.region = request.lowerHalf;
        lower.entry = request.entry + 1;
        parts.push_back(lower);
    }
    // All entries are checked before any page is read, so a bad second entry is refused without
    // the slow work on the first.
    for (const ImportRequest& part : parts)
        checkEntry(part.screen, part.entry);
    std::vector<ImportedPage> pages;
    const int count = int(parts.size());
    // Pages share the first 50 percent equally; cutClips reports from 60 onwards.
    for (int k = 0; k < count; ++k)
        pages.push_back(makePage(parts[std::size_t(k)], progress, 50 * k / count, 50 * (k + 1) / count));
    if (!request.track.isEmpty())
        cutClips(request.track, pages, progress);
    report(progress, 100, "完成 (done)");
    return pages;
}

ImportedPage importPage(const ImportRequest& request, const ImportProgress& progress)
{
    ImportRequest one = request;
    // Without a lower half importPages makes exactly one page, so front() is valid.
    one.lowerHalf = {};
    return importPages(one, progress).front();
}

void writeFiles(const QString& folder, const NamedFiles& files)
{
    const QDir dir(folder);
    // The temporary lies in the target folder itself, so the rename stays within one directory and
    // need not copy between file systems.
    const auto temporary = [&](const QString& name) { return dir.filePath(QStringLiteral(".%1.import").arg(name)); };
    const auto removeTemporaries = [&] {
        for (const auto& [name, bytes] : files)
            QFile::remove(temporary(name));
    };
    for (const auto& [name, bytes] : files) {
        QFile out(temporary(name));
        // Writes are buffered, so flush is part of the test: a full disk may show only then.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() || !out.flush()) {
            const std::string why = out.errorString().toStdString();
            removeTemporaries();
            throw Error("Cannot write \"" + dir.filePath(name).toStdString() + "\": " + why);
        }
    }
    for (const auto& [name, bytes] : files) {
        // POSIX rename replaces an existing file, whereas QFile::rename refuses to, and importing
        // a page again must overwrite its old files.
        if (::rename(QFile::encodeName(temporary(name)).constData(), QFile::encodeName(dir.filePath(name)).constData())
            != 0) {
            // The reason is copied before the clean-up, whose own file calls may change errno.
            const std::string why = std::strerror(errno);
            removeTemporaries();
            throw Error("Cannot write \"" + dir.filePath(name).toStdString() + "\": " + why);
        }
    }
}
