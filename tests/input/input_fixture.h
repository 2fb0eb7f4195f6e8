// Shared set-up of the input tests: the headless backend and the input
// subsystem start from nothing, the protocol log goes to a temporary file,
// and every test ends with every input object released exactly once.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/log.h"
#include "input/di_init.h"
#include "platform/headless.h"

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Input_reset();
        plat::headless::reset();
        log_file = std::tmpfile();
        ASSERT_NE(log_file, nullptr);
    }

    void TearDown() override {
        Input_reset();
        EXPECT_EQ(plat::headless::live_input_objects(), 0u);
        EXPECT_EQ(plat::headless::stale_input_calls(), 0u);
        plat::headless::reset();
        std::fclose(log_file);
        log_file = nullptr;
    }

    // Everything written to the log so far.
    static std::string log_text() {
        std::fflush(log_file);
        std::rewind(log_file);
        std::string text;
        char buffer[512];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, log_file)) > 0) text.append(buffer, got);
        std::fseek(log_file, 0, SEEK_END);
        return text;
    }

    static std::vector<std::string> boxes() { return plat::headless::message_boxes(); }

    static void fail(plat::headless::InputTarget target, plat::headless::InputCall call,
                     inp::Result code, uint32_t skip = 0, uint32_t times = UINT32_MAX) {
        plat::headless::add_input_failure({target, call, code, skip, times});
    }
};
