#pragma once

// Makes the Flash control (Ruffle in a web view) available under
// shockwaveFlashClass. The application object calls it before QApplication
// exists: the web engine needs its URL scheme and shared GL contexts set up
// before then.
void installFlashControl();
