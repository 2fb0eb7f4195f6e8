#include "base/log.h"

#include <cstdarg>

std::FILE* log_file = nullptr;

void log_printf(const char* format, ...) {
    if (log_file == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log_file, format, args);
    va_end(args);
}
