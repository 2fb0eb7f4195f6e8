// The protocol log on disk: every line is there as soon as it is written,
// and a full disk ends the log at a whole line, with a notice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/log.h"
#include "platform/file/file.h"
#include "support/headless_run.h"
#include "tests/support/time_limit.h"

namespace {

using testrun::ScratchDir;

// A game killed right after writing keeps every line it wrote.
TEST(Protokoll, LinesSurviveAKill) {
    ScratchDir dir(false);
    const std::string pfad = (dir / "Protokoll.txt").string();
    const auto outcome = testlimit::run_within(std::chrono::seconds(10), [&] {
        log_file = plat::file_open_write(pfad.c_str());
        if (log_file == nullptr) return 1;
        log_printf("-------------------------------\n");
        log_printf("Objekt erstellt\n");
        log_printf("%d:%f,%f,%f\n", 2, 1.0, 0.0, -12.0);
        raise(SIGKILL);
        return 2;
    });
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.status, -1);  // killed
    EXPECT_EQ(dir.read("Protokoll.txt"),
              "-------------------------------\nObjekt erstellt\n2:1.000000,0.000000,-12.000000\n");
}

// With room for 100 bytes only, the log keeps the lines that fit whole, says
// so once on standard error and drops every later line, also at closing.
TEST(Protokoll, FullDiskEndsTheLogAtAWholeLineWithANotice) {
    ScratchDir dir(false);
    const std::string pfad = (dir / "Protokoll.txt").string();
    const std::string fehler = (dir / "stderr.txt").string();
    const auto outcome = testlimit::run_within(std::chrono::seconds(10), [&] {
        std::FILE* err = std::freopen(fehler.c_str(), "w", stderr);
        if (err == nullptr) return 1;
        signal(SIGXFSZ, SIG_IGN);
        const rlimit grenze{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &grenze) != 0) return 1;
        log_file = plat::file_open_write(pfad.c_str());
        if (log_file == nullptr) return 1;
        for (int i = 0; i < 10; ++i) log_printf("Zeile %d mit dreissig Zeichen \n", i);  // 30 bytes
        std::fclose(log_file);
        log_file = nullptr;
        std::fflush(stderr);
        return 0;
    });
    ASSERT_TRUE(outcome.finished);
    ASSERT_EQ(outcome.status, 0);
    std::string erwartet;
    for (int i = 0; i < 3; ++i)
        erwartet += "Zeile " + std::to_string(i) + " mit dreissig Zeichen \n";
    EXPECT_EQ(dir.read("Protokoll.txt"), erwartet);
    const std::string notiz = dir.read("stderr.txt");
    EXPECT_EQ(notiz.find("Protokoll.txt: File too large; the protocol log ends here"), 0u) << notiz;
    EXPECT_EQ(notiz.find('\n'), notiz.size() - 1) << notiz;  // one line only
}

}  // namespace
