// The image loader: BMP files through SDL2's decoder become textures.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/file/file.h"
#include "platform/gfx/device.h"

namespace gfx {
namespace {

// Textures larger than this on a side are refused before anything is decoded.
constexpr int64_t kMaxTextureSide = 4096;

uint32_t read_le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Reads the size from the file's headers so that a broken or hostile header
// is refused before the decoder allocates for it.
bool header_size_acceptable(SDL_RWops* rw) {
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
    return width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide;
}

}  // namespace

Result texture_create_from_file(Device* device, const char* file_name, uint32_t /*width*/,
                                uint32_t /*height*/, uint32_t /*mip_levels*/,
                                uint32_t /*usage*/, Format /*format*/, Pool /*pool*/,
                                uint32_t /*filter*/, uint32_t /*mip_filter*/, uint32_t color_key,
                                Texture** out) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    if (device == nullptr || file_name == nullptr) return kErrInvalidCall;

    // Only a regular file: a pipe or a device is a file that cannot be read.
    std::FILE* file = plat::file_open_read(file_name);
    if (file == nullptr) return kErrFail;
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);  // closes file with rw
    if (rw == nullptr) {
        std::fclose(file);
        return kErrFail;
    }
    if (!header_size_acceptable(rw)) {
        SDL_RWclose(rw);
        return kErrFail;
    }
    SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);  // closes rw
    if (loaded == nullptr) return kErrFail;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (argb == nullptr) return kErrFail;

    Result result = kOk;
    Texture* texture = nullptr;
    if (argb->w <= 0 || argb->h <= 0 || argb->w > kMaxTextureSide || argb->h > kMaxTextureSide) {
        result = kErrFail;
    } else {
        texture = new (std::nothrow) Texture(uint32_t(argb->w), uint32_t(argb->h));
        if (texture == nullptr) result = kErrOutOfMemory;
    }
    if (texture != nullptr) {
        const bool must_lock = SDL_MUSTLOCK(argb);
        if (must_lock) SDL_LockSurface(argb);
        uint32_t* dst = texture->argb();
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const unsigned char*>(argb->pixels) +
                              size_t(y) * size_t(argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                uint32_t texel;
                std::memcpy(&texel, row + size_t(x) * 4, 4);
                // The key is compared as an opaque colour (images without
                // alpha decode as opaque); everything else becomes opaque.
                texel |= 0xFF000000u;
                *dst++ = (color_key != 0 && texel == color_key) ? 0u : texel;
            }
        }
        if (must_lock) SDL_UnlockSurface(argb);
        texture->finish();
        *out = texture;
    }
    SDL_FreeSurface(argb);
    return result;
}

}  // namespace gfx
