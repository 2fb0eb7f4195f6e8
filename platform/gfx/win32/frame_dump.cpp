/*
 * Saves chosen frames of the back buffer as image files, for tests. The list of frame numbers and
 * file names is parsed once from an environment variable and kept, so changing the variable later
 * has no effect. after_drawing looks up each frame's number in it and dump writes out every match.
 * A failed read only prints a message, and the game carries on.
 */
#include "platform/gfx/win32/frame_dump.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/frame_file.h"

namespace gfx::win32::frame_dump {
namespace {

struct Wanted {
    uint32_t frame;
    std::string file;
};

// The hook's list, read from the environment at the first frame.
const std::vector<Wanted>& wanted() {
    static const std::vector<Wanted> list = [] {
        std::vector<Wanted> l;
        const char* value = std::getenv("STERNHATZ_SCREENSHOTS");
        if (value == nullptr) return l;
        const std::string text = value;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            const std::string item = text.substr(start, end - start);
            // Only the first colon splits the item, so 5:C:/a.bmp means frame 5 and the file
            // C:/a.bmp.
            const size_t colon = item.find(':');
            char* rest = nullptr;
            const unsigned long frame =
                colon == std::string::npos ? 0 : std::strtoul(item.c_str(), &rest, 10);
            // The number has to end exactly at the colon: 12x:a.bmp stops at the x and is ignored.
            // Without a colon the frame is 0, which ends the test before the null rest matters.
            if (frame == 0 || frame > 0xFFFFFFFFul || rest != item.c_str() + colon ||
                colon + 1 == item.size())
                std::fprintf(stderr, "STERNHATZ_SCREENSHOTS: \"%s\" is not FRAME:FILE; ignored\n",
                             item.c_str());
            else
                l.push_back({uint32_t(frame), item.substr(colon + 1)});
            start = end + 1;
        }
        return l;
    }();
    return list;
}

void dump(IDirect3DDevice9* device, IDirect3DSurface9* back_buffer, const char* file) {
    D3DSURFACE_DESC desc;
    IDirect3DSurface9* copy = nullptr;
    HRESULT hr = back_buffer->GetDesc(&desc);
    if (SUCCEEDED(hr) && desc.Format != D3DFMT_R5G6B5) hr = D3DERR_INVALIDCALL;
    if (SUCCEEDED(hr))
        hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                 D3DPOOL_SYSTEMMEM, &copy, nullptr);
    // A render target is read through a system memory surface, which has to match it in size and
    // format.
    if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(back_buffer, copy);
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(hr)) hr = copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(hr)) {
        // Halving turns the pitch from bytes into 16-bit pixels, 1280 into 640.
        write_frame_bmp(file, static_cast<const uint16_t*>(locked.pBits), desc.Width, desc.Height,
                        uint32_t(locked.Pitch) / 2);
        copy->UnlockRect();
    } else {
        std::fprintf(stderr, "screenshot %s: the back buffer could not be read (%08lx)\n", file,
                     static_cast<unsigned long>(hr));
    }
    if (copy != nullptr) copy->Release();
}

}  // namespace

void after_drawing(IDirect3DDevice9* device, IDirect3DSurface9* back_buffer, uint32_t frame) {
    for (const Wanted& w : wanted())
        if (w.frame == frame) dump(device, back_buffer, w.file.c_str());
}

}  // namespace gfx::win32::frame_dump
