// A test hook of the Windows build: STERNHATZ_SCREENSHOTS=N:FILE[,N:FILE...]
// writes the back buffer of frame N (the Nth frame presented, counted from 1)
// as it stands before its Present, read back from Direct3D, to FILE as a
// 24-bit BMP, widened exactly as the headless runner's --screenshot does. The
// picture comparison of the Windows tests holds these against the runner's.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace gfx::win32::frame_dump {

// Called once per frame before Present; does nothing unless the hook names
// this frame. A picture that cannot be read or written is reported on
// standard error (the test then misses its file).
void after_drawing(IDirect3DDevice9* device, IDirect3DSurface9* back_buffer, uint32_t frame);

}  // namespace gfx::win32::frame_dump
