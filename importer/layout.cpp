#include "importer/layout.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

// Room around the printed words, so that a click on the edge of a letter lands.
constexpr int padding = 4;
// Sizes and distances in the page's type size: the usual height of its words.
constexpr double maxWordGap = 1.0;
constexpr double minCut = 1.5;
constexpr double minColumnGap = 0.5;
constexpr double paragraphGap = 0.8;
constexpr double runOnGap = 2.0;
constexpr std::size_t runOnWords = 4;
constexpr double sizeChange = 1.0 / 3;
constexpr double wordSpace = 0.5;
constexpr double indent = 1.0;
constexpr double flowPitch = 1.25;
constexpr double bannerSize = 1.6;
constexpr double bannerTop = 0.25;

// A run of words on one line, close together.
struct Line {
    std::vector<PrintedWord> words;
    QRectF box;
    double height() const;
};
using Block = std::vector<Line>;
// A block's lines, each row level with each other, left to right.
using Rows = std::vector<std::vector<Line>>;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + qsizetype(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double medianHeight(const std::vector<PrintedWord>& words)
{
    std::vector<double> heights;
    for (const PrintedWord& word : words)
        heights.push_back(word.box.height());
    return median(heights);
}

double Line::height() const
{
    return medianHeight(words);
}

bool isCjk(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana ||
           script == QChar::Script_Hangul || script == QChar::Script_Bopomofo ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool hasLatinLetter(const QString& text)
{
    return std::ranges::any_of(text, [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
}

// Neither Chinese nor a mark alone (a stray dash, or the edge of a picture read as one).
bool isPrintedWord(const PrintedWord& word)
{
    const QList<uint> characters = word.text.toUcs4();
    return std::ranges::any_of(word.text, [](QChar c) { return c.isLetterOrNumber(); }) &&
           std::ranges::none_of(characters, [](uint c) { return isCjk(char32_t(c)); });
}

bool isEnglish(const Line& line)
{
    return std::ranges::any_of(line.words, [](const PrintedWord& word) { return hasLatinLetter(word.text); });
}

double verticalOverlap(const QRectF& a, const QRectF& b)
{
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
}

void add(Line& line, const PrintedWord& word)
{
    line.words.push_back(word);
    line.box = line.box.isNull() ? word.box : line.box.united(word.box);
}

// The gap between two words of a row is a gutter between columns when the
// rows around it (two or more, within three type sizes above and below) have
// words on both sides of it and none across. Within a paragraph the rows'
// words lie across each other's gaps; a line alone (a heading, a phrase) has
// no rows around it to tell.
bool isGutter(const QRectF& left, const QRectF& right, const std::vector<PrintedWord>& words)
{
    const double size = std::max(left.height(), right.height());
    const double top = std::min(left.top(), right.top());
    const double bottom = std::max(left.bottom(), right.bottom());
    // The middle half of the gap: columns' edges are ragged by a few pixels of ink.
    const double margin = (right.left() - left.right()) / 4;
    std::vector<double> before;
    std::vector<double> after;
    for (const PrintedWord& word : words) {
        const bool near = (word.box.bottom() <= top && word.box.bottom() > top - 3 * size) ||
                          (word.box.top() >= bottom && word.box.top() < bottom + 3 * size);
        if (!near)
            continue;
        if (word.box.right() <= left.right() + margin)
            before.push_back(word.box.center().y());
        else if (word.box.left() >= right.left() - margin)
            after.push_back(word.box.center().y());
        else
            return false;
    }
    const auto rows = [&](const std::vector<double>& centres) {
        const auto [low, high] = std::ranges::minmax_element(centres);
        return !centres.empty() && *high - *low > size / 2;
    };
    return rows(before) && rows(after);
}

// The line the word continues, if any: the one it is most level with among
// those whose last word ends just before it, with no gutter between.
Line* lineContinued(std::vector<Line>& lines, const PrintedWord& word, const std::vector<PrintedWord>& all)
{
    Line* best = nullptr;
    double bestOverlap = 0;
    for (Line& line : lines) {
        // Where OCR tells the page's lines, a word never leaves its own.
        if (line.words.back().line != word.line)
            continue;
        const QRectF& last = line.words.back().box;
        const double size = std::max(line.height(), word.box.height());
        const double gap = word.box.left() - last.right();
        const double overlap = verticalOverlap(last, word.box);
        if (gap > -size / 2 && gap < maxWordGap * size &&
            overlap >= 0.5 * std::min(last.height(), word.box.height()) && overlap > bestOverlap &&
            (word.block >= 0 || !isGutter(last, word.box, all))) {
            best = &line;
            bestOverlap = overlap;
        }
    }
    return best;
}

std::vector<Line> linesOf(std::vector<PrintedWord> words)
{
    std::ranges::sort(words, {}, [](const PrintedWord& word) { return word.box.left(); });
    std::vector<Line> lines;
    for (const PrintedWord& word : words) {
        if (Line* line = lineContinued(lines, word, words))
            add(*line, word);
        else
            add(lines.emplace_back(), word);
    }
    return lines;
}

bool isBanner(const Line& line, double size, QSize page)
{
    return line.height() >= bannerSize * size && line.box.top() < bannerTop * page.height();
}

// A part of the page that stays whole: the lines of one OCR block (a column,
// a caption, a heading), or where the page tells no blocks, one line.
struct Piece {
    std::vector<Line> lines;
    QRectF box;
};

std::vector<Piece> piecesOf(std::vector<Line> lines)
{
    std::vector<Piece> pieces;
    for (Line& line : lines) {
        const int block = line.words.front().block;
        auto same = std::ranges::find_if(pieces, [&](const Piece& piece) {
            return block >= 0 && piece.lines.front().words.front().block == block;
        });
        if (same == pieces.end())
            same = pieces.insert(pieces.end(), Piece{});
        same->box = same->lines.empty() ? line.box : same->box.united(line.box);
        same->lines.push_back(std::move(line));
    }
    return pieces;
}

// Splits the pieces where an empty strip at least `cut` wide runs across all
// of them, along one axis: `start` and `end` give a piece's extent across it.
template <typename Start, typename End>
std::vector<std::vector<Piece>> splitAtGaps(std::vector<Piece> pieces, double cut, Start start, End end)
{
    std::ranges::sort(pieces, {}, start);
    std::vector<std::vector<Piece>> parts;
    double reached = -1e9;
    for (Piece& piece : pieces) {
        if (parts.empty() || start(piece) - reached >= cut)
            parts.emplace_back();
        reached = std::max(reached, end(piece));
        parts.back().push_back(std::move(piece));
    }
    return parts;
}

std::vector<Piece> eachLine(std::vector<Line> lines)
{
    std::vector<Piece> pieces;
    for (Line& line : lines) {
        const QRectF box = line.box;
        pieces.push_back({{std::move(line)}, box});
    }
    return pieces;
}

// Recursive XY-cut: the page is cut at empty vertical strips (columns, read
// left to right), else at empty horizontal ones (bands, top to bottom), and
// each part again. Between OCR's blocks (TOLD) any strip cuts, and blocks
// left uncut are read top to bottom, never mixed; each block's lines are cut
// in turn, as OCR may take a grid of words for one block (a table). Between
// lines, a vertical strip must be wider than minColumnGap (lines already end
// at wider gaps and at gutters, so a narrow gutter of justified columns still
// cuts) and a horizontal one wider than minCut; lines left uncut are a block.
void cutIntoBlocks(std::vector<Piece> pieces, bool told, double size, std::vector<Block>& blocks)
{
    auto parts = splitAtGaps(pieces, told ? 0 : minColumnGap * size, [](const Piece& p) { return p.box.left(); },
                             [](const Piece& p) { return p.box.right(); });
    if (parts.size() == 1)
        parts = splitAtGaps(std::move(pieces), told ? 0 : minCut * size, [](const Piece& p) { return p.box.top(); },
                            [](const Piece& p) { return p.box.bottom(); });
    if (parts.size() > 1) {
        for (std::vector<Piece>& part : parts)
            cutIntoBlocks(std::move(part), told, size, blocks);
        return;
    }
    std::vector<Piece>& part = parts.front();
    if (told) {
        std::ranges::sort(part, {}, [](const Piece& piece) { return piece.box.top(); });
        for (Piece& piece : part)
            cutIntoBlocks(eachLine(std::move(piece.lines)), false, size, blocks);
        return;
    }
    Block& block = blocks.emplace_back();
    for (Piece& piece : part)
        block.insert(block.end(), std::make_move_iterator(piece.lines.begin()), std::make_move_iterator(piece.lines.end()));
}

Rows rowsOf(Block block)
{
    std::ranges::sort(block, {}, [](const Line& line) { return line.box.center().y(); });
    Rows rows;
    for (Line& line : block) {
        if (rows.empty() || line.box.center().y() > rows.back().front().box.bottom())
            rows.emplace_back();
        rows.back().push_back(std::move(line));
    }
    for (std::vector<Line>& row : rows)
        std::ranges::sort(row, {}, [](const Line& line) { return line.box.left(); });
    return rows;
}

QRect padded(const QRectF& box, QSize page)
{
    return box.toAlignedRect().adjusted(-padding, -padding, padding, padding) & QRect(QPoint(0, 0), page);
}

// A word's text as it is read and said: a PDF's ligatures ("ﬁ") and other
// presentation forms as their plain letters.
QString plainText(const PrintedWord& word)
{
    return word.text.normalized(QString::NormalizationForm_KC);
}

QString textOf(const std::vector<PrintedWord>& words)
{
    QStringList texts;
    for (const PrintedWord& word : words)
        texts.append(plainText(word));
    return texts.join(QLatin1Char(' '));
}

QRectF boxOf(const std::vector<PrintedWord>& words)
{
    QRectF box = words.front().box;
    for (const PrintedWord& word : words)
        box = box.united(word.box);
    return box;
}

void proposeWords(const std::vector<Block>& blocks, QSize page, std::vector<Proposal>& proposals)
{
    for (const Block& block : blocks) {
        for (const std::vector<Line>& row : rowsOf(block)) {
            for (const Line& line : row)
                proposals.push_back({{{padded(line.box, page), textOf(line.words)}}});
        }
    }
}

// The word's text ends a sentence, the word after it being `next`. A
// question or a cry in quotes goes on when who said it follows in small
// letters ("Would you like to feed the calves?" she asks.).
bool endsSentence(const QString& text, const QString& next)
{
    static const QRegularExpression end(QStringLiteral("[.?!][\"'”’)\\]]*$"));
    static const QRegularExpression title(QStringLiteral("^(Mr|Mrs|Ms|Dr)\\.$"));
    static const QRegularExpression quoted(QStringLiteral("[?!][\"'”’]+$"));
    if (!end.match(text).hasMatch() || title.match(text).hasMatch())
        return false;
    return !(quoted.match(text).hasMatch() && !next.isEmpty() && next.front().isLower());
}

double top(const std::vector<Line>& row)
{
    return std::ranges::min(row, {}, [](const Line& line) { return line.box.top(); }).box.top();
}

double bottom(const std::vector<Line>& row)
{
    return std::ranges::max(row, {}, [](const Line& line) { return line.box.bottom(); }).box.bottom();
}

// The row's type size: its words' usual height, over all its runs (a
// justified line's first run may be one short word, "an", of small letters).
double sizeOf(const std::vector<Line>& row)
{
    std::vector<PrintedWord> words;
    for (const Line& line : row)
        words.insert(words.end(), line.words.begin(), line.words.end());
    return medianHeight(words);
}

// The next row is set in the same type as the row: its size changes by a
// third or less.
bool sameType(const std::vector<Line>& row, const std::vector<Line>& next)
{
    const double size = sizeOf(row);
    return std::abs(sizeOf(next) - size) <= sizeChange * size;
}

// The usual distance from one row's top to the next's; 0 for a single row.
double pitchOf(const Rows& rows)
{
    std::vector<double> steps;
    for (std::size_t r = 1; r < rows.size(); ++r)
        steps.push_back(top(rows[r]) - top(rows[r - 1]));
    return median(steps);
}

// The sentence plainly runs on from the row into the next: the row is a line
// of several words that ends without a stop (on a word, a comma), and the
// next starts in a small letter. A list of words or short phrases, a row
// each, does not.
bool runsOn(const std::vector<Line>& row, const std::vector<Line>& next)
{
    std::size_t words = 0;
    for (const Line& line : row)
        words += line.words.size();
    const QString& end = row.back().words.back().text;
    const QString& start = next.front().words.front().text;
    return words >= runOnWords && !end.isEmpty() && !start.isEmpty()
           && (end.back().isLetterOrNumber() || end.back() == QLatin1Char(',')) && start.front().isLower();
}

// OCR cuts a column's text into blocks where a picture beside it narrows the
// rows, though the text runs on. The piece below goes on from the one above
// when the one lies within the other's width (to a type size), the upper
// one's last row ends for want of room (as far right as the row before it,
// as justified rows do; a heading's row does not), and the lower one's first
// row follows it as closely as the rows of either follow each other, in type
// of the same size. OCR also makes each row of a loosely spaced page a block
// of its own: where the words plainly run on, the rows need only follow
// within runOnGap.
bool flowsInto(const Piece& above, const Piece& below, double size)
{
    const auto within = [&](const QRectF& inner, const QRectF& outer) {
        return inner.left() >= outer.left() - size && inner.right() <= outer.right() + size;
    };
    if (!within(above.box, below.box) && !within(below.box, above.box))
        return false;
    const Rows upper = rowsOf(above.lines);
    const Rows lower = rowsOf(below.lines);
    const std::vector<Line>& last = upper.back();
    const std::vector<Line>& first = lower.front();
    const double rowSize = sizeOf(last);
    const double step = top(first) - top(last);
    if (step <= 0 || !sameType(last, first))
        return false;
    if (runsOn(last, first))
        return top(first) - bottom(last) <= runOnGap * rowSize;
    if (upper.size() < 2)
        return false;
    const double shortBy = upper[upper.size() - 2].back().box.right() - last.back().box.right();
    const bool full = std::abs(shortBy) <= wordSpace * rowSize;
    return full && step <= flowPitch * std::max(pitchOf(upper), pitchOf(lower));
}

// OCR's blocks, those whose text runs on from one to the next joined.
std::vector<Piece> joinFlowing(std::vector<Piece> pieces, double size)
{
    std::ranges::sort(pieces, {}, [](const Piece& piece) { return piece.box.top(); });
    std::vector<Piece> joined;
    for (Piece& piece : pieces) {
        const auto above = std::ranges::find_if(joined, [&](const Piece& p) { return flowsInto(p, piece, size); });
        if (above == joined.end()) {
            joined.push_back(std::move(piece));
            continue;
        }
        above->box = above->box.united(piece.box);
        above->lines.insert(above->lines.end(), std::make_move_iterator(piece.lines.begin()),
                            std::make_move_iterator(piece.lines.end()));
    }
    return joined;
}

// Where the block's rows run from and to, and how tall a row usually is.
struct Measure {
    double left, right, rowHeight;
};

Measure measureOf(const Rows& rows)
{
    Measure measure{1e9, 0, 0};
    std::vector<double> heights;
    for (const std::vector<Line>& row : rows) {
        measure.left = std::min(measure.left, row.front().box.left());
        measure.right = std::max(measure.right, row.back().box.right());
        heights.push_back(bottom(row) - top(row));
    }
    measure.rowHeight = median(heights);
    return measure;
}

// The row was ended on purpose, not for want of room: the next row's first
// word would have fitted after its last, or the next row is indented.
bool brokenOnPurpose(const std::vector<Line>& row, const std::vector<Line>& next, const Measure& measure)
{
    const double size = sizeOf(row);
    const double room = measure.right - row.back().box.right();
    const bool wouldFit = room > next.front().words.front().box.width() + wordSpace * size;
    return wouldFit || next.front().box.left() - measure.left > indent * size;
}

// The paragraph goes on from one row to the next.
bool continues(const std::vector<Line>& row, const std::vector<Line>& next, const Measure& measure)
{
    // OCR's paragraphs end a sentence where the lines show it too, and the
    // words do not plainly run on. Alone it is not believed: on ragged lines
    // (a dialogue's turns, each its own paragraph) it ends paragraphs
    // mid-sentence. Nor between its blocks, where its paragraphs always end.
    const PrintedWord& last = row.back().words.back();
    const PrintedWord& first = next.front().words.front();
    const bool runOn = runsOn(row, next);
    if (last.block == first.block && last.paragraph != first.paragraph && !runOn
        && brokenOnPurpose(row, next, measure))
        return false;
    // A row without a letter that reaches below the line ends as deep as
    // the block's rows do, or it would seem a gap further off; and where
    // the words plainly run on, a loosely spaced page's rows (two rows of
    // small letters, a short block telling no usual depth) still follow.
    const double end = std::max(bottom(row), top(row) + measure.rowHeight);
    const double gap = runOn ? runOnGap : paragraphGap;
    return top(next) - end <= gap * sizeOf(row) && sameType(row, next);
}

// A sentence as it is read: its words, row by row.
using Sentence = std::vector<std::vector<PrintedWord>>;

std::vector<Sentence> sentencesOf(const Block& block)
{
    const Rows rows = rowsOf(block);
    const Measure measure = measureOf(rows);
    std::vector<QString> texts;  // the block's words in reading order
    for (const std::vector<Line>& row : rows)
        for (const Line& line : row)
            for (const PrintedWord& word : line.words)
                texts.push_back(word.text);
    std::vector<Sentence> sentences;
    Sentence open;
    std::size_t next = 1;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        open.emplace_back();
        for (const Line& line : rows[r]) {
            for (const PrintedWord& word : line.words) {
                open.back().push_back(word);
                const QString after = next < texts.size() ? texts[next] : QString();
                ++next;
                if (endsSentence(word.text, after)) {
                    sentences.push_back(std::move(open));
                    open = {{}};
                }
            }
        }
        std::erase_if(open, [](const std::vector<PrintedWord>& part) { return part.empty(); });
        if (!open.empty() && (r + 1 == rows.size() || !continues(rows[r], rows[r + 1], measure)))
            sentences.push_back(std::exchange(open, {}));
    }
    return sentences;
}

// The box would reach over a word that is not one of the sentence's own
// (a word is known by its box: no two printed words share one).
bool coversOthers(const QRectF& box, const std::vector<PrintedWord>& own, const std::vector<PrintedWord>& all)
{
    return std::ranges::any_of(all, [&](const PrintedWord& word) {
        const QRectF shared = box.intersected(word.box);
        return shared.width() * shared.height() > 0.1 * word.box.width() * word.box.height() &&
               std::ranges::none_of(own, [&](const PrintedWord& mine) { return mine.box == word.box; });
    });
}

bool isHyphen(QChar c)
{
    return c == u'-' || c == QChar(0x2010) || c == QChar(0x00AD);
}

// A word broken at a line's end: its first part ends in a hyphen after a
// letter, and the line after it goes on with a small letter.
bool brokenWord(const QString& end, const QString& next)
{
    return end.size() >= 2 && isHyphen(end.back()) && end[end.size() - 2].isLetter() && !next.isEmpty()
           && next.front().isLower();
}

// The text of each part of a sentence, a word broken at the end of one part
// joined to its end, in the part where it starts.
std::vector<QString> partTexts(const Sentence& sentence)
{
    std::vector<QStringList> words;
    for (const std::vector<PrintedWord>& part : sentence) {
        QStringList texts;
        for (const PrintedWord& word : part)
            texts.append(plainText(word));
        words.push_back(std::move(texts));
    }
    for (std::size_t k = 0; k + 1 < words.size(); ++k) {
        QStringList& part = words[k];
        QStringList& next = words[k + 1];
        if (!part.isEmpty() && !next.isEmpty() && brokenWord(part.back(), next.front()))
            part.back() = part.back().chopped(1) + next.takeFirst();
    }
    std::vector<QString> texts;
    for (const QStringList& part : words)
        texts.push_back(part.join(QLatin1Char(' ')));
    return texts;
}

void proposeSentences(const std::vector<Block>& blocks, const std::vector<PrintedWord>& all, QSize page,
                      std::vector<Proposal>& proposals)
{
    for (const Block& block : blocks) {
        for (const Sentence& sentence : sentencesOf(block)) {
            const std::vector<QString> texts = partTexts(sentence);
            std::vector<PrintedWord> words;
            for (const std::vector<PrintedWord>& part : sentence)
                words.insert(words.end(), part.begin(), part.end());
            Proposal& proposal = proposals.emplace_back();
            const QRectF box = boxOf(words);
            if (!coversOthers(box, words, all)) {
                QStringList whole(texts.begin(), texts.end());
                whole.removeAll(QString());
                proposal.pieces.push_back({padded(box, page), whole.join(QLatin1Char(' '))});
                continue;
            }
            for (std::size_t k = 0; k < sentence.size(); ++k)
                proposal.pieces.push_back({padded(boxOf(sentence[k]), page), texts[k]});
        }
    }
}

}  // namespace

QString Proposal::text() const
{
    QStringList texts;
    for (const ProposedPiece& piece : pieces)
        if (!piece.text.isEmpty())
            texts.append(piece.text);
    return texts.join(QLatin1Char(' '));
}

std::vector<Proposal> proposeHotspots(const std::vector<PrintedWord>& words, ReadingScreen screen, QSize page)
{
    std::vector<PrintedWord> printed;
    std::ranges::copy_if(words, std::back_inserter(printed), isPrintedWord);
    const double size = medianHeight(printed);
    std::vector<Line> lines = linesOf(printed);
    std::erase_if(lines, [&](const Line& line) { return !isEnglish(line) || isBanner(line, size, page); });
    std::vector<PrintedWord> kept;
    for (const Line& line : lines)
        kept.insert(kept.end(), line.words.begin(), line.words.end());

    std::vector<Block> blocks;
    if (!lines.empty()) {
        // OCR tells a page's blocks for all its words, or for none.
        const bool told = lines.front().words.front().block >= 0;
        std::vector<Piece> pieces = piecesOf(std::move(lines));
        if (told)
            pieces = joinFlowing(std::move(pieces), size);
        cutIntoBlocks(std::move(pieces), told, size, blocks);
    }
    std::vector<Proposal> proposals;
    if (screen == ReadingScreen::Words)
        proposeWords(blocks, page, proposals);
    else
        proposeSentences(blocks, kept, page, proposals);
    return proposals;
}
