// Points the protocol log at a temporary file for one test or one case and
// reads it back.
#pragma once

#include <cstdio>
#include <string>

#include "base/log.h"

class LogCapture {
public:
    LogCapture() : previous_(log_file), file_(std::tmpfile()) { log_file = file_; }
    // Puts back the log that was open before, so captures can nest.
    ~LogCapture() {
        log_file = previous_;
        if (file_ != nullptr) std::fclose(file_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const {
        std::string out;
        if (file_ == nullptr) return out;
        std::fflush(file_);
        std::rewind(file_);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, n);
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    std::FILE* previous_;
    std::FILE* file_;
};
