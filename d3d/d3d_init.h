// Choosing an adapter, device type and display mode, and creating the one
// full-screen device the game draws with.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

extern gfx::Graphics* d3d_object;
extern gfx::Device* d3d_device;
extern gfx::Surface* text_surface;  // the lockable back buffer

int D3D_Init(uint32_t width, uint32_t height, uint32_t min_depth, uint32_t min_stencil);

// The steps of D3D_Init, open for tests.
int Erstelle_List(uint32_t width, uint32_t height);
int Obj_Init();
// The render states a new device starts with: white ambient light, lighting
// on, counter-clockwise faces culled, depth test on.
void Device_Grundzustand(gfx::Device* device);
int Compare_Modes(const gfx::DisplayMode& a, const gfx::DisplayMode& b);
gfx::Result Confirm_Device(const gfx::Caps& caps, uint32_t behaviour, gfx::Format format);
int Find_Depth_Stencil_Format(uint32_t adapter, gfx::DeviceType type, gfx::Format adapter_format,
                              gfx::Format* out);
