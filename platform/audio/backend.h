// What a sound backend supplies. A backend is one folder of its own
// (platform/audio/<name>/); the null backend (null/) is the one to
// copy. Every backend links buffer_rules.cpp: the formats and sizes a
// buffer may have are the same everywhere.
//
// The sound object and its buffers come from one of two families:
// - The shared mixer (platform/audio/soft/: sound.h, mixer.h).
//   sound_create is shared code; the backend supplies the output below,
//   which pulls the mix. SDL2, headless, the browser and null do this.
// - Its own: the backend derives classes from audio.h's Sound and Buffer,
//   defines every call declared there for them and sound_create, with the
//   same answers: one sound object at a time (kErrAllocated), kErrNoDriver
//   without an output, create_sound_buffer refusing exactly what
//   buffer_refusal names. The Windows backend does this over DirectSound.
// No call shows a message box or ends the process: the game does that.
#pragma once

namespace snd::backend {
// For the mixer: opens the default output and starts pulling from mixer()
// (at kMixRate, 16-bit stereo). False when there is no usable device, with
// nothing left open.
bool open();
// Stops pulling and closes the output; nothing is pulled after it returns.
void close();
// Held around every change of the mixer's voices made outside mixing: a
// backend that mixes on a thread of its own excludes its mixing here; one
// that mixes in the game's thread does nothing.
void lock();
void unlock();
}  // namespace snd::backend
