// The BMP decoder of every build: the uncompressed forms, 1, 4 and 8 bits
// with a palette, 16 and 32 bits with or without bit fields, and 24 bits,
// stored bottom-up or top-down, with the Windows or the old OS/2 header.
// Compressed (RLE) files are refused. The texels are SDL2's for every one of
// these forms (the images were first loaded with SDL2's decoder, and a test
// still compares the two).
#include "platform/gfx/bmp_decode.h"

#include <cstdio>
#include <vector>

#include "platform/file/file.h"
#include "platform/file/little_endian.h"
#include "platform/memory.h"

namespace gfx {
namespace {

using plat::read_le;

// A channel of a bit-field pixel, scaled to 8 bits as SDL2 does it
// (v * 255 / max, rounded down).
uint32_t channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    int bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
    const uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) return value >> (bits - 8);
    return value * 255 / ((1u << bits) - 1);
}

struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

Result decode_bmp_file(const char* file_name, uint32_t max_side, DecodedImage* out) {
    // Only a regular file: a pipe or a device is a file that cannot be read.
    File file{plat::file_open_read(file_name)};
    if (file.f == nullptr) return kErrFail;
    unsigned char h[14 + 124] = {};
    if (std::fread(h, 1, 18, file.f) != 18 || h[0] != 'B' || h[1] != 'M') return kErrFail;
    const uint32_t data_offset = read_le(h + 10, 4);
    const uint32_t info_size = read_le(h + 14, 4);
    if (info_size != 12 && (info_size < 40 || info_size > 124)) return kErrFail;
    if (std::fread(h + 18, 1, info_size - 4, file.f) != info_size - 4) return kErrFail;

    int64_t width, height;
    uint32_t bits, compression = 0, colours = 0;
    if (info_size == 12) {
        width = read_le(h + 18, 2);
        height = read_le(h + 20, 2);
        bits = read_le(h + 24, 2);
    } else {
        width = int32_t(read_le(h + 18, 4));
        height = int32_t(read_le(h + 22, 4));
        bits = read_le(h + 28, 2);
        compression = read_le(h + 30, 4);
        colours = read_le(h + 46, 4);
    }
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) return kErrFail;

    // Bit fields: in the header from version 4 on, after it in version 1.
    uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == 3) {
        if (bits != 16 && bits != 32) return kErrFail;
        if (info_size == 40 && std::fread(h + 54, 1, 12, file.f) != 12) return kErrFail;
        for (int i = 0; i < 3; ++i) masks[i] = read_le(h + 54 + 4 * i, 4);
    } else if (compression != 0) {
        return kErrFail;
    } else if (bits == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }

    uint32_t palette[256] = {};
    if (bits <= 8) {
        if (bits != 1 && bits != 4 && bits != 8) return kErrFail;
        const uint32_t most = 1u << bits;
        const uint32_t count = colours == 0 || colours > most ? most : colours;
        const uint32_t entry = info_size == 12 ? 3 : 4;
        const long at = 14 + long(info_size) + (compression == 3 ? 12 : 0);
        if (std::fseek(file.f, at, SEEK_SET) != 0) return kErrFail;
        for (uint32_t i = 0; i < count; ++i) {
            unsigned char e[4];
            if (std::fread(e, 1, entry, file.f) != entry) return kErrFail;
            palette[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
        }
    } else if (bits != 16 && bits != 24 && bits != 32) {
        return kErrFail;
    }

    const bool rgb565 =
        bits == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
    const size_t row_bytes = (size_t(width) * bits + 31) / 32 * 4;
    if (std::fseek(file.f, long(data_offset), SEEK_SET) != 0) return kErrFail;
    out->width = uint32_t(width);
    out->height = uint32_t(height);
    std::vector<unsigned char> row;
    if (!plat::try_allocate([&] {
            out->argb.assign(size_t(width) * size_t(height), 0);
            row.resize(row_bytes);
        }))
        return kErrOutOfMemory;
    for (int64_t r = 0; r < height; ++r) {
        if (std::fread(row.data(), 1, row_bytes, file.f) != row_bytes) return kErrFail;
        const int64_t y = top_down ? r : height - 1 - r;
        uint32_t* dst = out->argb.data() + size_t(y) * size_t(width);
        for (int64_t x = 0; x < width; ++x) {
            const unsigned char* p = row.data();
            uint32_t argb;
            if (bits <= 8) {
                const size_t bit = size_t(x) * bits;
                const uint32_t index = (p[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                argb = palette[index];
            } else if (bits == 24) {
                const unsigned char* q = p + size_t(x) * 3;
                argb = 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
            } else {
                const uint32_t v = read_le(p + size_t(x) * (bits / 8), int(bits / 8));
                // SDL2 converts R5G6B5 through a table of its own whose green
                // steps differ from v * 255 / 63; the same here.
                const uint32_t green =
                    rgb565 ? ((v >> 5) & 63) * 4 + ((v >> 5) & 63) / 24 : channel(v, masks[1]);
                argb = 0xFF000000u | (channel(v, masks[0]) << 16) | (green << 8) |
                       channel(v, masks[2]);
            }
            dst[x] = argb;
        }
    }
    return kOk;
}

}  // namespace gfx
