#pragma once

#include <QSize>

// The game screen's Flash stage, in pixels: the control is laid out at this
// size and the game movies are made for it (the build reads it from here).
inline constexpr QSize gameStage{721, 609};
