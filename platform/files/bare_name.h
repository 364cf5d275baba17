#pragma once

#include <string_view>

// Whether a name from outside would lead out of the folder it is looked up
// in: it holds a folder separator of this system or another (which an
// absolute path does too), or it is "." or "..".
constexpr bool leadsElsewhere(std::string_view name)
{
    return name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..";
}
