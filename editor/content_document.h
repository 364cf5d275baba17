#pragma once

#include "textbook/content_file.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QUndoStack>
#include <optional>

// Whether a clip that is not in the folder yet counts as a problem. A book
// being made names clips still to be recorded: saving takes them, a pack
// (what a pupil gets) does not.
enum class MissingClips { Refused, Allowed };

// A content folder's content file as the editor holds it: every change is a
// step on the undo stack, and saving refuses pages that name a missing
// picture or place a rectangle outside their picture. Clips still to be
// recorded are saved, and named (missingClips).
class ContentDocument : public QObject {
    Q_OBJECT
public:
    explicit ContentDocument(QObject* parent = nullptr);

    // Reads the folder's content file (none yet is an empty one). Throws Error
    // for a damaged file, leaving the document as it was.
    void open(const QString& folder);
    QString folder() const { return folder_; }
    QString filePath() const;
    bool isOpen() const { return !folder_.isEmpty(); }

    const ContentFile& file() const { return file_; }
    const ContentPage* page(ReadingScreen screen, int index) const { return file_.page(screen, index); }

    // Replaces the entry's page (nothing removes it), as one undoable step. A
    // step that `continues` the one before it, of the same name and entry,
    // joins it instead: a key held down moves a hotspot in one step.
    void setPage(ReadingScreen screen, int index, std::optional<ContentPage> page, const QString& what,
                 bool continues = false);

    QUndoStack* undoStack() { return &undo_; }
    bool isModified() const { return !undo_.isClean(); }

    // The folder's page pictures (JPEG) and clips (MP3), by name in natural
    // order: word-2-2.mp3 before word-2-10.mp3.
    QStringList pictures() const;
    QStringList clips() const;

    // What stops a page from being saved; withPicture also decodes its picture.
    QStringList problems(const ContentPage& page, bool withPicture,
                         MissingClips missing = MissingClips::Refused) const;
    // What stops the file from being saved (clips still to be recorded do not).
    QStringList allProblems() const;
    // The clips the pages name that are not in the folder yet, each once, in
    // the file's order: what the book still lacks before it can be packed.
    QStringList missingClips() const;
    // Writes the file through a temporary one renamed over it, keeping the
    // previous file as pelomi-content.txt~. Throws Error listing the problems
    // of the pages that cannot be saved, and then writes nothing.
    void save();

signals:
    // An entry's page changed, by a step done, undone or redone.
    void pageChanged(ReadingScreen screen, int index);

private:
    friend class PageEdit;
    void apply(ReadingScreen screen, int index, const std::optional<ContentPage>& page, std::size_t position);

    // A picture decoded for the checks, kept until its file changes: the
    // checks run at every change of a page.
    struct CheckedPicture {
        QDateTime modified;
        qint64 bytes = -1;
        QSize size;
        QString error;
    };
    const CheckedPicture& checkedPicture(const QString& name) const;

    QString folder_;
    ContentFile file_;
    QUndoStack undo_;
    mutable QHash<QString, CheckedPicture> checked_;
};

// Whether a comes before b in natural order: runs of digits compare by their
// value, the rest without regard to case.
bool naturalLess(const QString& a, const QString& b);

// Whether two pages show the same: their picture, and their hotspots' places, clips and texts.
bool samePage(const ContentPage& a, const ContentPage& b);

// "还缺 2 个录音 (2 still to be recorded): a.mp3, b.mp3", the one line
// that names what a book being made lacks; empty when it lacks nothing.
QString missingClipsLine(const QStringList& clips);

// "第2单元 (word 1)": an entry as the editor's messages name it.
QString entryName(ReadingScreen screen, int index);
