// Content files from outside: any text is either refused with a line number
// and a message, or read into pages that write back to the same bytes and
// hold only bare names, whole rectangles and at most the hotspots a page has.
#include "platform/files/error.h"
#include "textbook/content_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ContentFile file;
    try {
        file = parseContentFile(text);
    } catch (const Error& e) {
        require(e.line() >= 0 && std::string_view(e.what()).size() > 0);
        return 0;
    }
    require(writeContentFile(file) == text);
    for (const ContentPage& page : file.pages) {
        require(!bareNameProblem(page.picture));
        require(page.spots.size() <= std::size_t(maxPageHotspots));
        for (const ContentSpot& spot : page.spots) {
            require(!bareNameProblem(spot.clip));
            require(spot.rect.width > 0 && spot.rect.height > 0 && spot.rect.left >= 0 && spot.rect.top >= 0);
        }
    }
    return 0;
}
