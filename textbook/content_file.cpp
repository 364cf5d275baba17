/*
 * Reads, checks and writes a line-based text file of pages, each with its picture and the spots on
 * it. readContentFile() loads the bytes and hands them to parseContentFile(), which throws an
 * Error with a line number at the first line it cannot accept; readContentFile() then puts the
 * path and that line in front of the message. Pages and spots keep the raw lines they were read
 * from and the notes above them. writeContentFile() puts a raw line back as long as it still says
 * what the values say, so a change to one entry leaves the other lines alone.
 */
#include "textbook/content_file.h"

#include "platform/files/bare_name.h"
#include "platform/files/error.h"
#include "platform/files/whole_file.h"
#include "textbook/textbook.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

namespace {

constexpr std::string_view magic = "pelomi-content";
// The file is read at every selection and click of a page it holds.
constexpr off_t maxFileBytes = 1 << 20;
// Must stay within six digits, the most that wholeNumber() accepts.
constexpr int maxCoordinate = 100000;

constexpr std::string_view firstLineRule = "the first line must read \"pelomi-content 1\"";
constexpr std::string_view pageRule = "a page line reads: page word|lesson ENTRY PICTURE";
constexpr std::string_view spotRule = "a spot line reads: spot LEFT,TOP,WIDTH,HEIGHT CLIP";
constexpr std::string_view textRule = "a text line reads: text WORDS, right under its spot line";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The line without its line end.
std::string_view lineText(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    // Comes after the line feed is gone, so that a line ending in \r\n loses both.
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// Takes the next word off the front of rest.
std::string_view nextWord(std::string_view& rest)
{
    // Trims the far end too. When nothing is left the word is empty, which the callers report as a
    // missing part.
    rest = trimmed(rest);
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end]))
        ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// Decodes each sequence: the lead byte tells how many continuation bytes follow, and each of those
// adds six bits. E2 82 AC starts with 2, becomes 0x82 and then 0x20AC. The range checks need this
// decoded value.
bool validUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int more = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, code = c & 0x07;
        } else {
            // A continuation byte with no lead, C0 or C1, which could only begin overlong forms,
            // or a lead past the last code point.
            return false;
        }
        // i + more is the index of the sequence's last byte, so this refuses one that the end of
        // the text cuts off.
        if (i + more >= s.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Two-byte forms need no check here, as their leads start at C2.
        const bool overlong = (more == 2 && code < 0x800) || (more == 3 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += more + 1;
    }
    return true;
}

// A value from the file as a message quotes it: cut short when long.
std::string quoted(std::string_view s)
{
    constexpr std::size_t longest = 40;
    if (s.size() <= longest)
        return '"' + std::string(s) + '"';
    // s[cut] is the first byte left out. While it is a continuation byte its character began
    // earlier, so the cut moves back to drop that character whole: with a three-byte character at
    // 39 to 41, cut goes from 40 to 39.
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return '"' + std::string(s.substr(0, cut)) + "...\"";
}

// Takes digits alone, so a sign, a blank or an empty word gives nothing. Six digits at most keep
// the value below a million, so from_chars cannot overflow and its result needs no check. Leading
// zeros count as digits: 007 is 7, but 0000007 is refused.
std::optional<int> wholeNumber(std::string_view s, int largest)
{
    int value = 0;
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value <= largest ? std::optional(value) : std::nullopt;
}

// Marked noreturn because callers go on as if their check had passed: parsePageLine() has no
// screen to use after its last branch.
[[noreturn]] void fail(int line, const std::string& what)
{
    throw Error(line, what);
}

std::string checkedName(std::string_view name, int line)
{
    if (auto problem = bareNameProblem(name))
        fail(line, *problem);
    return std::string(name);
}

// The values of a page line without its notes and spots, comparable so that pageLineFor() can tell
// whether a stored line still holds.
struct PageLine {
    ReadingScreen screen;
    int index;
    std::string picture;
    friend bool operator==(const PageLine&, const PageLine&) = default;
};

PageLine parsePageLine(std::string_view text, int line)
{
    std::string_view rest = text;
    nextWord(rest);  // "page"
    const std::string_view screenWord = nextWord(rest);
    const std::string_view entryWord = nextWord(rest);
    // All that follows the entry is the picture's name, so it may hold blanks: page word 3 my
    // cat.jpg names my cat.jpg.
    const std::string_view picture = trimmed(rest);
    if (picture.empty())
        fail(line, std::string(pageRule));
    ReadingScreen screen;
    if (screenWord == screenKeyword(ReadingScreen::Words))
        screen = ReadingScreen::Words;
    else if (screenWord == screenKeyword(ReadingScreen::Lessons))
        screen = ReadingScreen::Lessons;
    else
        fail(line, "unknown screen " + quoted(screenWord) + ": word or lesson");
    const int entries = entryCount(screen);
    const auto index = wholeNumber(entryWord, entries - 1);
    if (!index)
        fail(line, "the " + std::string(screenKeyword(screen)) + " screen has no entry " + quoted(entryWord)
                       + ": its entries are 0 to " + std::to_string(entries - 1));
    return {screen, *index, checkedName(picture, line)};
}

Rect parseRect(std::string_view text, int line)
{
    int values[4];
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        // The first three values end at a comma and the fourth at the end of the text, so in
        // 1,2,3,4,5 the fourth value is 4,5 and fails as a number. A missing comma leaves npos,
        // which substr() accepts and the check below refuses.
        const std::size_t comma = i < 3 ? rest.find(',') : rest.size();
        const auto value = wholeNumber(rest.substr(0, comma), maxCoordinate);
        if (!value || comma == std::string_view::npos)
            fail(line, "rectangle " + quoted(text) + " must be LEFT,TOP,WIDTH,HEIGHT in whole pixels (0 to "
                           + std::to_string(maxCoordinate) + ")");
        values[i] = *value;
        // Steps over the comma. The fourth value has none after it, and remove_prefix() may not go
        // past the end, hence the limit.
        rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
    if (values[2] == 0 || values[3] == 0)
        fail(line, "rectangle " + quoted(text) + " has no area: its width and height must be above 0");
    return {values[0], values[1], values[2], values[3]};
}

ContentSpot parseSpotLine(std::string_view text, int line)
{
    std::string_view rest = text;
    nextWord(rest);  // "spot"
    // The rectangle ends at the first blank, so it cannot be written with spaces: in 10, 20,30,40
    // it would be 10, alone, which parseRect() refuses.
    const std::string_view rect = nextWord(rest);
    const std::string_view clip = trimmed(rest);
    if (clip.empty())
        fail(line, std::string(spotRule));
    // Braces evaluate from left to right, so a line with a bad rectangle and a bad clip name is
    // refused for its rectangle.
    return {parseRect(rect, line), checkedName(clip, line)};
}

std::string parseTextLine(std::string_view text, int line)
{
    std::string_view rest = text;
    nextWord(rest);  // "text"
    const std::string_view words = trimmed(rest);
    if (words.empty())
        fail(line, std::string(textRule));
    return std::string(words);
}

void checkFirstLine(std::string_view text)
{
    std::string_view rest = text;
    if (nextWord(rest) != magic)
        fail(1, std::string(firstLineRule));
    const std::string_view versionWord = nextWord(rest);
    const auto version = wholeNumber(versionWord, 999999);
    if (!version || *version == 0 || !trimmed(rest).empty())
        fail(1, std::string(firstLineRule));
    // A well-formed but higher version gets a message of its own, so that a newer file is not
    // taken for a malformed one.
    if (*version > contentFileVersion)
        fail(1, "this is a version " + std::to_string(*version) + " content file; this program reads version "
                    + std::to_string(contentFileVersion));
}

std::string rectText(const Rect& r)
{
    return std::to_string(r.left) + ',' + std::to_string(r.top) + ',' + std::to_string(r.width) + ','
           + std::to_string(r.height);
}

// A line as read when it still says the same, else one written afresh.
std::string pageLineFor(const ContentPage& page)
{
    if (!page.line.empty()) {
        try {
            // The line number 0 reaches no message: a stored line that does not parse is caught
            // here and written afresh.
            if (parsePageLine(lineText(page.line), 0) == PageLine{page.screen, page.index, page.picture})
                return page.line;
        } catch (const Error&) {
        }
    }
    return "page " + std::string(screenKeyword(page.screen)) + ' ' + std::to_string(page.index) + ' '
           + page.picture + '\n';
}

std::string spotLineFor(const ContentSpot& spot)
{
    if (!spot.line.empty()) {
        try {
            const ContentSpot read = parseSpotLine(lineText(spot.line), 0);
            // The spot's text is not compared, as it stands on a line of its own that
            // textLineFor() looks after.
            if (read.rect == spot.rect && read.clip == spot.clip)
                return spot.line;
        } catch (const Error&) {
        }
    }
    return "spot " + rectText(spot.rect) + ' ' + spot.clip + '\n';
}

// Nothing when the spot's text is not known. Text from elsewhere (a page's
// words) is kept on its one line.
std::string textLineFor(const ContentSpot& spot)
{
    if (spot.text.empty())
        return {};
    if (!spot.textLine.empty()) {
        try {
            if (parseTextLine(lineText(spot.textLine), 0) == spot.text)
                return spot.textLine;
        } catch (const Error&) {
        }
    }
    std::string words = spot.text;
    // A line break among the words would start a new line in the file, which parseContentFile()
    // would read as something else. Without the cast, bytes of UTF-8 characters would count as
    // below 0x20 wherever char is signed, and turn into blanks.
    std::ranges::replace_if(words, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return "text " + std::string(trimmed(words)) + '\n';
}

// Adds a line, ending the one before it if that was the text's unended last line.
void put(std::string& out, std::string_view line)
{
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    out += line;
}

void putAll(std::string& out, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        put(out, line);
}

} // namespace

const char* screenKeyword(ReadingScreen screen)
{
    return screen == ReadingScreen::Words ? "word" : "lesson";
}

// Gives the first problem found as a message, or nothing for a usable name. The test for an empty
// name has to come first, since front() and back() need a character.
std::optional<std::string> bareNameProblem(std::string_view name)
{
    if (name.empty())
        return "a file name is missing";
    if (leadsElsewhere(name))
        return quoted(name) + " is not a bare file name: names may not lead into other folders";
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return quoted(name) + " holds a control character";
    if (name.front() == ':')
        return quoted(name) + " starts with \":\", which names the program's own pictures";
    // parsePageLine() and parseSpotLine() trim the name, so a blank at either end would be lost
    // when the file is read back.
    if (isBlank(name.front()) || isBlank(name.back()))
        return quoted(name) + " starts or ends with a space";
    return std::nullopt;
}

const ContentPage* ContentFile::page(ReadingScreen screen, int index) const
{
    for (const ContentPage& p : pages)
        if (p.screen == screen && p.index == index)
            return &p;
    return nullptr;
}

ContentPage* ContentFile::page(ReadingScreen screen, int index)
{
    // as_const() picks the const overload; without it this one would call itself without end.
    return const_cast<ContentPage*>(std::as_const(*this).page(screen, index));
}

// Goes through the text once. Blank lines and lines starting with # gather in notes until the next
// page or spot line takes them along, and those left at the end become the tail. A spot belongs to
// the last page read and a text to the last spot, so the order of lines carries meaning.
ContentFile parseContentFile(std::string_view text)
{
    ContentFile file;
    file.head.clear();
    std::vector<std::string> notes;  // since the last page or spot line
    // The line of each page read so far, so that a second page for the same entry can be refused
    // with the place of the first.
    std::map<std::pair<ReadingScreen, int>, int> pageLines;
    bool underSpot = false;  // the last line read was a spot line
    int number = 0;
    // The test on number lets an empty text in once, so that checkFirstLine() refuses it.
    for (std::size_t at = 0; at < text.size() || number == 0;) {
        // An unended last line gives npos, which the minimum brings down to the last index. For an
        // empty text size() - 1 wraps to the largest value, and adding 1 brings end back to 0.
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        const std::string raw(text.substr(at, end - at));
        at = end;
        std::string_view line = lineText(raw);
        if (++number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        if (!validUtf8(line))
            fail(number, "the line is not UTF-8 text");
        if (number == 1) {
            checkFirstLine(line);
            file.head.push_back(raw);
            continue;
        }
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#') {
            notes.push_back(raw);
            underSpot = false;
            continue;
        }
        std::string_view rest = content;
        const std::string_view keyword = nextWord(rest);
        // Fetches whether the line before was a spot and notes whether this one is. A second text
        // line under the same spot is therefore refused, as is one after a note or blank line.
        const bool afterSpot = std::exchange(underSpot, keyword == "spot");
        if (keyword == "text") {
            if (!afterSpot)
                fail(number, std::string(textRule));
            // Both back() calls have an element, as afterSpot means that the line before added a
            // spot to the last page.
            ContentSpot& spot = file.pages.back().spots.back();
            spot.text = parseTextLine(content, number);
            spot.textLine = raw;
            continue;
        }
        if (keyword == "page") {
            PageLine read = parsePageLine(content, number);
            const auto [earlier, added] = pageLines.try_emplace({read.screen, read.index}, number);
            if (!added)
                fail(number, "the " + std::string(screenKeyword(read.screen)) + " screen's entry "
                                 + std::to_string(read.index) + " already has a page on line "
                                 + std::to_string(earlier->second));
            if (file.pages.empty()) {
                // Notes set apart from the first page by a blank line belong to the whole file.
                auto lastBlank = std::find_if(notes.rbegin(), notes.rend(),
                                              [](const std::string& n) { return trimmed(lineText(n)).empty(); });
                // base() points just after the blank line found, so that line goes to the head
                // too: of a note, a blank and a second note, the first page keeps the second note.
                // With no blank line split equals begin(), and the page keeps them all.
                const auto split = lastBlank.base();
                file.head.insert(file.head.end(), notes.begin(), split);
                notes.erase(notes.begin(), split);
            }
            file.pages.push_back({read.screen, read.index, std::move(read.picture), {}, raw, std::move(notes)});
        } else if (keyword == "spot") {
            if (file.pages.empty())
                fail(number, "a spot line belongs under a page line");
            ContentPage& page = file.pages.back();
            if (page.spots.size() == maxPageHotspots)
                fail(number, "a page holds at most " + std::to_string(maxPageHotspots) + " spots");
            ContentSpot spot = parseSpotLine(content, number);
            spot.line = raw;
            spot.before = std::move(notes);
            page.spots.push_back(std::move(spot));
        } else {
            fail(number, "unknown line " + quoted(content) + ": lines are page, spot, text, or notes starting with #");
        }
        // A moved-from vector may hold anything, so it is emptied before it gathers the next
        // notes.
        notes.clear();
    }
    file.tail = std::move(notes);
    return file;
}

// Follows the order in which parseContentFile() hands lines out. Nothing may come between a spot
// line and its text, or the result could not be read back.
std::string writeContentFile(const ContentFile& file)
{
    std::string out;
    putAll(out, file.head);
    for (const ContentPage& page : file.pages) {
        putAll(out, page.before);
        put(out, pageLineFor(page));
        for (const ContentSpot& spot : page.spots) {
            putAll(out, spot.before);
            put(out, spotLineFor(spot));
            if (const std::string text = textLineFor(spot); !text.empty())
                put(out, text);
        }
    }
    putAll(out, file.tail);
    return out;
}

// A missing file gives nothing and is no error. Any other failure to read or parse throws an Error
// that names the path.
std::optional<ContentFile> readContentFile(const QString& path)
{
    const WholeFile read = readWholeFile(path);
    if (read.missing)
        return std::nullopt;
    if (!read.data)
        throw Error(cannotOpenFile(read.path, read.failure).toStdString());
    // Exactly 1048576 bytes still pass. A larger file is neither copied into a string nor parsed.
    const bool small = read.data->size() <= maxFileBytes;
    const std::string text = small ? read.data->toStdString() : std::string();
    const auto prefix = QStringLiteral("Content file \"%1\"").arg(read.path).toStdString();
    if (!small)
        throw Error(prefix + ": the file is larger than 1 MB");
    try {
        return parseContentFile(text);
    } catch (const Error& e) {
        throw Error(prefix + (e.line() > 0 ? ", line " + std::to_string(e.line()) : std::string()) + ": "
                    + e.what());
    }
}
