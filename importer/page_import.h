#pragma once

// One textbook page made from what a teacher has: a PDF page or a scanned
// page, and optionally the publisher's recording of it. The page picture (its
// print, unless a region or the whole page is asked for) is fitted to the
// screens' page area, a clip is proposed for each printed word (word screen)
// or sentence (lesson screen), with the hotspots that cover it (a sentence
// may need one per line piece, all naming its clip), and the recording is cut
// into those clips. Everything is made in memory first, so that a refusal
// writes nothing; writeFiles then puts the files in the folder.

#include "aligner/alignment.h"
#include "importer/pauses.h"
#include "importer/track.h"
#include "textbook/content_file.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ImportRequest {
    QString source;             // a PDF, or a TIFF, JPEG or PNG scan
    int page = 1;               // the PDF's or TIFF's page, from 1
    QRect region;               // in the page's pixels at 300 dpi (or the scan's, as it lies); empty: see wholePage
    bool wholePage = false;     // without a region: the paper as it is, or else its print (printedContent)
    QRect lowerHalf;            // with a region, its top half: the bottom half, into the next entry (importPages)
    ReadingScreen screen = ReadingScreen::Words;
    int entry = 0;              // as the content file numbers it
    QString track;              // MP3, Ogg or WAV; empty: no clips are cut
};

// Files by bare name, with their bytes.
using NamedFiles = std::vector<std::pair<QString, QByteArray>>;

// A page holds maxPageHotspots rectangles. When its sentences need more, the
// first sentences that fit, whole, are kept, in reading order: a recording
// then goes on past the last of them, never leaving one out in between.
struct ImportedPage {
    ContentPage page;                         // the picture and the spots, each with its printed text
    std::vector<QString> clips;               // each sentence's (or word's) clip, named after the picture...
    std::vector<QString> texts;               // ...and its printed text, in reading order
    int proposed = 0;                         // sentences (or words) proposed, before the page's limit
    QString warning;                          // one line about the page the teacher should hear (SourcePage's)
    QRect part;                               // of the page, in its pixels: what the picture shows
    double letters = 0;                       // the print's letterHeight in the picture; 0: no word to tell
    NamedFiles files;                         // the picture, then any clips cut
    Track track;                              // the recording, when one was cut...
    std::vector<Span> spans;                  // ...each clip's part of it (empty when not in the recording)...
    std::vector<Doubt> doubts;                // ...and why a teacher should hear it
};

// A page's recording cut into its sentences' clips: each clip's part of the
// track (empty, where it would be, when the track does not say it) and why a
// teacher should hear it.
struct SentenceCuts {
    std::vector<Span> spans;
    std::vector<Doubt> doubts;
};

// Cuts TRACK into one clip per sentence, in order, as every import does: by
// what is said (alignSentences) where each of TEXTS can be voiced, or else at
// its pauses (splitTrack), WEIGHTS standing for the sentences' lengths, with
// no doubts. Throws Error as those do, and when the track says none of the
// sentences.
SentenceCuts cutSentences(const Track& track, const std::vector<std::string>& texts, const std::vector<int>& weights);

// How far the import has come, in percent, and the step it is on.
using ImportProgress = std::function<void(int percent, const QString& step)>;

// The page's picture is scaled to this, keeping its aspect, until one side
// meets its bound: the part of a picture the screens show.
QSize fittedSize(QSize page);

// The picture's print is too small for a pupil to read with ease (see
// minReadableLetters): better a part of the page, or a tall page's halves
// as two entries. Said, never refused.
bool smallPrint(const ImportedPage& imported);

// Makes the page. Throws Error with one line for any refusal: an entry that
// the program has built in or that the screen does not have, a source that
// cannot be read (see readSourcePage), a page with no text to propose, a
// track that cannot be read or holds no sound, or one that says none of the
// page's sentences. The track is cut by what is said (alignSentences) where
// the page's texts can be voiced; otherwise by its pauses (splitTrack), and
// then a track with fewer pauses than the page has sentences is refused too.
// REQUEST's lowerHalf is not looked at.
ImportedPage importPage(const ImportRequest& request, const ImportProgress& progress = {});

// The page, or a tall page taken as two entries: REQUEST's region (its top
// half) into its entry and its lowerHalf into the next, the track cut across
// both, the top half's hotspots first. Throws Error as importPage does, also
// for a next entry that the program has built in or the screen lacks.
std::vector<ImportedPage> importPages(const ImportRequest& request, const ImportProgress& progress = {});

// Writes files into the folder. Each goes to a temporary file first, and only
// once all are written are they renamed over their names, so a failure leaves
// no half-made page. Throws Error naming the file.
void writeFiles(const QString& folder, const NamedFiles& files);
