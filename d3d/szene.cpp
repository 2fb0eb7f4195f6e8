// The scene's starting state (projection, material, vertex format), the
// texture table and the release of every Direct3D object at shut-down.
#include "d3d/szene.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/log.h"
#include "d3d/d3d_init.h"
#include "math/matrix.h"
#include "platform/file/file.h"

// Sets up a device for drawing the scene and later gives everything back. Szene_init sets the
// projection, material and vertex format, then walks a fixed file table and fills Texturen through
// Textur_laden. Missing files are noticed only afterwards, when the required cells are checked for
// null. D3D_Release empties the same table along with the globals for the back buffer, device and
// graphics object.
gfx::Texture* Texturen[kTexturZeilen][kTexturSpalten];

namespace {

// zeile and spalte index Texturen without a range check, so an entry must stay below kTexturZeilen
// and kTexturSpalten.
struct Texturdatei {
    int zeile;
    int spalte;
    const char* datei;
};

// Loaded in this order; cells 3,1 to 3,4 (the later explosion frames) may be missing.
constexpr Texturdatei kTexturdateien[] = {
    {kZeileSpieler, 0, "Bild1.bmp"},
    {kZeileHunter, 0, "Bild4.bmp"},
    {kZeileDrifter, 0, "Bild10.bmp"},
    {kZeileDrifter, 1, "Bild11.bmp"},
    {kZeileDrifter, 2, "Bild12.bmp"},
    {kZeileExplosion, 0, "Bild20.bmp"},
    {kZeileExplosion, 1, "Bild23.bmp"},
    {kZeileExplosion, 2, "Bild30.bmp"},
    {kZeileExplosion, 3, "Bild45.bmp"},
    {kZeileExplosion, 4, "Bild48.bmp"},
    {kZeileSchuesse, kSpalteLaser, "Bild18.bmp"},
    {kZeileSchuesse, kSpalteRakete, "Bild14.bmp"},
    {kZeileBoss, 0, "Bild16.bmp"},
    {kZeileMedipack, 0, "sun.bmp"},
    {kZeileGunner, 0, "Bild64.bmp"},
    {kZeilePartikel, 0, "fireball.bmp"},
};

}  // namespace

// The count follows the table's size: with sixteen entries, index 15 gives "fireball.bmp" and 16
// gives null.
const char* Texturdatei_Name(int index) {
    constexpr int count = int(sizeof kTexturdateien / sizeof kTexturdateien[0]);
    return index >= 0 && index < count ? kTexturdateien[index].datei : nullptr;
}

gfx::Texture* Textur_laden(const char* file_name) {
    gfx::Texture* textur = nullptr;
    const gfx::Result r = gfx::texture_create_from_file(
        d3d_device, file_name, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, gfx::kFmtUnknown,
        gfx::kPoolManaged, 0x70004, 0x70004, 0xFF000000, &textur);
    if (textur == nullptr && file_name != nullptr) {
        // The log names only the texture's cell; the player who dropped in
        // his own image learns here which file and why.
        std::string grund;
        if (r == gfx::kErrOutOfMemory || r == gfx::kErrOutOfVideoMemory) {
            grund = "not enough memory";
        } else if (std::FILE* f = plat::file_open_read_unwatched(file_name)) {
            std::fclose(f);
            grund = "not a BMP image the game can read";
        } else {
            grund = plat::file_error_text(errno, false);
        }
        std::fprintf(stderr, "%s: cannot be loaded: %s\n", file_name, grund.c_str());
    }
    return textur;
}

int Szene_init(gfx::Device* device) {
    gfx::Viewport viewport{};
    if (gfx::failed(device->get_viewport(&viewport))) {
        log_printf("D3D_Init: TestSceneInit() GetViewport failed \n");
        return 0;
    }

    // Height over width, not the other way round: 1024 x 768 gives 0.75.
    const float aspect = float(viewport.height) / float(viewport.width);
    D3DMATRIX projektion;
    Identity_Matrix(projektion);  // stays so should the projection be refused
    Projection_Matrix(projektion, 0.8f, aspect, 1.0f, 1000.0f);
    device->set_transform(gfx::kTsProjection, &projektion);

    gfx::Material material{};
    material.ambient.r = 1.0f;
    material.ambient.g = 1.0f;
    material.emissive.r = 1.0f;
    device->set_material(&material);

    device->set_fvf(gfx::kFvfXyz | gfx::kFvfNormal | gfx::kFvfTex1);

    for (const Texturdatei& t : kTexturdateien) {
        gfx::Texture*& zelle = Texturen[t.zeile][t.spalte];
        if (zelle != nullptr) zelle->release();  // a second set-up does not leak the first
        zelle = Textur_laden(t.datei);
    }

    // Column 0 is required in every row, so a new row needs a table entry there or the set-up
    // fails. Textures already loaded stay in the table on failure, until D3D_Release or the next
    // set-up releases them.
    for (int zeile = 0; zeile < kTexturZeilen; ++zeile) {
        if (Texturen[zeile][0] == nullptr) {
            log_printf("Textur %d,0 konnte nicht geladen werden \n", zeile);
            return 0;
        }
    }
    // Then the later frames of the drifter and the rocket; the explosion can
    // do without its later frames.
    constexpr int kAuchNoetig[][2] = {
        {kZeileDrifter, 1}, {kZeileDrifter, 2}, {kZeileSchuesse, kSpalteRakete}};
    for (const auto& [zeile, spalte] : kAuchNoetig) {
        if (Texturen[zeile][spalte] == nullptr) {
            log_printf("Textur %d,%d konnte nicht geladen werden \n", zeile, spalte);
            return 0;
        }
    }

    log_printf("Szene_init: successful \n");
    return 1;
}

// Each pointer is nulled once released, so a second call, or one after a partial start, skips what
// is not there.
void D3D_Release() {
    if (text_surface != nullptr) {
        text_surface->release();
        text_surface = nullptr;
    }
    if (d3d_device != nullptr) {
        d3d_device->release();
        d3d_device = nullptr;
    }
    if (d3d_object != nullptr) {
        gfx::graphics_release(d3d_object);
        d3d_object = nullptr;
    }
    for (auto& zeile : Texturen)
        for (gfx::Texture*& zelle : zeile)
            if (zelle != nullptr) {
                zelle->release();
                zelle = nullptr;
            }
}
