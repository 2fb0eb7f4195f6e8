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
#include "platform/gfx/device.h"

namespace {

std::string datei_pfad;
volatile uint16_t senke;  // keeps the pixel reads

void einrichten() {
    gfx::PresentParams p{};
    p.back_buffer_width = 64;
    p.back_buffer_height = 48;
    p.back_buffer_format = gfx::kFmtR5G6B5;
    if (gfx::failed(gfx::device_create(p, &d3d_device))) std::abort();
    // The log lines are formatted for real, then thrown away.
    log_file = std::fopen("/dev/null", "w");
    // In memory where there is a tmpfs: the file is rewritten for every input.
    for (const char* ordner : {"/dev/shm", "/tmp"}) {
        std::string muster = std::string(ordner) + "/sternhatz-fuzz-bmp-XXXXXX";
        const int fd = mkstemp(muster.data());
        if (fd < 0) continue;
        close(fd);
        datei_pfad = muster;
        break;
    }
    if (datei_pfad.empty()) std::abort();
    std::atexit([] { std::remove(datei_pfad.c_str()); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    static const bool bereit = (einrichten(), true);
    (void)bereit;

    std::FILE* f = std::fopen(datei_pfad.c_str(), "wb");
    if (f == nullptr) return 0;
    if (groesse > 0) std::fwrite(daten, 1, groesse, f);
    std::fclose(f);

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
                for (uint32_t x = 0; x < desc.width; ++x) summe += px[x + y * uint32_t(lr.pitch / 2)];
            surface->unlock_rect();
            senke = summe;
        }
        surface->release();
    }
    return 0;
}
