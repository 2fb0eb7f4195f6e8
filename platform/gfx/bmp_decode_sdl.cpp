// BMP files through SDL2's decoder (the native builds).
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/file/file.h"
#include "platform/file/little_endian.h"
#include "platform/gfx/bmp_decode.h"
#include "platform/memory.h"

namespace gfx {
namespace {

using plat::read_le;

// Reads the size from the file's headers so that a broken or hostile header
// is refused before the decoder allocates for it.
bool header_size_acceptable(SDL_RWops* rw, int64_t max_side) {
    unsigned char h[26];
    if (SDL_RWread(rw, h, 1, sizeof h) != sizeof h) return false;
    if (SDL_RWseek(rw, 0, RW_SEEK_SET) != 0) return false;
    if (h[0] != 'B' || h[1] != 'M') return false;
    const uint32_t info_size = read_le(h + 14, 4);
    int64_t width, height;
    if (info_size == 12) {  // the old OS/2 core header: 16-bit sizes
        width = read_le(h + 18, 2);
        height = read_le(h + 20, 2);
    } else {
        width = int32_t(read_le(h + 18, 4));
        height = int32_t(read_le(h + 22, 4));
        if (height < 0) height = -height;  // stored top row first
    }
    return width > 0 && height > 0 && width <= max_side && height <= max_side;
}

}  // namespace

Result decode_bmp_file(const char* file_name, uint32_t max_side, DecodedImage* out) {
    // Only a regular file: a pipe or a device is a file that cannot be read.
    std::FILE* file = plat::file_open_read(file_name);
    if (file == nullptr) return kErrFail;
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);  // closes file with rw
    if (rw == nullptr) {
        std::fclose(file);
        return kErrFail;
    }
    if (!header_size_acceptable(rw, max_side)) {
        SDL_RWclose(rw);
        return kErrFail;
    }
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);  // closes rw
    if (loaded == nullptr) return kErrFail;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (argb == nullptr) return kErrFail;

    Result result =
        argb->w > 0 && argb->h > 0 && uint32_t(argb->w) <= max_side && uint32_t(argb->h) <= max_side
            ? kOk
            : kErrFail;
    if (result == kOk) {
        out->width = uint32_t(argb->w);
        out->height = uint32_t(argb->h);
        if (!plat::try_allocate([&] { out->argb.resize(size_t(argb->w) * size_t(argb->h)); }))
            result = kErrOutOfMemory;
    }
    if (result == kOk) {
        const bool must_lock = SDL_MUSTLOCK(argb);
        if (must_lock) SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y)
            std::memcpy(
                out->argb.data() + size_t(y) * size_t(argb->w),
                static_cast<const unsigned char*>(argb->pixels) + size_t(y) * size_t(argb->pitch),
                size_t(argb->w) * 4);
        if (must_lock) SDL_UnlockSurface(argb);
    }
    SDL_FreeSurface(argb);
    return result;
}

}  // namespace gfx
