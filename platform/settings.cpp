/*
 * Turns setting text into typed values, writing the output only on success, so a refused text
 * leaves the caller's value as it was.
 */
#include "platform/settings.h"

#include <cstring>

namespace plat {

namespace {

// Decimal digits only, at most max_digits of them.
bool digits_value(const char* text, size_t max_digits, int32_t* out) {
    const size_t length = std::strlen(text);
    // The cap also guards the arithmetic below: up to nine digits fit int32_t, ten may overflow.
    if (length == 0 || length > max_digits) return false;
    int32_t value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = value * 10 + (*c - '0');
    }
    *out = value;
    return true;
}

}  // namespace

bool window_value(const char* text, bool* window) {
    if (*text == '\0' || std::strcmp(text, "0") == 0) {
        *window = false;
        return true;
    }
    if (std::strcmp(text, "1") != 0) return false;
    *window = true;
    return true;
}

bool scale_value(const char* text, ScaleChoice* scale) {
    if (std::strcmp(text, "integer") == 0)
        *scale = ScaleChoice::kInteger;
    else if (std::strcmp(text, "smooth") == 0)
        *scale = ScaleChoice::kSmooth;
    else
        return false;
    return true;
}

// A sign is refused, so "-1" cannot pass for the not-chosen mark; "0012" gives 12, "00012" fails.
bool display_value(const char* text, int32_t* display) { return digits_value(text, 4, display); }

}  // namespace plat
