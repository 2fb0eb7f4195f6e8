// Keeps one environment variable as it was: a test may set or unset it
// freely, and the variable gets its old value (or stays unset) when the
// test's keeper goes out of scope.
#pragma once

#include <cstdlib>
#include <string>

namespace testenv {

class Kept {
public:
    explicit Kept(const char* name) : name_(name) {
        const char* old = std::getenv(name);
        was_set_ = old != nullptr;
        if (was_set_) old_ = old;
    }
    ~Kept() {
        if (was_set_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

private:
    const char* name_;
    bool was_set_;
    std::string old_;
};

}  // namespace testenv
