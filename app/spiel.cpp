#include "app/spiel.h"

#include <cerrno>
#include <cstdio>

#include "base/frame_state.h"
#include "base/log.h"
#include "d3d/d3d_init.h"
#include "d3d/szene.h"
#include "input/di_init.h"
#include "math/rand.h"
#include "platform/file/file.h"
#include "render/welt.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "sound/dsound.h"
#include "world/bewegung.h"
#include "world/level.h"
#include "world/objekte.h"
#include "world/spieler.h"

namespace {

int start_failed(const char* line) {
    // Passed through "%s" so that a percent sign in line is not taken for a format.
    log_printf("%s", line);
    quit_flag = 1;
    return 0;
}

}  // namespace

void Spiel_zuruecksetzen() {
    Input_reset();
    DSound_reset();
    Objekte_zuruecksetzen();
    Schuesse_zuruecksetzen();
    Partikel_zuruecksetzen();
    Level_zuruecksetzen();
    Spieler_zuruecksetzen();
    Frame_zuruecksetzen();
    rng::reset();
}

int Spiel_Init(void* instance) {
    Spiel_zuruecksetzen();
    // A folder we cannot write to leaves log_file null: the game runs on and
    // its log lines are dropped. So does a pipe or a device of that name, and
    // a symbolic link: the game never empties the file a planted link names.
    // Text mode: on Windows the lines end in CR LF.
    log_file = plat::file_open_write_text("Protokoll.txt");
    if (log_file == nullptr)
        std::fprintf(stderr,
                     "Protokoll.txt: cannot be written: %s; the game runs without its log\n",
                     plat::file_error_text(errno, true).c_str());

    if (!D3D_Init(1024, 768, 16, 0)) return start_failed("Spiel_Init: D3D failed \n");
    if (!DI_Init(instance)) return start_failed("Spiel_Init: DInput failed \n");
    if (!DSound_Init(game_window)) return start_failed("Spiel_Init: DSound failed \n");
    if (!Szene_init(d3d_device)) return start_failed("Spiel_Init: D3D_Szene failed \n");
    Quad_erzeugen();
    if (!Objekte_initialisieren()) return start_failed("Objekte initialisieren fehlgeschlagen \n");

    log_printf("Spiel_Init: erfolgreich \n \n");
    log_printf("=========== SPIEL START =========== \n \n");
    return 1;
}

int Spiel_Deinit() {
    log_printf("Spiel deinitialisiert \n \n");
    if (log_file != nullptr) {
        std::fclose(log_file);
        // Null makes log_printf drop lines from here on instead of writing to a closed stream.
        log_file = nullptr;
    }
    D3D_Release();
    DSound_Release();
    DI_Release();
    return 1;
}

void Spiel_Abbruch(const char* line) {
    DSound_Release();
    log_printf("%s", line);
    log_printf("Spiel deinitialisiert \n \n");
    if (log_file != nullptr) {
        std::fclose(log_file);
        log_file = nullptr;
    }
}

// RunFrame calls this after DI_Update and before Frame_Takt, so a newly measured speed_factor
// reaches these steps in the next frame.
void Spielschritt() {
    Bewegungstasten();
    Level1_Taste();
    Feuertasten();
    Level_wechseln();
    Objekt_Schritt();
    Partikel_bewegen();
}
