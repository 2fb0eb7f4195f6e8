// Running a call of the platform layer with memory running out at each of
// its blocks in turn.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/memory.h"
#include "platform/result.h"

namespace testrun {

// Calls step with the layer's allocation limit at 0, 1, 2, ... blocks until
// it succeeds. Every try before must answer kErrOutOfMemory (and leave
// nothing behind, which LeakSanitizer checks); step releases whatever it
// made. Returns how many tries failed, or -1 when step never succeeded
// within max_tries.
template <class Step>
int fail_each_block(const std::string& what, Step step, int max_tries = 16) {
    for (int limit = 0; limit < max_tries; ++limit) {
        plat::allocation_limit() = limit;
        const plat::result::Result r = step();
        plat::allocation_limit() = -1;
        if (r == plat::result::kOk) return limit;
        EXPECT_EQ(r, plat::result::kErrOutOfMemory) << what << " with " << limit << " blocks";
        if (r != plat::result::kErrOutOfMemory) return -1;
    }
    ADD_FAILURE() << what << " did not succeed with " << max_tries << " blocks";
    return -1;
}

}  // namespace testrun
