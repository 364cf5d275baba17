/*
 * Makes one page of a content folder from the command line, with no window. The arguments become a
 * request and a folder, the folder's content file is opened and checked, and the import is done in
 * memory; only then are files written, the page set and the document saved. The two try blocks in
 * importCommand mark that border: a failure before it leaves nothing written, one after it may
 * leave files behind. What the user should know about the new page is printed last, once it is
 * saved.
 */
#include "editor/import_command.h"

#include "editor/content_document.h"
#include "importer/page_import.h"
#include "importer/printed_content.h"
#include "platform/files/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace {

constexpr const char* usage = "usage: pelomi-editor --import SOURCE [--page N] [--region X,Y,W,H | --whole-page] "
                              "--screen word|lesson --entry N [--track AUDIO] FOLDER";

// Being an Error, a refusal made here reaches the same catch in importCommand as one thrown by the
// importer, and gives the same exit status.
struct Refused : Error {
    using Error::Error;
};

int number(const QString& text, const char* option)
{
    // toInt clears ok for empty text, for letters and for a value too large for an int. Zero
    // passes: whether a page or entry has that number is not decided here.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        throw Refused(std::string(option) + " takes a whole number, not \"" + text.toStdString() + "\"");
    return value;
}

QRect region(const QString& text)
{
    // At most six digits a number, so that the toInt calls below cannot overflow.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,6}),(\\d{1,6}),(\\d{1,6}),(\\d{1,6})$"));
    const QRegularExpressionMatch m = form.match(text);
    // A region without area is refused because an empty one stands for no region given: 10,20,0,50
    // would slip past the check against --whole-page in parse.
    if (!m.hasMatch() || m.captured(3).toInt() == 0 || m.captured(4).toInt() == 0)
        throw Refused("--region takes X,Y,WIDTH,HEIGHT in whole pixels, not \"" + text.toStdString() + "\"");
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
}

ReadingScreen screen(const QString& text)
{
    if (text == QLatin1String("word"))
        return ReadingScreen::Words;
    if (text == QLatin1String("lesson"))
        return ReadingScreen::Lessons;
    throw Refused("--screen is word or lesson, not \"" + text.toStdString() + "\"");
}

struct Command {
    ImportRequest request;
    QString folder;
};

// Options and plain arguments may come in any order, and an option given twice keeps its last
// value. The two plain ones are told apart by order alone: the source, then the folder.
Command parse(const QStringList& arguments)
{
    Command command;
    // Kept apart from the request, whose values cannot tell a given option from a default: entry 0
    // may be meant.
    bool screenGiven = false;
    bool entryGiven = false;
    QStringList plain;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        const QString& argument = arguments[k];
        if (!argument.startsWith(QLatin1String("--"))) {
            plain << argument;
            continue;
        }
        if (argument == QLatin1String("--whole-page")) {
            command.request.wholePage = true;
            continue;
        }
        if (k + 1 == arguments.size())
            throw Refused(argument.toStdString() + " needs a value");
        // The value is taken as it stands and stepped over, so one that itself begins with "--" is
        // not read as an option.
        const QString value = arguments[++k];
        if (argument == QLatin1String("--page")) {
            command.request.page = number(value, "--page");
        } else if (argument == QLatin1String("--region")) {
            command.request.region = region(value);
        } else if (argument == QLatin1String("--screen")) {
            command.request.screen = screen(value);
            screenGiven = true;
        } else if (argument == QLatin1String("--entry")) {
            command.request.entry = number(value, "--entry");
            entryGiven = true;
        } else if (argument == QLatin1String("--track")) {
            command.request.track = value;
        } else {
            throw Refused("unknown option " + argument.toStdString());
        }
    }
    if (plain.size() != 2 || !screenGiven || !entryGiven)
        throw Refused(usage);
    if (command.request.wholePage && !command.request.region.isEmpty())
        throw Refused("--region and --whole-page each say what part of the page to take: give one");
    command.request.source = plain[0];
    command.folder = plain[1];
    return command;
}

// The folder's content file, which must save as it stands before a page is
// added to it: clips still to be recorded are no obstacle.
void openFolder(ContentDocument& document, const QString& folder)
{
    if (!QDir(folder).exists())
        throw Refused("Textbook folder \"" + folder.toStdString() + "\" does not exist.");
    document.open(folder);
    // Checked before the import, so that a book that could not be saved is refused before any file
    // is written into its folder.
    if (const QStringList problems = document.allProblems(); !problems.isEmpty())
        throw Refused("The content file cannot be saved as it stands: " + problems.join(QStringLiteral("; ")).toStdString());
}

void print(const ImportedPage& imported)
{
    for (const ContentSpot& spot : imported.page.spots) {
        const Rect& r = spot.rect;
        std::printf("spot %d,%d,%d,%d %s %s\n", r.left, r.top, r.width, r.height, spot.clip.c_str(),
                    spot.text.c_str());
    }
    // The clips a teacher should hear, after the page they belong to.
    for (std::size_t k = 0; k < imported.doubts.size(); ++k)
        if (imported.doubts[k] != Doubt::none)
            std::printf("doubt %s %s\n", imported.clips[k].toUtf8().constData(), doubtText(imported.doubts[k]));
}


} // namespace

int importCommand(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ContentDocument document;
    ImportedPage imported;
    Command command;
    try {
        // The first two arguments are the program's name and --import.
        command = parse(QCoreApplication::arguments().mid(2));
        openFolder(document, command.folder);
        imported = importPage(command.request);
    } catch (const Error& e) {
        std::fprintf(stderr, "pelomi-editor: %s\n", e.what());
        return 2;
    }
    try {
        // The files go first, so that the saved content file does not name a picture or clip that
        // is yet to be written. If setPage or save then throws, the files stay in the folder.
        writeFiles(command.folder, imported.files);
        document.setPage(command.request.screen, command.request.entry, imported.page,
                         QStringLiteral("导入页面 (import a page)"));
        document.save();
    } catch (const Error& e) {
        std::fprintf(stderr, "pelomi-editor: %s\n", e.what());
        return 1;
    }
    // From here on the page is saved: the lines on standard error are advice and leave the exit
    // status 0.
    print(imported);
    if (!imported.warning.isEmpty())
        std::fprintf(stderr, "pelomi-editor: %s\n", imported.warning.toUtf8().constData());
    // One clip is kept per sentence or word, while a hotspot may hold several, hence two counts.
    // With 30 found and 24 clips, the line says that the first 24 are kept.
    if (const int kept = int(imported.clips.size()); imported.proposed > kept)
        std::fprintf(stderr,
                     "pelomi-editor: %d sentences or words were found; a page holds %d hotspots, so the first %d, "
                     "in %zu hotspots, are kept.\n",
                     imported.proposed, maxPageHotspots, kept, imported.page.spots.size());
    if (smallPrint(imported))
        std::fprintf(stderr, "pelomi-editor: the print will be small on screen, its letters %.0f px tall (%d px reads "
                     "well): import a part of the page with --region, or a tall page as two entries, its top half "
                     "and its bottom half.\n", imported.letters, minReadableLetters);
    // Without a track the page names its clips still to come; so may other pages.
    if (const QString missing = missingClipsLine(document.missingClips()); !missing.isEmpty())
        std::fprintf(stderr, "pelomi-editor: %s\n", missing.toUtf8().constData());
    return 0;
}
