// Writes the demo textbook's content file: the pages of lessons.txt whose
// entries have no built-in row.
// Usage: make_content_file LESSONS OUT
#include "content/lessons.h"
#include "textbook/content_file.h"
#include "textbook/textbook.h"

#include <fstream>
#include <iostream>

// Returns 2 for a wrong number of arguments and 1 for an exception, whose message goes to stderr.
// A hotspot passes on its rectangle and clip, not its text.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_content_file LESSONS OUT\n";
        return 2;
    }
    try {
        ContentFile file;
        file.head.push_back("# The demo textbook's pages beyond unit 1, made from content/lessons.txt.\n");
        for (const LessonPage& lesson : readLessons(argv[1])) {
            if (contentTable(lesson.screen).row(lesson.index))
                continue;
            const QString entry = screenEntries(lesson.screen).value(lesson.index);
            ContentPage page{lesson.screen, lesson.index, lesson.picture};
            page.before = {"\n", "# " + entry.toStdString() + "\n"};
            for (const LessonSpot& spot : lesson.spots)
                page.spots.push_back({spot.rect, spot.clip});
            file.pages.push_back(std::move(page));
        }
        const std::string text = writeContentFile(file);
        // The result is dropped: the call is there to throw on text the parser refuses, and it has
        // to come before OUT is opened, which empties it.
        parseContentFile(text);  // what the program will read
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing here brings out a late write error, which the destructor would swallow; a
        // failed open ends here too.
        if (!out.flush())
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
