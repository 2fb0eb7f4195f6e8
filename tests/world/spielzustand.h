// Shared by the world and simulation tests: puts every game table back to
// its start-of-run state and captures the protocol log.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/spiel.h"
#include "base/frame_state.h"
#include "base/log.h"
#include "input/key_flags.h"
#include "math/rand.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "world/bewegung.h"
#include "world/level.h"
#include "world/objekte.h"
#include "world/spieler.h"

// The game's own reset, then the table's start-up contents.
inline void Spielzustand_zuruecksetzen() {
    Spiel_zuruecksetzen();
    Objekte_initialisieren();
}

// An object record as the level loader builds it, placed straight into a slot.
inline Objekt& Setze(int slot, int kind, float x, float z, int health = 10, float speed = 0) {
    Objekt& o = Objekte[slot];
    o = Objekt{};
    o.kind = kind;
    o.pos = {x, 0, z};
    o.health = health;
    o.speed = speed;
    o.size_x = kind == boss ? 6.0f : 1.0f;
    o.size_z = kind == boss ? 4.0f : 1.0f;
    return o;
}

inline void Tisch_leeren() {
    for (Objekt& o : Objekte) o.kind = kind_free;
}

inline int Schuesse_in_Liste() {
    int n = 0;
    for (Schuss_Knoten* k = shot_list; k != nullptr; k = k->next) ++n;
    return n;
}

inline const Laserschuss& Schuss(int position) {
    Schuss_Knoten* k = shot_list;
    for (int i = 0; i < position; ++i) k = k->next;
    return *k->schuss;
}

inline int Aktive_Partikel() {
    int n = 0;
    for (const Partikel& p : Partikelfeld) n += p.active != 0;
    return n;
}

// Every test starts from the start-of-run state, with the log going into a
// temporary file and its own scratch folder for level files.
class SpielTest : public ::testing::Test {
protected:
    void SetUp() override {
        Spielzustand_zuruecksetzen();
        log_file = std::tmpfile();
        ASSERT_NE(log_file, nullptr);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("sternhatz_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" +
                info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }

    void TearDown() override {
        if (!alter_ordner_.empty()) std::filesystem::current_path(alter_ordner_);
        std::fclose(log_file);
        log_file = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        Spielzustand_zuruecksetzen();
    }

    // Everything logged so far.
    std::string Log() {
        std::fflush(log_file);
        const long ende = std::ftell(log_file);
        std::string text(static_cast<size_t>(ende), '\0');
        std::rewind(log_file);
        const size_t n = std::fread(text.data(), 1, text.size(), log_file);
        text.resize(n);
        std::fseek(log_file, 0, SEEK_END);
        return text;
    }
    void Log_leeren() {
        std::fclose(log_file);
        log_file = std::tmpfile();
    }

    // Writes a file into the scratch folder and returns its path.
    std::string Datei(const std::string& name, const std::string& inhalt) {
        const auto pfad = dir_ / name;
        std::ofstream(pfad, std::ios::binary) << inhalt;
        return pfad.string();
    }

    // The game reads its level files from the working directory.
    void In_Ordner_wechseln() {
        alter_ordner_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }

    std::filesystem::path dir_;
    std::filesystem::path alter_ordner_;
};
