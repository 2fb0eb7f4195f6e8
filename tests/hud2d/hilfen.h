// Shared pieces of the 2D drawing tests: a software device with a back
// buffer of any size, pixel access, and the log capture. The test files take
// these names in with `using namespace hud_test;`.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/faults.h"
#include "platform/gfx/soft/device.h"
#include "tests/support/log_capture.h"

namespace hud_test {

// Every back buffer starts filled with this word, so a written 0 shows.
constexpr uint16_t kLeer = 0x1234;

// A device and its back buffer; the surface starts at kLeer everywhere.
class Flaeche {
public:
    Flaeche(uint32_t breite, uint32_t hoehe) : breite_(breite), hoehe_(hoehe) {
        EXPECT_EQ(gfx::device_create(breite, hoehe, &device_), gfx::kOk);
        EXPECT_EQ(device_->get_back_buffer(0, 0, 0, &surface_), gfx::kOk);
        fuellen(kLeer);
    }
    ~Flaeche() {
        if (surface_) surface_->release();
        if (device_) device_->release();
    }
    Flaeche(const Flaeche&) = delete;
    Flaeche& operator=(const Flaeche&) = delete;

    gfx::Device* device() const { return device_; }
    gfx::Surface* surface() const { return surface_; }
    int breite() const { return int(breite_); }
    int hoehe() const { return int(hoehe_); }

    void fuellen(uint16_t wort) {
        gfx::LockedRect lr{};
        ASSERT_EQ(surface_->lock_rect(&lr, nullptr, 0), gfx::kOk);
        for (uint32_t y = 0; y < hoehe_; ++y)
            for (uint32_t x = 0; x < breite_; ++x)
                static_cast<uint16_t*>(lr.bits)[x + y * (lr.pitch / 2)] = wort;
        surface_->unlock_rect();
    }

    // All pixels, row by row (breite * hoehe words).
    std::vector<uint16_t> pixel() const {
        std::vector<uint16_t> alle(size_t(breite_) * hoehe_);
        gfx::LockedRect lr{};
        EXPECT_EQ(surface_->lock_rect(&lr, nullptr, 0), gfx::kOk) << "surface left locked";
        if (lr.bits == nullptr) return alle;
        for (uint32_t y = 0; y < hoehe_; ++y)
            for (uint32_t x = 0; x < breite_; ++x)
                alle[x + y * breite_] =
                    static_cast<const uint16_t*>(lr.bits)[x + y * (lr.pitch / 2)];
        surface_->unlock_rect();
        return alle;
    }

    uint16_t at(int x, int y) const { return pixel()[size_t(x) + size_t(y) * breite_]; }

    // True when the surface can be locked, i.e. nobody left it locked.
    bool frei() const {
        gfx::LockedRect lr{};
        if (surface_->lock_rect(&lr, nullptr, 0) != gfx::kOk) return false;
        surface_->unlock_rect();
        return true;
    }

private:
    uint32_t breite_, hoehe_;
    gfx::Device* device_ = nullptr;
    gfx::Surface* surface_ = nullptr;
};

struct Punkt {
    int x, y;
    bool operator==(const Punkt&) const = default;
};

inline void PrintTo(const Punkt& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

// The pixels that are no longer kLeer, row by row.
inline std::vector<Punkt> geschrieben(const Flaeche& f) {
    std::vector<Punkt> liste;
    const std::vector<uint16_t> px = f.pixel();
    for (int y = 0; y < f.hoehe(); ++y)
        for (int x = 0; x < f.breite(); ++x)
            if (px[size_t(x) + size_t(y) * f.breite()] != kLeer) liste.push_back({x, y});
    return liste;
}

// Base fixture: whatever a test makes fail is healthy again afterwards.
class Mit_Faults : public ::testing::Test {
protected:
    void TearDown() override { gfx::faults() = gfx::Faults{}; }
};

}  // namespace hud_test
