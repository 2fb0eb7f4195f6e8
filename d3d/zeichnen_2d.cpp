// Drawing straight into the memory of a 16-bit surface, past the 3D pipeline.
//
// Every routine locks the whole surface, writes pixel words at
// x + y * (pitch / 2) and unlocks it again. Whatever the caller passes, no
// word is written outside the surface: the display may give us a back buffer
// smaller than the 1024 x 768 the game is laid out for.
#include "d3d/zeichnen_2d.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/log.h"
#include "d3d/d3d_init.h"
#include "platform/file/file.h"
#include "platform/file/little_endian.h"

uint16_t Farbwort(int r, int g, int b) {
    // Low byte first, then the low bits: never negative. Green goes in at
    // 64 and the terms are added, so green 32..63 carries into red.
    const unsigned rot = static_cast<uint8_t>(r) % 32u;
    const unsigned gruen = static_cast<uint8_t>(g) % 64u;
    const unsigned blau = static_cast<uint8_t>(b) % 32u;
    return static_cast<uint16_t>(rot * 2048u + gruen * 64u + blau);
}

namespace {

// A locked surface: where the pixels are, the row length and the part of it
// that may be written.
struct Ziel {
    uint16_t* bits;
    int64_t zeile;  // pixels per row, pitch / 2
    int64_t breite;
    int64_t hoehe;

    bool drin(int64_t x, int64_t y) const { return x >= 0 && x < breite && y >= 0 && y < hoehe; }
    void setzen(int64_t x, int64_t y, uint16_t wort) const {
        bits[static_cast<ptrdiff_t>(x + y * zeile)] = wort;
    }
};

Ziel ziel_aus(const gfx::SurfaceDesc& desc, const gfx::LockedRect& lr) {
    Ziel z{static_cast<uint16_t*>(lr.bits), lr.pitch >> 1, desc.width, desc.height};
    // Never trust a row to be wider than the pitch says.
    if (z.breite > z.zeile) z.breite = z.zeile;
    if (z.bits == nullptr || z.breite <= 0 || z.hoehe <= 0) z.breite = z.hoehe = 0;
    return z;
}

// Reads the description and locks the surface; logs and answers false when
// either fails. name is the routine for the log line.
bool sperren(gfx::Surface* surface, const char* name, gfx::SurfaceDesc* desc, gfx::LockedRect* lr) {
    if (surface == nullptr || gfx::failed(surface->get_desc(desc))) {
        log_printf("2D Fehler: %s GetDesc() failed\n", name);
        return false;
    }
    if (gfx::failed(surface->lock_rect(lr, nullptr, 0))) {
        log_printf("2D Fehler: %s LockRect() failed\n", name);
        return false;
    }
    return true;
}

}  // namespace

int M_P(int x, int y, int r, int g, int b, gfx::Surface* surface) {
    gfx::SurfaceDesc desc{};
    gfx::LockedRect lr{};
    if (!sperren(surface, "M_P", &desc, &lr)) return 0;
    const Ziel z = ziel_aus(desc, lr);
    if (!z.drin(x, y)) {
        surface->unlock_rect();
        return 0;
    }
    z.setzen(x, y, Farbwort(r, g, b));
    surface->unlock_rect();
    return 1;
}

int M_R(int x1, int y1, int x2, int y2, int r, int g, int b, gfx::Surface* surface, int filled) {
    gfx::SurfaceDesc desc{};
    gfx::LockedRect lr{};
    if (!sperren(surface, "M_R", &desc, &lr)) return 0;
    const Ziel z = ziel_aus(desc, lr);
    const uint16_t wort = Farbwort(r, g, b);

    // The near corner is held at 0 and the far one at the last pixel; the
    // other two ends are not limited, so the loops may start outside.
    int64_t l = x1, o = y1, re = x2, u = y2;
    if (l < 0) l = 0;
    if (re > z.breite - 1) re = z.breite - 1;
    if (o < 0) o = 0;
    if (u > z.hoehe - 1) u = z.hoehe - 1;

    if (l > re) {
        // Nothing in either form.
    } else if (filled != 0) {
        // After clamping every pixel of the loops lies inside; row by row, as
        // the pixels lie in memory. The first row is filled word by word, the
        // others are copied from it, which is many times faster for the wide
        // panel at the bottom.
        if (o <= u) {
            const size_t breite = static_cast<size_t>(re - l + 1);
            uint16_t* const erste = z.bits + static_cast<ptrdiff_t>(l + o * z.zeile);
            std::fill_n(erste, breite, wort);
            for (int64_t y = o + 1; y <= u; ++y)
                std::memcpy(z.bits + static_cast<ptrdiff_t>(l + y * z.zeile), erste,
                            breite * sizeof(uint16_t));
        }
    } else {
        // The top and bottom rows may lie outside (y1 past the bottom, y2
        // above the top); so may the side columns.
        for (int64_t x = l; x <= re; ++x) {
            if (z.drin(x, o)) z.setzen(x, o, wort);
            if (z.drin(x, u)) z.setzen(x, u, wort);
        }
        for (int64_t y = o; y <= u; ++y) {
            if (z.drin(l, y)) z.setzen(l, y, wort);
            if (z.drin(re, y)) z.setzen(re, y, wort);
        }
    }
    surface->unlock_rect();
    return 1;
}

namespace {

// The integer walk of M_L, limited to the part of the line whose major
// coordinate lies on the surface. Pixel k of the walk (k = 0 .. major) is at
// major step k and minor step m(k); the walk's error term after k steps
// follows from k alone, so the walk can start at the first pixel that can be
// visible and stops at the last, however long the line is.
//
// x-major (dx > dy): the row advances only when the error exceeds dx, so
//   m(k) = ceil(k*dy/dx) - 1 for k*dy > 0, else 0;  e(k) = k*dy - m(k)*dx.
// y-major (dx <= dy): the column advances as soon as the error is positive,
//   m(k) = ceil(k*dx/dy);  e(k) = k*dx - m(k)*dy.
void linie_gehen(const Ziel& z, int64_t x1, int64_t y1, int64_t dx, int64_t dy, int sx, int sy,
                 uint16_t wort) {
    const bool x_major = dx > dy;
    const int64_t haupt = x_major ? dx : dy;  // steps along the major axis
    const int64_t neben = x_major ? dy : dx;
    const int64_t h0 = x_major ? x1 : y1;  // major coordinate of pixel 0
    const int64_t n0 = x_major ? y1 : x1;
    const int hs = x_major ? sx : sy;  // major and minor directions
    const int ns = x_major ? sy : sx;
    const int64_t h_groesse = x_major ? z.breite : z.hoehe;
    const int64_t n_groesse = x_major ? z.hoehe : z.breite;

    // Steps k whose major coordinate h0 + hs*k lies in 0 .. h_groesse - 1.
    int64_t k_von = hs > 0 ? -h0 : h0 - (h_groesse - 1);
    int64_t k_bis = hs > 0 ? (h_groesse - 1) - h0 : h0;
    if (k_von < 0) k_von = 0;
    if (k_bis > haupt) k_bis = haupt;
    if (k_von > k_bis) return;

    // Minor step and error term after k_von steps (the products need 65 bits).
    const __int128 kn = static_cast<__int128>(k_von) * neben;
    int64_t m;
    if (x_major)
        m = kn > 0 ? static_cast<int64_t>((kn + haupt - 1) / haupt) - 1 : 0;
    else
        m = haupt > 0 ? static_cast<int64_t>((kn + haupt - 1) / haupt) : 0;
    int64_t e = static_cast<int64_t>(kn - static_cast<__int128>(m) * haupt);

    int64_t h = h0 + hs * k_von;
    int64_t n = n0 + ns * m;
    for (int64_t k = k_von; k <= k_bis; ++k) {
        if (n >= 0 && n < n_groesse) {
            if (x_major)
                z.setzen(h, n, wort);
            else
                z.setzen(n, h, wort);
        } else if ((ns > 0 && n >= n_groesse) || (ns < 0 && n < 0)) {
            break;  // left the surface for good
        }
        h += hs;
        e += neben;
        if (x_major) {
            if (e > haupt) {
                e -= haupt;
                n += ns;
            }
        } else if (e > 0) {
            e -= haupt;
            n += ns;
        }
    }
}

}  // namespace

int M_L(int x1, int y1, int x2, int y2, int r, int g, int b, gfx::Surface* surface) {
    gfx::SurfaceDesc desc{};
    gfx::LockedRect lr{};
    if (!sperren(surface, "M_L", &desc, &lr)) return 0;
    const Ziel z = ziel_aus(desc, lr);

    int64_t dy = static_cast<int64_t>(y2) - y1;
    int64_t dx = static_cast<int64_t>(x2) - x1;
    int sy = 1, sx = 1;
    if (dy < 0) {
        dy = -dy;
        sy = -1;
    }
    if (dx < 0) {
        dx = -dx;
        sx = -1;
    }
    linie_gehen(z, x1, y1, dx, dy, sx, sy, Farbwort(r, g, b));
    surface->unlock_rect();
    return 1;
}

// ---------------------------------------------------------------------------
// A new offscreen surface from a 24-bit BMP file.

namespace {

constexpr size_t kDateiKopf = 14;
constexpr size_t kInfoKopf = 40;
constexpr size_t kKoepfe = kDateiKopf + kInfoKopf;  // the pixels of a plain file follow at byte 54
// Wider or higher than this (or negative) would need an absurd surface; such
// a header is refused with its own line before anything is made.
constexpr int64_t kMaxSeite = 16384;

// The info headers Windows writes: the classic 40 bytes, the 52- and 56-byte
// ones with colour masks, and the 108-byte V4 and 124-byte V5 headers. They
// all begin alike. The OS/2 headers (12 bytes, or 16 to 64) do not.
bool windows_kopf(uint32_t groesse) {
    return groesse == 40 || groesse == 52 || groesse == 56 || groesse == 108 || groesse == 124;
}

struct Datei_Schliessen {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Datei = std::unique_ptr<std::FILE, Datei_Schliessen>;

}  // namespace

int BMP_Surface_laden(const char* file_name, gfx::Surface** out) {
    if (file_name == nullptr || out == nullptr) return 0;

    // The new surface takes the display's format.
    gfx::DisplayMode modus{};
    if (d3d_device != nullptr) d3d_device->get_display_mode(0, &modus);

    int64_t laenge = 0;
    Datei datei(plat::file_open_read(file_name, &laenge));
    if (!datei) return 0;

    uint8_t kopf[kKoepfe];
    if (std::fread(kopf, 1, kKoepfe, datei.get()) != kKoepfe) return 0;

    // A header of no known kind (an OS/2 one, or none at all) keeps its sizes
    // and bit count elsewhere or nowhere: no picture for us, and the line
    // says so rather than naming a bit count read from the wrong place.
    const uint32_t info_groesse = plat::read_le(kopf + kDateiKopf, 4);
    if (!windows_kopf(info_groesse)) {
        log_printf("2D Fehler: BMP-Kopf mit %u Bytes unbekannt\n", info_groesse);
        return 0;
    }
    const int bits = plat::read_le(kopf + kDateiKopf + 14, 2);
    if (bits != 24) {
        log_printf("2D Fehler: %d Bit\n", bits);
        return 0;
    }

    // A negative height is a picture stored top row first.
    const int32_t breite = static_cast<int32_t>(plat::read_le(kopf + kDateiKopf + 4, 4));
    const int32_t hoehe_kopf = static_cast<int32_t>(plat::read_le(kopf + kDateiKopf + 8, 4));
    const int64_t hoehe = hoehe_kopf < 0 ? -static_cast<int64_t>(hoehe_kopf) : hoehe_kopf;
    if (breite < 0 || breite > kMaxSeite || hoehe > kMaxSeite) {
        log_printf("2D Fehler: BMP-Groesse %d x %d\n", breite, hoehe_kopf);
        return 0;
    }
    const bool von_oben = hoehe_kopf < 0;

    // A width or height of 0 is refused here, like any size the device
    // cannot make.
    const gfx::Result hr = d3d_device == nullptr
                               ? gfx::kErrFail
                               : d3d_device->create_offscreen_plain_surface(
                                     static_cast<uint32_t>(breite), static_cast<uint32_t>(hoehe),
                                     modus.format, gfx::kPoolDefault, out, nullptr);
    if (gfx::failed(hr) || *out == nullptr) {
        if (hr == gfx::kErrOutOfMemory)
            log_printf("2D Fehler: CreateSurface no RAM \n");
        else if (hr == gfx::kErrOutOfVideoMemory)
            log_printf("2D Fehler: CreateSurface no VRAM \n");
        else
            log_printf("2D Fehler: CreateSurface failed \n");
        return 0;
    }
    gfx::Surface* surface = *out;

    // The pixels start where the header says when that lies at or beyond the
    // two headers and inside the file (a larger header pushes them on),
    // otherwise right after the two headers. Rows of width * 3 bytes, padded
    // to a multiple of 4; only the rows are read, whatever image size the
    // header claims. Where the file ends early the rest reads as zero bytes,
    // and the load counts as failed.
    int64_t start = plat::read_le(kopf + 10, 4);
    if (start < static_cast<int64_t>(kKoepfe) || start > laenge) start = kKoepfe;
    const int64_t zeilen_laenge = (static_cast<int64_t>(breite) * 3 + 3) & ~int64_t{3};
    const int64_t vorhanden = laenge - start;
    bool kurz = vorhanden < zeilen_laenge * hoehe;
    if (std::fseek(datei.get(), static_cast<long>(start), SEEK_SET) != 0) return 0;

    std::unique_ptr<uint8_t[]> zeile_puffer(new (std::nothrow)
                                                uint8_t[static_cast<size_t>(zeilen_laenge)]);
    if (!zeile_puffer) return 0;

    gfx::LockedRect lr{};
    if (gfx::failed(surface->lock_rect(&lr, nullptr, 0))) {
        if (!kurz) log_printf("2D Fehler: BMP LockRect() failed\n");
        return 0;
    }
    const int64_t zeile = lr.pitch >> 1;
    if (lr.bits == nullptr || zeile < breite) {
        surface->unlock_rect();
        if (!kurz) log_printf("2D Fehler: BMP LockRect() failed\n");
        return 0;
    }
    uint16_t* ziel = static_cast<uint16_t*>(lr.bits);
    int64_t rest = vorhanden;  // bytes the file still holds from here
    for (int64_t i = 0; i < hoehe; ++i) {
        const int64_t lesen = rest < 0 ? 0 : (rest < zeilen_laenge ? rest : zeilen_laenge);
        const size_t gelesen =
            lesen > 0 ? std::fread(zeile_puffer.get(), 1, static_cast<size_t>(lesen), datei.get())
                      : 0;
        if (gelesen < static_cast<size_t>(lesen)) kurz = true;  // the file shrank meanwhile
        std::memset(zeile_puffer.get() + gelesen, 0, static_cast<size_t>(zeilen_laenge) - gelesen);
        rest -= zeilen_laenge;
        // The file's first row is the bottom one unless the height was negative.
        const uint8_t* quelle = zeile_puffer.get();
        uint16_t* reihe = ziel + (von_oben ? i : hoehe - 1 - i) * zeile;
        for (int64_t x = 0; x < breite; ++x) {
            const unsigned blau = quelle[3 * x], gruen = quelle[3 * x + 1], rot = quelle[3 * x + 2];
            reihe[x] = static_cast<uint16_t>((blau >> 3) + (gruen >> 3) * 64 + (rot >> 3) * 2048);
        }
    }
    surface->unlock_rect();
    if (kurz) return 0;
    log_printf("2D_BMP: Datei '%s' geladen \n", file_name);
    return 1;
}
