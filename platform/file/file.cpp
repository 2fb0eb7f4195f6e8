#include "platform/file/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

// Opens without waiting (a FIFO without a partner would block in open),
// then keeps the descriptor only when it is a regular file, back in blocking
// mode. -1 with errno set otherwise.
int open_regular(const char* file_name, int flags, struct stat* st) {
    if (file_name == nullptr) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(file_name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        const int error = S_ISDIR(st->st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = error;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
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

std::FILE* file_open_read(const char* file_name, int64_t* size) {
    struct stat st {};
    const int fd = open_regular(file_name, O_RDONLY, &st);
    std::FILE* file = as_stream(fd, "rb");
    if (g_read_watcher != nullptr) {
        const int error = errno;
        g_read_watcher(file_name, file, file != nullptr ? int64_t(st.st_size) : 0);
        errno = error;
    }
    if (file != nullptr && size != nullptr) *size = static_cast<int64_t>(st.st_size);
    return file;
}

std::FILE* file_open_write(const char* file_name) {
    // Not O_TRUNC: a device must not be touched before it has been refused.
    struct stat st {};
    const int fd = open_regular(file_name, O_WRONLY | O_CREAT, &st);
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return as_stream(fd, "wb");
}

void detail::set_read_watcher(ReadWatcher watcher) { g_read_watcher = watcher; }

int64_t file_size(std::FILE* file) {
    struct stat st {};
    if (file == nullptr || ::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace plat
