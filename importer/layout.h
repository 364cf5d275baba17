#pragma once

#include "importer/page_source.h"
#include "textbook/hotspot_page.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

// One rectangle of a proposal, in the page's pixels, and the words printed in it.
struct ProposedPiece {
    QRect box;
    QString text;
};

// What the importer proposes for one clip: a word or phrase (word screen) or
// a sentence (lesson screen), as the rectangles that cover it.
struct Proposal {
    std::vector<ProposedPiece> pieces;
    // Its printed text: the pieces' words, in reading order.
    QString text() const;
};

// Proposes the hotspots of a page from its printed words, in reading order.
//
// What gets no hotspot, as it is no part of the lesson:
// - Chinese (any word with a CJK character or CJK punctuation) and anything
//   without a Latin letter, so a line of numbers alone (a page number) too;
// - a banner heading: a line whose type is at least 1.6 times the page's usual
//   size and that starts in the top quarter of the page ("Unit 1 Hello!").
//
// Words make lines: a word joins the line it sits level with (half its height
// or more shared) when the gap to that line's last word is under the type's
// height; a wider gap starts another line, and so does a gutter: a gap with
// words on both sides of it in the rows around (two or more, within three
// type sizes) and none across it, as between justified columns. Where OCR
// tells the page's structure (a scan), a word joins only its own OCR line.
// Lines make blocks by recursive XY-cut: the page is cut at an empty vertical
// strip (columns, which are read left to right), else at an empty horizontal
// strip (bands, read top to bottom), and each part again, until neither cut
// is found. Between OCR's blocks (columns, captions, headings) any empty
// strip cuts, and blocks left uncut are read top to bottom, never mixed;
// but a block is one with the block above it where the text runs on from
// one to the other, as when OCR cuts a column where a picture beside it
// narrows its rows: the one lies within the other's width, the upper one's
// last row ends as far right as the row before it (justified, not a
// heading), and the lower one's first row follows it at the rows' usual
// distance, in type of the same size; or, where the words plainly run on (a
// row of four words or more ending without a stop, the next starting in a
// small letter), the lower one's first row follows within twice the type
// size, as on a loosely spaced page that OCR cuts a block to a row; OCR's
// paragraphs, which end with its blocks, then tell no paragraph's end there;
// between lines a vertical strip must be half the type size wide and a
// horizontal one 1.5 times. A picture between columns is no text and breaks
// nothing. Within a block, lines are read top to bottom, and those level
// with each other left to right.
//
// Word screen: one hotspot per line of a block: a word, or a phrase of words
// close together on one line ("pencil box").
// Lesson screen: one hotspot per sentence. A sentence ends at a word ending
// in . ? or ! (before any closing quote or bracket; not after Mr, Mrs, Ms or
// Dr, nor after a quoted question or cry that who said it follows in small
// letters), at the end of a paragraph (a gap to the next line of over 0.8
// times the type size, or twice where the words plainly run on; a change of
// type size of over a third; the end of a block; or where OCR's paragraph
// ends, the line shows it (the next line's first word would have fitted on
// it, or the next line is indented) and the words do not plainly run on).
// Two sentences on one line are two proposals. A sentence over several lines
// is ONE proposal with one rectangle holding all its lines, so that a click
// anywhere on it plays it; where that rectangle would reach over another
// sentence's words, the sentence's rectangles are one per line piece instead,
// each with its piece's words, all of them one clip. A word broken by a
// hyphen at the end of a line ("pen-" / "cil") is one word of its sentence,
// its text joined ("pencil") in the piece where it starts. Texts are given
// in plain letters: a PDF's ligature "ﬁ" is "fi".
//
// Each box is the words' box with a few pixels to spare, so that a pupil's
// click on the edge of a letter lands, kept within PAGE. All of them are
// proposed, however many: the caller decides how many a page can keep.
std::vector<Proposal> proposeHotspots(const std::vector<PrintedWord>& words, ReadingScreen screen, QSize page);
