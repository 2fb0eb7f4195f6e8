// The committed data/ is exactly what tools/assetgen writes: the generator
// is run into a fresh folder and every file compared byte for byte.
//
// The generator is found at STERNHATZ_BIN_DIR/sternhatz-assetgen. The test
// skips when it has not been built (the test target does not depend on it).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/content/content_files.h"

namespace {

namespace fs = std::filesystem;
using content_test::data_dir;
using content_test::file_exists;
using content_test::generated_files;
using content_test::read_bytes;

std::string generator() { return std::string(STERNHATZ_BIN_DIR) + "/sternhatz-assetgen"; }

// A new empty folder, named per process so that tests run in parallel do not
// share it.
fs::path fresh_dir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

int run_generator(const fs::path& out) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "..." + std::string&&.
    std::string cmd = "\"";
    cmd += generator();
    cmd += "\" \"";
    cmd += out.string();
    cmd += "\"";
    return std::system(cmd.c_str());
}

TEST(Regenerate, CommittedDataMatchesTheGeneratorByteForByte) {
    if (!file_exists(generator())) GTEST_SKIP() << "sternhatz-assetgen not built: " << generator();
    fs::path out = fresh_dir("sternhatz-assetgen-test");
    ASSERT_EQ(run_generator(out), 0);
    for (const std::string& f : generated_files()) {
        std::vector<uint8_t> made = read_bytes((out / f).string());
        std::vector<uint8_t> committed = read_bytes(data_dir() + "/" + f);
        ASSERT_FALSE(made.empty()) << f << " not generated";
        EXPECT_TRUE(made == committed)
            << f << " differs from the generator's output; regenerate with "
            << "build/bin/sternhatz-assetgen data docs";
    }
    // and it writes nothing else
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(out)) {
        (void)e;
        ++n;
    }
    EXPECT_EQ(n, generated_files().size());
    std::error_code ec;
    fs::remove_all(out, ec);
}

TEST(Regenerate, TwoRunsGiveTheSameBytes) {
    if (!file_exists(generator())) GTEST_SKIP() << "sternhatz-assetgen not built: " << generator();
    fs::path a = fresh_dir("sternhatz-assetgen-run-a");
    fs::path b = fresh_dir("sternhatz-assetgen-run-b");
    ASSERT_EQ(run_generator(a), 0);
    ASSERT_EQ(run_generator(b), 0);
    for (const std::string& f : generated_files())
        EXPECT_TRUE(read_bytes((a / f).string()) == read_bytes((b / f).string())) << f;
    std::error_code ec;
    fs::remove_all(a, ec);
    fs::remove_all(b, ec);
}

TEST(Regenerate, CommittedDataHasEveryFile) {
    for (const std::string& f : generated_files())
        EXPECT_TRUE(file_exists(data_dir() + "/" + f)) << f;
}

}  // namespace
