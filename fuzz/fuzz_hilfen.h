// What the file-reading fuzz targets share: a small software device with the
// log thrown away, and one scratch file that holds each input in turn.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "d3d/d3d_init.h"
#include "platform/gfx/soft/device.h"

namespace fuzzhilfe {

// A 64 x 48 R5G6B5 device in d3d_device. The log lines are formatted for
// real, then thrown away.
inline void kleines_device() {
    if (gfx::failed(gfx::device_create(64, 48, &d3d_device))) std::abort();
    log_file = std::fopen("/dev/null", "w");
}

// The scratch file, made on the first call: in memory where there is a tmpfs,
// removed at exit.
inline const std::string& datei(const char* art) {
    static const std::string pfad = [art] {
        for (const char* ordner : {"/dev/shm", "/tmp"}) {
            std::string muster = std::string(ordner) + "/sternhatz-fuzz-" + art + "-XXXXXX";
            const int fd = mkstemp(muster.data());
            if (fd < 0) continue;
            close(fd);
            return muster;
        }
        std::abort();
    }();
    static const bool aufraeumen = (std::atexit([] { std::remove(pfad.c_str()); }), true);
    (void)aufraeumen;
    return pfad;
}

// The folder of this executable: the build puts the game's data files there.
inline std::filesystem::path programmordner() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// Stops the target with a message when the game's data files are not in
// ordner: every input would be refused before it reached the game.
inline void daten_pruefen(const char* ziel, const std::filesystem::path& ordner) {
    for (const char* name : {"level1.txt", "sound0.wav", "Bild1.bmp"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(ordner / name, ec)) continue;
        std::fprintf(stderr, "%s: the game's data files are not in %s (no %s)\n", ziel,
                     ordner.c_str(), name);
        std::abort();
    }
}

// A command line from the input: the program's name, then the input split
// at NUL bytes into arguments (a NUL at the very end ends the last one).
struct Befehlszeile {
    std::vector<std::string> woerter;
    std::vector<const char*> argv;  // null-terminated, into woerter

    Befehlszeile(const char* programm, const uint8_t* daten, size_t groesse)
        : woerter(1, programm) {
        std::string wort;
        for (size_t i = 0; i < groesse; ++i) {
            if (daten[i] == 0) {
                woerter.push_back(wort);
                wort.clear();
            } else {
                wort += char(daten[i]);
            }
        }
        if (groesse > 0 && daten[groesse - 1] != 0) woerter.push_back(wort);
        for (const std::string& w : woerter) argv.push_back(w.c_str());
        argv.push_back(nullptr);
    }
    int argc() const { return int(woerter.size()); }
};

// Writes the input into the scratch file; false when it cannot.
inline bool schreiben(const std::string& pfad, const uint8_t* daten, size_t groesse) {
    std::FILE* f = std::fopen(pfad.c_str(), "wb");
    if (f == nullptr) return false;
    if (groesse > 0) std::fwrite(daten, 1, groesse, f);
    return std::fclose(f) == 0;
}

}  // namespace fuzzhilfe
