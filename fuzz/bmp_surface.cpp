// libFuzzer target: any bytes as a BMP file for BMP_Surface_laden, loaded
// with a small software device. Whatever the file says, the loader must
// refuse it or make a surface, without reading or writing past a buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.h"
#include "d3d/d3d_init.h"
#include "d3d/zeichnen_2d.h"
#include "fuzz/fuzz_hilfen.h"
#include "platform/gfx/soft/device.h"

namespace {

volatile uint16_t senke;  // keeps the pixel reads

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    static const bool bereit = (fuzzhilfe::kleines_device(), true);
    (void)bereit;
    const std::string& datei_pfad = fuzzhilfe::datei("bmp");
    if (!fuzzhilfe::schreiben(datei_pfad, daten, groesse)) return 0;

    gfx::Surface* surface = nullptr;
    const int ergebnis = BMP_Surface_laden(datei_pfad.c_str(), &surface);
    if (ergebnis == 1 && surface == nullptr) std::abort();
    if (surface != nullptr) {
        // A loaded surface is whole: every pixel can be read.
        gfx::SurfaceDesc desc{};
        gfx::LockedRect lr{};
        if (!gfx::failed(surface->get_desc(&desc)) &&
            !gfx::failed(surface->lock_rect(&lr, nullptr, 0))) {
            uint16_t summe = 0;
            const uint16_t* px = static_cast<const uint16_t*>(lr.bits);
            for (uint32_t y = 0; y < desc.height; ++y)
                for (uint32_t x = 0; x < desc.width; ++x)
                    summe += px[x + y * uint32_t(lr.pitch / 2)];
            surface->unlock_rect();
            senke = summe;
        }
        surface->release();
    }
    return 0;
}
