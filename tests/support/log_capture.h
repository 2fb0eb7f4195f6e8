// Points the protocol log at a temporary file for one test and reads it back.
#pragma once

#include <cstdio>
#include <string>

#include "app/log.h"

class LogCapture {
public:
    LogCapture() { log_file = std::tmpfile(); }
    ~LogCapture() {
        if (log_file != nullptr) std::fclose(log_file);
        log_file = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const {
        std::string out;
        if (log_file == nullptr) return out;
        std::fflush(log_file);
        std::rewind(log_file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, log_file)) > 0) out.append(buffer, n);
        std::fseek(log_file, 0, SEEK_END);
        return out;
    }
};
