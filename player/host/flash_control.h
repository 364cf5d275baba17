#pragma once

// Makes the Flash control available under shockwaveFlashClass: a window in
// which the Flash player program, a process of its own, plays the movies.
void installFlashControl();
