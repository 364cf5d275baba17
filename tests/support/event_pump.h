#pragma once

#include <chrono>

// Lets time pass with the thread's events delivered, as the program's event
// loop delivers them: what a player or a screen does meanwhile happens.
void pumpEvents(std::chrono::milliseconds time);
