#include "base/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/file/file.h"

std::FILE* log_file = nullptr;

void log_printf(const char* format, ...) {
    // A log that could not take a line before takes none after it (the
    // failed write left the stream's error mark).
    if (log_file == nullptr || std::ferror(log_file)) return;

    char kurz[256];
    va_list args;
    va_start(args, format);
    va_list noch;
    va_copy(noch, args);
    const int laenge = std::vsnprintf(kurz, sizeof kurz, format, args);
    va_end(args);
    if (laenge < 0) {
        va_end(noch);
        return;
    }
    std::string lang;
    const char* text = kurz;
    if (static_cast<size_t>(laenge) >= sizeof kurz) {
        lang.resize(static_cast<size_t>(laenge) + 1);
        std::vsnprintf(lang.data(), lang.size(), format, noch);
        text = lang.data();
    }
    va_end(noch);

    // Each line goes out to the file at once, so a game that is killed or
    // hangs keeps every line written so far.
    const long anfang = std::ftell(log_file);
    const size_t n = static_cast<size_t>(laenge);
    if (std::fwrite(text, 1, n, log_file) == n && std::fflush(log_file) == 0) return;

    // The disk is full (or the file may grow no further): the part of the
    // line that got out is taken back, so the log ends with its last whole
    // line, and we say so once instead of going on without notice.
    const int fehler = errno;
    if (anfang >= 0) plat::file_cut(log_file, anfang);
    std::fprintf(stderr, "Protokoll.txt: %s; the protocol log ends here, later lines are lost\n",
                 std::strerror(fehler));
}
