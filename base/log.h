// The protocol log "Protokoll.txt": one printf-style line per start-up step,
// failure, object creation and level change.
#pragma once

#include <cstdio>

// The open log, or null before start-up, after shut-down, or when the file
// could not be created (the game then runs on and its lines are dropped).
extern std::FILE* log_file;

// Writes one formatted line to log_file; does nothing while it is not open.
void log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
