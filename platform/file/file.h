// Opening the game's files: only regular files count.
//
// A FIFO, a device, a socket or a folder under one of the game's file names
// behaves as a file that cannot be opened: opening never waits for a writer
// on a pipe, and nothing reads an endless stream like /dev/zero.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// Opens file_name for reading (binary; text and binary are the same here).
// Null, with errno set, when it cannot be opened or is not a regular file;
// then *size is untouched. Otherwise *size (when given) holds the file's
// size in bytes as it was opened: readers take no more than that.
std::FILE* file_open_read(const char* file_name, int64_t* size = nullptr);

// As file_open_read, for a file that is not one of the game's data files (a
// replay, an input script): the replay layer's watcher is not told of it.
std::FILE* file_open_read_unwatched(const char* file_name, int64_t* size = nullptr);

// Creates file_name, or empties it, for writing. Null, with errno set, when
// it cannot be created or something other than a regular file (a pipe, a
// device) has that name; such a file is left as it is. A symbolic link in
// the name's place is refused too (ELOOP), and the file it points to is not
// touched: a link planted where the game writes must not let it empty
// another file.
std::FILE* file_open_write(const char* file_name);

// The same for a text file: on Windows each "\n" written becomes the
// system's line end, CR LF, as Notepad wants it; elsewhere the same as
// file_open_write. Only for text that people read (the protocol log):
// replays, state dumps and pictures have the same bytes everywhere.
std::FILE* file_open_write_text(const char* file_name);

// What a failed file_open_read or file_open_write means, in words for a
// message: the refusals of the two calls said plainly, the system's own
// words otherwise.
std::string file_error_text(int error, bool writing);

// The size in bytes of an open regular file, or -1 when it cannot be told.
int64_t file_size(std::FILE* file);

// Drops what the stream still holds unwritten (after a failed write) and
// cuts the file back to size bytes, writing on from there. False when the
// file cannot be cut. The stream's error mark stays as it is.
bool file_cut(std::FILE* file, int64_t size);

namespace detail {
// Told of every file_open_read once it is done: the stream (null when the
// file could not be opened, with the error in error) and its size. A watcher
// that reads the stream puts it back at its start. True from the watcher
// makes the open fail (with EMFILE) as it failed when a replay was recorded.
// The replay layer records and plays back this way what the game read; null:
// nobody watches.
using ReadWatcher = bool (*)(const char* file_name, std::FILE* file, int64_t size, int error);
void set_read_watcher(ReadWatcher watcher);
}  // namespace detail

}  // namespace plat
