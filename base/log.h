// The protocol log "Protokoll.txt": one printf-style line per start-up step,
// failure, object creation and level change.
#pragma once

#include <cstdio>

// The open log, or null before start-up, after shut-down, or when the file
// could not be created (the game then runs on and its lines are dropped).
extern std::FILE* log_file;

// Writes one formatted line to log_file and hands it to the file at once;
// does nothing while it is not open. When the file takes no more (a full
// disk), the cut line is taken back, one notice goes to standard error and
// later lines are dropped.
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
