/*
 * Keeps a folder's pages in memory, changes them through undoable steps, checks them and writes
 * them back. setPage pushes a PageEdit, and the stack runs its redo at once; redo and undo both go
 * through apply, which alters file_ and emits pageChanged. The checks look at the pages and at the
 * folder's files, and save runs them before it touches the disk. open replaces the pages and drops
 * the steps, which belong to the former file.
 */
#include "editor/content_document.h"

#include "editor/spot_geometry.h"
#include "platform/files/error.h"
#include "platform/media/picture.h"
#include "textbook/textbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QSaveFile>
#include <algorithm>
#include <unistd.h>

// One change of one entry's page: the page before and after it, and where it
// stands among the file's pages, so that undoing a removal puts it back in place.
class PageEdit : public QUndoCommand {
public:
    PageEdit(ContentDocument* document, ReadingScreen screen, int index, std::optional<ContentPage> after,
             const QString& what, bool continues)
        : QUndoCommand(what), document_(document), screen_(screen), index_(index), after_(std::move(after)),
          continues_(continues)
    {
        // The edit has to be made while the document still holds the old page, since before_ and
        // position_ are taken from it here, ahead of the first redo.
        const auto& pages = document->file_.pages;
        const auto current = std::ranges::find_if(pages, [&](const ContentPage& p) {
            return p.screen == screen && p.index == index;
        });
        if (current != pages.end()) {
            before_ = *current;
            position_ = std::size_t(current - pages.begin());
        } else {
            // New pages go in the order of the screens' entries.
            const auto later = std::ranges::find_if(pages, [&](const ContentPage& p) {
                return std::pair(p.screen, p.index) > std::pair(screen, index);
            });
            // With pages for entries 2 and 5 of one screen, a new page for entry 3 gets position
            // 1; with no later page it goes to the end.
            position_ = std::size_t(later - pages.begin());
        }
    }

    void redo() override { document_->apply(screen_, index_, after_, position_); }
    void undo() override { document_->apply(screen_, index_, before_, position_); }

    // Every page edit may be continued; mergeWith says whether the next one does.
    int id() const override { return 1; }
    // The stack calls this on the earlier step, after the next one has been carried out. Keeping
    // before_ and taking the newer after_ makes one undo go all the way back: moves from 10 to 11
    // and 11 to 12 become one from 10 to 12. The cast relies on id 1 belonging to PageEdit alone,
    // so another kind of command on this stack needs another id.
    bool mergeWith(const QUndoCommand* next) override
    {
        const auto* edit = static_cast<const PageEdit*>(next);
        if (!edit->continues_ || edit->screen_ != screen_ || edit->index_ != index_ || edit->text() != text())
            return false;
        after_ = edit->after_;
        return true;
    }

private:
    ContentDocument* document_;
    ReadingScreen screen_;
    int index_;
    std::optional<ContentPage> before_, after_;
    std::size_t position_ = 0;
    bool continues_;
};

// An entry without a name leaves just the part in brackets, as trimmed removes the space before
// it.
QString entryName(ReadingScreen screen, int index)
{
    return QStringLiteral("%1 (%2 %3)")
        .arg(screenEntries(screen).value(index), QLatin1String(screenKeyword(screen)))
        .arg(index)
        .trimmed();
}

ContentDocument::ContentDocument(QObject* parent)
    : QObject(parent)
{
}

QString ContentDocument::filePath() const
{
    return QDir(folder_).filePath(QString::fromLatin1(contentFileName));
}

void ContentDocument::open(const QString& folder)
{
    const QString path = QDir(folder).filePath(QString::fromLatin1(contentFileName));
    // The read may throw, so it comes before the first change to a member; otherwise the new
    // folder could end up with the old pages.
    std::optional<ContentFile> read = readContentFile(path);
    folder_ = QDir(folder).absolutePath();
    file_ = read ? std::move(*read) : ContentFile{};
    // The old steps hold pages and positions of the former file. Clearing also makes the stack
    // clean, so isModified is false afterwards. No pageChanged is sent from here.
    undo_.clear();
}

void ContentDocument::setPage(ReadingScreen screen, int index, std::optional<ContentPage> page, const QString& what,
                              bool continues)
{
    // The stack owns the edit and runs it inside push, so file_ has changed and pageChanged has
    // been sent when this returns. Steps that were undone can no longer be redone.
    undo_.push(new PageEdit(this, screen, index, std::move(page), what, continues));
}

// Called by PageEdit; a change made here directly would be missing from the undo stack. An empty
// page means removal, and removing a page that is not there changes nothing, though the signal is
// still sent.
void ContentDocument::apply(ReadingScreen screen, int index, const std::optional<ContentPage>& page,
                            std::size_t position)
{
    auto& pages = file_.pages;
    const auto current = std::ranges::find_if(pages, [&](const ContentPage& p) {
        return p.screen == screen && p.index == index;
    });
    if (current != pages.end()) {
        if (page)
            *current = *page;
        else
            pages.erase(current);
    } else if (page) {
        // The position is cut to the number of pages, so 5 among 3 pages means the end.
        pages.insert(pages.begin() + std::ptrdiff_t(std::min(position, pages.size())), *page);
    }
    emit pageChanged(screen, index);
}

namespace {

// Only 0 to 9 count. QChar::isDigit also accepts the digits of other scripts, which could not be
// compared here by their character codes.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The run of digits at `at`, without its leading zeros; `at` moves past it.
QStringView number(const QString& text, qsizetype& at)
{
    const qsizetype start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    QStringView digits = QStringView(text).mid(start, at - start);
    // One digit is kept, so "000" becomes "0" and "007" becomes "7". The view points into text,
    // which has to outlive it.
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    return digits;
}

QStringList usableNames(const QString& folder, const QStringList& patterns)
{
    QStringList names;
    // Names are left out by the same test that problems makes, so the lists do not offer a name
    // that saving would refuse.
    for (const QString& name : QDir(folder).entryList(patterns, QDir::Files))
        if (!bareNameProblem(name.toStdString()))
            names << name;
    std::ranges::sort(names, naturalLess);
    return names;
}

} // namespace

bool naturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const QStringView x = number(a, i), y = number(b, j);
            // Without leading zeros the longer run is the larger number, so 2 comes before 10.
            // Runs of equal length compare as text, which gives the same order as their values;
            // nothing is converted, so a long run cannot overflow.
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int order = x.compare(y); order != 0)
                return order < 0;
        } else {
            const QChar x = a[i++].toCaseFolded(), y = b[j++].toCaseFolded();
            if (x != y)
                return x < y;
        }
    }
    // One name has run out: the shorter comes first, as "a" before "a1".
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();
    return a < b;  // equal but for leading zeros or case: still one order
}

QStringList ContentDocument::pictures() const
{
    return usableNames(folder_, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")});
}

QStringList ContentDocument::clips() const
{
    return usableNames(folder_, {QStringLiteral("*.mp3")});
}

QStringList ContentDocument::problems(const ContentPage& page, bool withPicture, MissingClips missing) const
{
    QStringList found;
    const QString entry = entryName(page.screen, page.index) + QStringLiteral("：");
    // Gives an empty string for a usable name whose file is there. The name is tested before it is
    // joined to the folder's path.
    const auto fileProblem = [&](const std::string& name) -> QString {
        if (auto problem = bareNameProblem(name))
            return QStringLiteral("%1 (not a usable name)").arg(QString::fromStdString(*problem));
        if (!QFileInfo(QDir(folder_).filePath(QString::fromStdString(name))).isFile())
            return QStringLiteral("%1 不存在 (missing file)").arg(QString::fromStdString(name));
        return {};
    };
    // Stays empty unless the picture was decoded, and that turns off the rectangle checks below; a
    // picture that cannot be read is then reported once, not again for each hotspot.
    QRect shown;
    const QString picture = QString::fromStdString(page.picture);
    if (page.picture.empty()) {
        found << entry + QStringLiteral("没有页面图片 (no picture)");
    } else if (const QString problem = fileProblem(page.picture); !problem.isEmpty()) {
        found << entry + QStringLiteral("图片 ") + problem;
    } else if (withPicture) {
        const CheckedPicture& checked = checkedPicture(picture);
        if (checked.error.isEmpty())
            shown = QRect(QPoint(0, 0), checked.size);
        else
            found << entry + QStringLiteral("图片 %1 无法读取 (cannot be read): %2").arg(picture, checked.error);
    }
    for (std::size_t k = 0; k < page.spots.size(); ++k) {
        const ContentSpot& spot = page.spots[k];
        const Rect& r = spot.rect;
        const QString rect = QStringLiteral("%1,%2,%3,%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
        const QString hotspot = entry + QStringLiteral("热点 %1 (%2) ").arg(k + 1).arg(rect);
        // Allowed forgives a missing file and nothing else: an empty or unusable clip name is
        // still reported.
        if (spot.clip.empty())
            found << hotspot + QStringLiteral("没有录音 (no clip)");
        else if (const QString problem = fileProblem(spot.clip); !problem.isEmpty()
                 && !(missing == MissingClips::Allowed && !bareNameProblem(spot.clip)))
            found << hotspot + QStringLiteral("的录音 ") + problem;
        if (shown.isEmpty())
            continue;
        const QRect area = toQRect(r);
        // A rectangle gets one of the two messages at most. In a picture 800 pixels wide, one at
        // left 790 with width 20 reaches 810 and is reported as outside the picture.
        if (!shown.contains(area))
            found << hotspot + QStringLiteral("超出图片 %1 (%2×%3) 的范围 (outside the picture)")
                                   .arg(picture).arg(shown.width()).arg(shown.height());
        else if (!shownPart().contains(area))
            found << hotspot + QStringLiteral("超出屏幕显示的部分 (%1×%2) (outside the part the screen shows)")
                                   .arg(pageArea.width).arg(pageArea.height);
    }
    return found;
}

const ContentDocument::CheckedPicture& ContentDocument::checkedPicture(const QString& name) const
{
    const QString path = QDir(folder_).filePath(name);
    const QFileInfo file(path);
    // A new entry has bytes at -1, which no file size equals, so it is decoded the first time. The
    // reference points into the hash, and a later call that adds a picture may move it, so callers
    // should take what they need at once.
    CheckedPicture& checked = checked_[path];
    if (checked.modified == file.lastModified() && checked.bytes == file.size())
        return checked;
    // The time and size are stored before decoding, so a failure is remembered too and a broken
    // picture is not tried again until its file changes.
    checked = {file.lastModified(), file.size(), {}, {}};
    try {
        checked.size = loadPicture(path).size();
    } catch (const std::exception& e) {
        checked.error = QString::fromUtf8(e.what());
    }
    return checked;
}

QStringList ContentDocument::allProblems() const
{
    QStringList found;
    for (const ContentPage& page : file_.pages)
        found << problems(page, true, MissingClips::Allowed);
    return found;
}

QStringList ContentDocument::missingClips() const
{
    QStringList missing;
    for (const ContentPage& page : file_.pages) {
        for (const ContentSpot& spot : page.spots) {
            const QString clip = QString::fromStdString(spot.clip);
            // Unusable names are skipped, as problems reports those; the test on the list keeps a
            // clip used by several hotspots from being named twice.
            if (!clip.isEmpty() && !bareNameProblem(spot.clip) && !missing.contains(clip)
                && !QFileInfo(QDir(folder_).filePath(clip)).isFile())
                missing << clip;
        }
    }
    return missing;
}

QString missingClipsLine(const QStringList& clips)
{
    if (clips.isEmpty())
        return {};
    // The first arg fills both places marked %1 with the count, and the second fills %2.
    return QStringLiteral("还缺 %1 个录音 (%1 still to be recorded): %2")
        .arg(clips.size())
        .arg(clips.join(QStringLiteral(", ")));
}

void ContentDocument::save()
{
    const QStringList found = allProblems();
    if (!found.isEmpty())
        throw Error(QStringLiteral("无法保存 (not saved):\n%1").arg(found.join(QLatin1Char('\n'))).toStdString());

    const QString path = filePath();
    const QString backup = path + QLatin1Char('~');
    if (QFileInfo::exists(path)) {
        // A second name for the previous file: the content file itself is
        // never missing, and the backup is the file exactly as it was.
        QFile::remove(backup);
        // Neither link nor copy replaces an existing file, hence the removal above. The copy
        // serves file systems without hard links. A link is enough because QSaveFile renames a new
        // file over the path; writing into the old file in place would change the backup with it.
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0
            && !QFile::copy(path, backup))
            throw Error(QStringLiteral("无法保存 (not saved): cannot keep the previous file as \"%1\"")
                            .arg(backup).toStdString());
    }
    const std::string text = writeContentFile(file_);
    QSaveFile out(path);
    // commit does the rename. If a step before it fails, the temporary file is dropped and the
    // previous content file stays in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !out.commit())
        throw Error(QStringLiteral("无法保存 (not saved): \"%1\": %2").arg(path, out.errorString()).toStdString());
    // Only a finished save marks the stack clean, so after a failure the document still counts as
    // modified.
    undo_.setClean();
}

bool samePage(const ContentPage& a, const ContentPage& b)
{
    // The entry the pages belong to is not compared. The order of the hotspots counts: the same
    // ones in another order make a different page.
    return a.picture == b.picture
           && std::ranges::equal(a.spots, b.spots, [](const ContentSpot& x, const ContentSpot& y) {
                  return x.rect == y.rect && x.clip == y.clip && x.text == y.text;
              });
}
