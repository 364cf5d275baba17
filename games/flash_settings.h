#pragma once

#include <string_view>

// The game screen's Flash control as it was set up at design time, in the
// control's property stream format (see platform/objects/flash_config.h). No
// movie is named here: the screen's buttons choose one.
inline constexpr std::string_view flashSettings =
    "PelomiProperties 1\n"
    "WMode=Window\n"
    "Quality=High\n"
    "ScaleMode=ShowAll\n"
    "AllowNetworking=all\n"
    "AllowFullScreen=false\n"
    "End\n";
