// Reading the game's RIFF WAVE files: the 18-byte format and the sample data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/audio/audio.h"

// Largest sample block the reader hands out: the largest sound buffer the
// game plays. A data chunk may claim up to this much however short the file
// is (the missing tail reads as silence); a larger claim is refused.
constexpr uint32_t kWaveMaxDataBytes = snd::kMaxBufferBytes;
// How many chunks one search walks before it gives up.
constexpr uint32_t kWaveMaxChunks = 4096;

// Reads file_name's format and samples. On success (1) *samples is a block of
// *size bytes from std::malloc that the caller frees with std::free; on
// failure (0) the message boxes have been shown and nothing is handed out.
int DSound_Wave_laden(const char* file_name, snd::WaveFormat* format, uint32_t* size,
                      uint8_t** samples);

// The first 18 bytes of the "fmt " chunk of the file's RIFF WAVE form (bytes
// past the end of the file read as 0). 1 or 0.
int DSound_Wave_Format(std::FILE* file, snd::WaveFormat* format);

// The "data" chunk of the file's RIFF WAVE form: its declared size and a
// block of that size, zero where the file ends early. 1 or 0.
int DSound_Wave_Daten(std::FILE* file, uint32_t* size, uint8_t** samples);

// Why the last of the three calls failed, in words for the player ("the file
// is empty", "its WAVE form has no "fmt " chunk", ...); empty after success.
const std::string& DSound_Wave_Grund();
