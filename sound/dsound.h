// The three sound effects, each in its own static buffer: slot 0 laser,
// slot 1 explosion, slot 2 rocket.
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/window/window.h"

// The sound slots; slot n plays "sound<n>.wav".
constexpr int kGeraeuschLaser = 0;
constexpr int kGeraeuschExplosion = 1;
constexpr int kGeraeuschRakete = 2;
constexpr int kGeraeuschAnzahl = 3;

// The sound object on the default device, or null.
extern snd::Sound* ds_object;
// Slot n holds the sound of "sound<n>.wav", or null.
extern snd::Buffer* sound_slots[kGeraeuschAnzahl];
// How often a sound was started (DSound_abspielen) in a filled slot since
// start-up, per slot.
extern int32_t sound_starts[kGeraeuschAnzahl];

// 1 when the sound object exists and all three slots are filled.
int DSound_Init(plat::Window* window);
void DSound_Release();
// Creates slot's buffer from one WAV file. 1 or 0.
int DSound_Puffer_erzeugen(const char* file_name, int slot);
// Sets pan and volume (hundredths of a decibel) and plays the slot once from
// its current position. Does nothing for an empty slot.
void DSound_abspielen(int slot, int32_t pan, int32_t volume);
// Stops the slot and rewinds it. Does nothing for an empty slot.
void DSound_stoppen(int slot);
// Stops and rewinds the slot, then plays it once, centred, at the volume:
// every effect of the game starts so, and a repeat cuts the one before.
void DSound_neu_abspielen(int slot, int32_t volume);

// Back to the state before start-up: everything released, counters at 0.
// Used by tests.
void DSound_reset();
