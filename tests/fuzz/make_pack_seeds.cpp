// Writes the pack fuzzer's seeds: a good pack, and one of each kind of fault
// the reader refuses, each small.
//
//   make_pack_seeds FOLDER
#include "tests/fixtures/pack/raw_zip.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pack_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The page names the picture and the clip by the same names as the two entries below, so the
    // good pack is complete.
    const RawEntry content = deflatedEntry("pelomi-content.txt",
        "pelomi-content 1\npage word 1 word-2.JPG\nspot 88,320,65,25 word-2-1.mp3\n");
    const RawEntry picture = storedEntry("word-2.JPG", "\xFF\xD8\xFF\xE0 a picture \xFF\xD9");
    const RawEntry clip = deflatedEntry("word-2-1.mp3", std::string(300, '\xFF'));
    // Bit 0 of a ZIP entry's flags marks it as encrypted; the data itself stays plain.
    RawEntry encrypted = storedEntry("e.mp3", "0123456789ab");
    encrypted.flags = 1;
    RawEntry link = storedEntry("l.JPG", "/etc/passwd");
    // Octal 0120000 is the Unix type of a symbolic link and 0777 its permissions. A link's target
    // is kept as the entry's data.
    link.mode = 0120777;
    RawEntry understated = deflatedEntry("u.mp3", std::string(4000, 'u'));
    // Claims 40 bytes where 4000 come out; the next entry claims 4000 where only 5 are stored.
    understated.size = 40;
    RawEntry overstated = storedEntry("o.mp3", "short");
    overstated.size = 4000;
    // All but "untyped" begin with the type entry. The bomb's second argument, 2 << 20, is
    // 2097152.
    const std::vector<std::pair<const char*, std::vector<RawEntry>>> seeds = {
        {"good", {typeEntry(), content, picture, clip}},
        {"encrypted", {typeEntry(), encrypted, picture}},
        {"link", {typeEntry(), link}},
        {"sizes", {typeEntry(), understated, overstated}},
        {"bomb", {typeEntry(), zeroBomb("b.mp3", 2 << 20)}},
        {"twice", {typeEntry(), picture, picture}},
        {"up", {typeEntry(), storedEntry("../x", "x")}},
        {"untyped", {picture, clip}},
    };
    for (const auto& [name, entries] : seeds)
        writeZip(folder + "/" + name + ".pelomi", entries);
    return 0;
}
