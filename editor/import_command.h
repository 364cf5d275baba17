#pragma once

// pelomi-editor --import SOURCE [--page N] [--region X,Y,W,H | --whole-page]
//               --screen word|lesson --entry N [--track AUDIO] FOLDER
//
// Makes the entry's page in the textbook folder from a PDF page or a scan
// (see importer/page_import.h): writes its picture and, with a track, its
// clips, and saves the content file as the window saves it, with the new page
// in place of the entry's. Prints one line per hotspot on standard output,
// "spot L,T,W,H CLIP TEXT", and on standard error one line when the print
// will be small on screen. The picture is the page's print with a margin
// unless --region or --whole-page says otherwise. Without a track the
// hotspots name the clips still to be recorded, after the picture
// (word-2-1.mp3 ...): a book being made, which saves; one line on standard
// error then names the clips the book still lacks, on this page or another.
//
// Returns the exit status: 0 when the page is made; 2, with one line on
// standard error and nothing written, when the command line, the folder, the
// source or the track is refused; 1 when the files cannot be written.
int importCommand(int argc, char** argv);
