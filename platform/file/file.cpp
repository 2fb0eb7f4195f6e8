#include "platform/file/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <stdio_ext.h>
#endif

namespace plat {

namespace {

// What differs between the C libraries: how a descriptor is opened so that
// it neither blocks, becomes a terminal nor is inherited, and how a stream's
// unwritten bytes are dropped. Windows has no FIFOs to wait on, and it
// translates line ends in text mode: binary files ask for binary mode, the
// text files for text.
#ifdef _WIN32
constexpr int kOpenFlags = O_NOINHERIT;
constexpr int kBinaryFlags = O_BINARY;
constexpr int kTextFlags = O_TEXT;
constexpr int kNoFollow = 0;
bool set_blocking(int /*fd*/) { return true; }
int truncate_fd(int fd, int64_t size) { return ::_chsize_s(fd, size) == 0 ? 0 : -1; }
// The C library leaves nothing in the buffer after a failed flush.
void drop_unwritten(std::FILE* /*file*/) {}
#else
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kBinaryFlags = 0;
constexpr int kTextFlags = 0;
constexpr int kNoFollow = O_NOFOLLOW;
bool set_blocking(int fd) {
    const int fl = ::fcntl(fd, F_GETFL);
    return fl >= 0 && ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == 0;
}
int truncate_fd(int fd, int64_t size) { return ::ftruncate(fd, size); }
void drop_unwritten(std::FILE* file) { __fpurge(file); }
#endif

// Opens without waiting (a FIFO without a partner would block in open),
// then keeps the descriptor only when it is a regular file, back in blocking
// mode. -1 with errno set otherwise.
int open_regular(const char* file_name, int flags, struct stat* st) {
    if (file_name == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(file_name, flags | kOpenFlags, 0666);
    if (fd < 0) return -1;
    // A failed fstat leaves st as it was: its own error is the answer then.
    const bool known = ::fstat(fd, st) == 0;
    if (!known || !S_ISREG(st->st_mode)) {
        const int error = !known ? errno : S_ISDIR(st->st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!set_blocking(fd)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

detail::ReadWatcher g_read_watcher = nullptr;

std::FILE* as_stream(int fd, const char* mode) {
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

std::FILE* file_open_read_unwatched(const char* file_name, int64_t* size) {
    struct stat st {};
    const int fd = open_regular(file_name, O_RDONLY | kBinaryFlags, &st);
    std::FILE* file = as_stream(fd, "rb");
    if (file != nullptr && size != nullptr) *size = static_cast<int64_t>(st.st_size);
    return file;
}

std::FILE* file_open_read(const char* file_name, int64_t* size) {
    int64_t opened_size = 0;
    std::FILE* file = file_open_read_unwatched(file_name, &opened_size);
    if (g_read_watcher != nullptr) {
        int error = file != nullptr ? 0 : errno;
        if (g_read_watcher(file_name, file, file != nullptr ? opened_size : 0, error) &&
            file != nullptr) {
            std::fclose(file);
            file = nullptr;
            error = EMFILE;
        }
        errno = error;
    }
    if (file != nullptr && size != nullptr) *size = opened_size;
    return file;
}

namespace {

std::FILE* open_write(const char* file_name, int flags, const char* mode) {
    // Not O_TRUNC: a device must not be touched before it has been refused.
    struct stat st {};
    const int fd = open_regular(file_name, O_WRONLY | O_CREAT | kNoFollow | flags, &st);
    if (fd >= 0 && truncate_fd(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return as_stream(fd, mode);
}

}  // namespace

std::FILE* file_open_write(const char* file_name) {
    return open_write(file_name, kBinaryFlags, "wb");
}

std::FILE* file_open_write_text(const char* file_name) {
    return open_write(file_name, kTextFlags, "w");
}

std::string file_error_text(int error, bool writing) {
    if (error == ENXIO) return "not a regular file (a pipe, a socket or a device)";
    if (error == EISDIR) return "it is a folder";
    // A write never follows a link at its last step; a read meets ELOOP only
    // for links that point round in a circle.
    if (error == ELOOP && writing)
        return "it is a symbolic link, which the game does not write through";
    return std::strerror(error);
}

void detail::set_read_watcher(ReadWatcher watcher) { g_read_watcher = watcher; }

int64_t file_size(std::FILE* file) {
    struct stat st {};
    if (file == nullptr || ::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool file_cut(std::FILE* file, int64_t size) {
    if (file == nullptr || size < 0) return false;
    drop_unwritten(file);
    const int fd = ::fileno(file);
    return truncate_fd(fd, size) == 0 && ::lseek(fd, size, SEEK_SET) == size;
}

}  // namespace plat
