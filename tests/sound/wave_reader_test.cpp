// The WAV reader: chunk walking, the format record, the sample block and the
// message boxes of every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "sound/wave.h"
#include "tests/sound/wav_fixture.h"
#include "tests/support/time_limit.h"

using namespace wavfix;

namespace {

struct Loaded {
    int result = 0;
    snd::WaveFormat format{};
    Bytes samples;
    std::vector<std::string> boxes;
    std::string grund;  // the reader's reason for a failure
};

class WaveReader : public ::testing::Test {
protected:
    void SetUp() override { plat::headless::reset(); }

    Loaded load(const Bytes& file) {
        const std::string path = dir.file("test.wav");
        write_file(path, file);
        return load_path(path);
    }

    Loaded load_path(const std::string& path) {
        Loaded out;
        uint32_t size = 0xDEADBEEF;
        uint8_t* block = nullptr;
        out.result = DSound_Wave_laden(path.c_str(), &out.format, &size, &block);
        if (out.result == 1) {
            out.samples.assign(block, block + size);
            std::free(block);
        }
        out.boxes = plat::headless::message_boxes();
        out.grund = DSound_Wave_Grund();
        plat::headless::reset();
        return out;
    }

    TempDir dir;
};

const Bytes kFmt = fmt_data(2, 22050, 16);
const Bytes kData = {1, 2, 3, 4, 5, 6, 7, 8};

TEST_F(WaveReader, ChunkLayoutsThatReadTheSame) {
    Bytes fmt_first = chunk("fmt ", kFmt);
    append(fmt_first, chunk("data", kData));
    Bytes data_first = chunk("data", kData);
    append(data_first, chunk("fmt ", kFmt));
    // Odd-sized chunks are padded: a 3-byte chunk, then the format.
    Bytes odd_before = chunk("LIST", {'a', 'b', 'c'});
    append(odd_before, chunk("data", kData));
    append(odd_before, chunk("junk", {9}));
    append(odd_before, chunk("fmt ", kFmt));
    // Another RIFF form before the WAVE form is skipped whole.
    Bytes other_form = riff(chunk("fmt ", fmt_data(1, 8000, 8)), "AVI ");
    append(other_form, riff(fmt_first));
    // A top-level chunk that is not RIFF, before the form.
    Bytes stray_first = chunk("abcd", {1, 2, 3});
    append(stray_first, riff(fmt_first));
    // An 18-byte format chunk with a nonzero extra size and trailing bytes.
    Bytes big_fmt_data = kFmt;
    big_fmt_data[16] = 0;
    big_fmt_data.insert(big_fmt_data.end(), {0xAA, 0xBB});
    Bytes big_fmt = chunk("fmt ", big_fmt_data);
    append(big_fmt, chunk("data", kData));

    const struct {
        const char* name;
        Bytes file;
        // clang-format off
    } cases[] = {
        {"fmt then data", riff(fmt_first)},
        {"data then fmt", riff(data_first)},
        {"odd chunks padded", riff(odd_before)},
        {"other RIFF form first", other_form},
        {"stray chunk first", stray_first},
        {"format chunk longer than 18", riff(big_fmt)},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded r = load(c.file);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.format.format_tag, 1);
        EXPECT_EQ(r.format.channels, 2);
        EXPECT_EQ(r.format.samples_per_sec, 22050u);
        EXPECT_EQ(r.format.avg_bytes_per_sec, 22050u * 4);
        EXPECT_EQ(r.format.block_align, 4);
        EXPECT_EQ(r.format.bits_per_sample, 16);
        EXPECT_EQ(r.format.extra_size, 0);
        EXPECT_EQ(r.samples, kData);
        EXPECT_TRUE(r.boxes.empty());
    }
}

TEST_F(WaveReader, SixteenByteFormatChunkTakesNextTwoBytesAsExtraSize) {
    Bytes c = chunk("fmt ", fmt_data(1, 44100, 16, /*with_extra=*/false));
    append(c, chunk("data", kData));
    const Loaded r = load(riff(c));
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.format.channels, 1);
    EXPECT_EQ(r.format.bits_per_sample, 16);
    EXPECT_EQ(r.format.extra_size, 'd' | 'a' << 8);  // "da" of the next chunk's identifier
    EXPECT_EQ(r.samples, kData);
}

TEST_F(WaveReader, FormatCutShortByEndOfFileReadsZeros) {
    Bytes c = chunk("data", kData);
    Bytes fmt = chunk("fmt ", kFmt);
    fmt.resize(8 + 5);  // identifier, size and the first five bytes only
    append(c, fmt);
    const Loaded r = load(riff(c, "WAVE", 4 + c.size()));
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.format.channels, 2);
    EXPECT_EQ(r.format.samples_per_sec, 22050u & 0xFF);  // one of its four bytes is there
    EXPECT_EQ(r.format.avg_bytes_per_sec, 0u);
    EXPECT_EQ(r.format.block_align, 0);
}

TEST_F(WaveReader, DataRunningPastEndOfFileIsZeroFilled) {
    Bytes c = chunk("fmt ", kFmt);
    append(c, chunk("data", kData, /*declared=*/100));
    const Loaded r = load(riff(c));
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.samples.size(), 100u);
    EXPECT_TRUE(std::equal(kData.begin(), kData.end(), r.samples.begin()));
    for (size_t i = kData.size(); i < 100; ++i) ASSERT_EQ(r.samples[i], 0) << i;
    EXPECT_TRUE(r.boxes.empty());
}

TEST_F(WaveReader, EmptyDataChunkReadsAsEmptyBlock) {
    Bytes c = chunk("fmt ", kFmt);
    append(c, chunk("data", {}));
    const Loaded r = load(riff(c));
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.samples.empty());
}

// Any claim up to the largest sound the game plays reads with its missing
// tail silent, however short the file; a larger one is refused before
// anything is allocated, with its reason (not as a failed allocation).
TEST_F(WaveReader, DeclaredSizesPastTheEndOfTheFile) {
    const struct {
        const char* name;
        uint64_t declared;
        bool accepted;
        // clang-format off
    } cases[] = {
        {"500,000 bytes past the end", kData.size() + 500000, true},
        {"2,000,000 bytes past the end", kData.size() + 2000000, true},
        {"the largest sound", kWaveMaxDataBytes, true},
        {"one byte more", uint64_t(kWaveMaxDataBytes) + 1, false},
        {"4 GiB", 0xFFFFFFFFu, false},
    };
    // clang-format on
    const std::string path = dir.file("claim.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes chunks = chunk("fmt ", kFmt);
        append(chunks, chunk("data", kData, int64_t(c.declared)));
        write_file(path, riff(chunks));
        plat::headless::reset();
        snd::WaveFormat format{};
        uint32_t size = 0;
        uint8_t* block = nullptr;
        ::testing::internal::CaptureStderr();
        const int result = DSound_Wave_laden(path.c_str(), &format, &size, &block);
        const std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(result, c.accepted ? 1 : 0);
        if (c.accepted) {
            // Not copied whole: the largest block is a quarter of a gigabyte.
            ASSERT_EQ(size, c.declared);
            EXPECT_EQ(Bytes(block, block + kData.size()), kData);
            EXPECT_EQ(block[kData.size()], 0);
            EXPECT_EQ(block[size - 1], 0);
            std::free(block);
            EXPECT_TRUE(plat::headless::message_boxes().empty());
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(plat::headless::message_boxes(),
                      std::vector<std::string>{"XXX: DSound Fehler: xxxDSound_Wave_Daten()"});
            EXPECT_EQ(err, path + ": cannot be read: its data chunk claims " +
                               std::to_string(c.declared) +
                               " bytes of samples, more than the 268435455 a sound may have\n");
        }
    }
}

// A large file of zeros is a chain of empty chunks: the walk gives up after
// a bounded number of them instead of reading the whole file.
TEST_F(WaveReader, LargeFileOfZerosIsRefusedAtOnce) {
    const std::string path = dir.file("zeros.wav");
    write_file(path, {});
    ASSERT_EQ(truncate(path.c_str(), int64_t(1) << 30), 0);  // sparse: no disk space taken
    const auto outcome = testlimit::run_within(std::chrono::seconds(20), [&] {
        const Loaded r = load_path(path);
        return r.result == 0 &&
                       r.boxes ==
                           std::vector<std::string>{"XXX: DSound Fehler: mmioDescend() RIFF",
                                                    "XXX: DSound Fehler: xxxDSound_Wave_Format()"}
                   ? 0
                   : 1;
    });
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.status, 0);
    std::remove(path.c_str());
}

TEST_F(WaveReader, MissingFile) {
    const Loaded r = load_path(dir.file("nope.wav"));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.boxes, std::vector<std::string>{"XXX: DSound Fehler: mmioOpen()"});
}

TEST_F(WaveReader, BrokenFilesShowTheirCascade) {
    const std::string riff_fmt = "XXX: DSound Fehler: mmioDescend() RIFF";
    const std::string chunk_fmt = "XXX: DSound Fehler: mmioDescend() CHUNK";
    const std::string in_format = "XXX: DSound Fehler: xxxDSound_Wave_Format()";
    const std::string in_data = "XXX: DSound Fehler: xxxDSound_Wave_Daten()";

    Bytes fmt_only = chunk("fmt ", kFmt);
    Bytes data_only = chunk("data", kData);
    Bytes both = chunk("fmt ", kFmt);
    append(both, chunk("data", kData));
    // The form's declared size ends before its data chunk.
    Bytes short_form = riff(both, "WAVE", 4 + fmt_only.size());
    // A chunk size that jumps past the end of the file.
    Bytes leap = chunk("LIST", {1, 2}, 0xFFFFFFF0u);
    append(leap, both);
    // The form declares room for a chunk header, the file ends 3 bytes in.
    Bytes fmt_and_part = fmt_only;
    fmt_and_part.insert(fmt_and_part.end(), {'d', 'a', 't'});
    Bytes truncated_header = riff(fmt_and_part, "WAVE", 4 + fmt_only.size() + 8);

    const struct {
        const char* name;
        Bytes file;
        std::vector<std::string> boxes;
        const char* grund;
        // clang-format off
    } cases[] = {
        {"empty file", {}, {riff_fmt, in_format}, "the file is empty"},
        {"RIFF header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0}, {riff_fmt, in_format}, "it ends inside its RIFF header"},
        {"not a WAVE form", riff(both, "AVI "), {riff_fmt, in_format}, "it is not a WAV file (no RIFF form of type WAVE)"},
        {"text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, {riff_fmt, in_format}, "it is not a WAV file (no RIFF form of type WAVE)"},
        {"no format chunk", riff(data_only), {chunk_fmt, in_format}, "its WAVE form has no \"fmt \" chunk"},
        {"no data chunk", riff(fmt_only), {chunk_fmt, in_data}, "its WAVE form has no \"data\" chunk"},
        {"form too short for its data", short_form, {chunk_fmt, in_data}, "its WAVE form has no \"data\" chunk"},
        {"chunk size past end of file", riff(leap), {chunk_fmt, in_format}, "its WAVE form has no \"fmt \" chunk"},
        {"data header cut short", truncated_header, {chunk_fmt, in_data}, "its WAVE form has no \"data\" chunk"},
        {"five thousand empty chunks", riff(Bytes(5000 * 8, 0)), {chunk_fmt, in_format}, "no \"fmt \" chunk among the first 4096 chunks of its WAVE form"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded r = load(c.file);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.boxes, c.boxes);
        EXPECT_EQ(r.grund, c.grund);
    }
}

// The two readers take any open stream, also one in memory (the fuzz target
// feeds them so): its end is where seeking says.
TEST_F(WaveReader, StreamsInMemoryReadLikeFiles) {
    Bytes file = wav16(1, 8000, {1, -2, 3});
    std::FILE* f = fmemopen(file.data(), file.size(), "rb");
    ASSERT_NE(f, nullptr);
    snd::WaveFormat format{};
    uint32_t size = 0;
    uint8_t* block = nullptr;
    EXPECT_EQ(DSound_Wave_Format(f, &format), 1);
    EXPECT_EQ(format.samples_per_sec, 8000u);
    ASSERT_EQ(DSound_Wave_Daten(f, &size, &block), 1);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(Bytes(block, block + size), pcm16({1, -2, 3}));
    std::free(block);
    std::fclose(f);
}

// A folder, a pipe or a device is a file that cannot be opened; nothing
// waits for a writer or walks an endless stream.
TEST_F(WaveReader, FoldersPipesAndDevicesCannotBeOpened) {
    const std::string fifo = dir.file("pipe.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name :
         {dir.path().string(), fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
        SCOPED_TRACE(name);
        const auto outcome = testlimit::run_within(std::chrono::seconds(10), [&] {
            const Loaded r = load_path(name);
            return r.result == 0 &&
                           r.boxes == std::vector<std::string>{"XXX: DSound Fehler: mmioOpen()"}
                       ? 0
                       : 1;
        });
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.status, 0);
    }
}

// An extensible format chunk hands back the format its sub-format names;
// one with a sub-format of another kind stays extensible.
TEST_F(WaveReader, ExtensibleFormatsNameTheirRealFormat) {
    auto ext = [](uint16_t sub, uint8_t guid_end) {
        Bytes b = fmt_data(2, 48000, 24, false, snd::kFormatExtensible);
        put16(b, 22);
        put16(b, 20);  // valid bits
        put32(b, 3);
        put16(b, sub);
        for (uint8_t x :
             {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B})
            b.push_back(x);
        b.push_back(guid_end);
        Bytes c = chunk("fmt ", b);
        append(c, chunk("data", Bytes(12, 0)));
        return riff(c);
    };
    const struct {
        Bytes file;
        uint16_t tag;
    } cases[] = {{ext(1, 0x71), 1}, {ext(3, 0x71), 3}, {ext(1, 0x72), snd::kFormatExtensible}};
    for (const auto& c : cases) {
        write_file(dir.file("x.wav"), c.file);
        const Loaded r = load_path(dir.file("x.wav"));
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.format.format_tag, c.tag);
        EXPECT_EQ(r.format.channels, 2);
        EXPECT_EQ(r.format.bits_per_sample, 24);
        EXPECT_EQ(r.format.block_align, 6);
        EXPECT_EQ(r.samples.size(), 12u);
    }
}

}  // namespace
