/*
 * Picks a display adapter, device type, screen mode and depth format, then creates the full-screen
 * drawing device from that choice. D3D_Init stores the wanted minimum depth and stencil bits,
 * Erstelle_List fills a table of adapters, devices and modes that pass the checks, and Obj_Init
 * creates the device from the chosen entries. The steps hand on their results through file-level
 * variables and not through arguments, so they must run in that order. Each returns 1 on success
 * and 0 on failure, and D3D_Init stops at the first failure. Afterwards d3d_device and
 * text_surface hold the device and its back buffer.
 */
#include "d3d/d3d_init.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/frame_state.h"
#include "base/log.h"

using namespace gfx;

namespace {

constexpr uint32_t kMaxAdapters = 20;
constexpr uint32_t kMaxDevices = 5;
constexpr uint32_t kMaxModes = 150;
constexpr uint32_t kMaxDisplayModes = 100;
constexpr uint32_t kMaxFormats = 20;

// One screen mode together with what a device needs to run in it: the vertex processing flags and
// a depth format that was checked against the mode's colour format.
struct Mode_Info {
    uint32_t width;
    uint32_t height;
    Format format;
    uint32_t behaviour;
    Format depth_stencil_format;
};

// One device type on one adapter. chosen_mode is an index into modes and is meaningful only when
// mode_count is above 0; Erstelle_List keeps no device without modes.
struct Device_Info {
    DeviceType type;
    Caps caps;
    const char* name;
    uint32_t mode_count;
    Mode_Info modes[kMaxModes];
    uint32_t chosen_mode;
    uint32_t multisample_type;
};

struct Adapter_Info {
    AdapterIdentifier identifier;
    uint32_t ordinal;  // the adapter's own number, passed to device creation
    uint32_t device_count;
    Device_Info devices[kMaxDevices];
    uint32_t chosen_device;
};

// Find_Depth_Stencil_Format reads these two instead of taking parameters, so D3D_Init sets them
// before it calls Erstelle_List.
uint32_t min_depth_bits = 0;
uint32_t min_stencil_bits = 0;
Adapter_Info adapter_list[kMaxAdapters];
// While the list is being built this is also the index of the entry being filled. It goes up only
// once an adapter has a usable device, so a rejected adapter's entry is overwritten by the next
// one.
uint32_t adapter_count = 0;
uint32_t chosen_adapter = 0;
char device_text[256];
char mode_text[100];

// The verdict on one colour format for the device under test. It is worked out once per format and
// then copied into each mode that has this format.
struct FormatChoice {
    bool usable;
    uint32_t behaviour;
    Format depth_stencil_format;
};

}  // namespace

Graphics* d3d_object = nullptr;
Device* d3d_device = nullptr;
Surface* text_surface = nullptr;

// Display modes sort by format (descending, as signed values), then width,
// then height (ascending).
int Compare_Modes(const DisplayMode& a, const DisplayMode& b) {
    const auto fa = static_cast<int32_t>(a.format);
    const auto fb = static_cast<int32_t>(b.format);
    if (fa > fb) return -1;
    if (fa < fb) return 1;
    if (a.width < b.width) return -1;
    if (a.width > b.width) return 1;
    if (a.height < b.height) return -1;
    if (a.height > b.height) return 1;
    return 0;
}

// Any behaviour is fine for this game.
Result Confirm_Device(const Caps& /*caps*/, uint32_t /*behaviour*/, Format /*format*/) {
    // Since each call succeeds, the first behaviour that Erstelle_List tries for a format is the
    // one it keeps.
    return kOk;
}

// Returns 1 and sets *out to the first candidate that meets the minimum bits and that the adapter
// accepts; returns 0 and leaves *out alone if none does.
int Find_Depth_Stencil_Format(uint32_t adapter, DeviceType type, Format adapter_format,
                              Format* out) {
    struct Candidate {
        Format format;
        uint32_t max_depth;
        uint32_t max_stencil;
    };
    // The order is the preference. With minimums of 16 and 0, D16 is tried first and wins if
    // supported, even where 24 bits are available. With 16 and 8, D16 fails on stencil, D15S1 on
    // depth and D24X8 on stencil, so D24S8 is the first one put to the adapter.
    static const Candidate candidates[] = {
        {kFmtD16, 16, 0},   {kFmtD15S1, 15, 1},   {kFmtD24X8, 24, 0},
        {kFmtD24S8, 24, 8}, {kFmtD24X4S4, 24, 4}, {kFmtD32, 32, 0},
    };
    for (const Candidate& c : candidates) {
        if (min_depth_bits > c.max_depth || min_stencil_bits > c.max_stencil) continue;
        if (failed(graphics_check_device_format(d3d_object, adapter, type, adapter_format,
                                                kUsageDepthStencil, kResourceSurface, c.format)))
            continue;
        // A format can exist on the adapter and still not work with this colour format, hence the
        // second check. The colour format is passed twice because screen and back buffer use the
        // same one.
        if (failed(graphics_check_depth_stencil_match(d3d_object, adapter, type, adapter_format,
                                                      adapter_format, c.format)))
            continue;
        *out = c.format;
        return 1;
    }
    return 0;
}

// Rebuilds the whole table and chooses an adapter, a device and a mode for the wanted size.
// Returns 0 only if no adapter has a usable device; a missing size is no failure, as the first
// mode of the list then stands in.
int Erstelle_List(uint32_t width, uint32_t height) {
    static const DeviceType device_types[] = {kDevHal, kDevRef};
    static const char* const device_names[] = {"HAL", "REF"};
    bool hal_exists = false;
    bool hal_compatible = false;

    // Scratch tables, used again for each adapter. Their counts restart at 0 and choices is reset
    // per format, so entries left from the adapter before are not read.
    static DisplayMode display_modes[kMaxDisplayModes];
    static Format adapter_formats[kMaxFormats];
    static FormatChoice choices[kMaxFormats];

    adapter_count = 0;
    for (uint32_t adapter = 0; adapter < graphics_adapter_count(d3d_object); ++adapter) {
        // Only 20 adapters fit the table; the rest are ignored.
        if (adapter_count == kMaxAdapters) break;
        Adapter_Info& info = adapter_list[adapter_count];
        // The entry may still hold the identifier of a rejected adapter, so it is cleared before
        // the query.
        std::memset(&info.identifier, 0, sizeof info.identifier);
        graphics_adapter_identifier(d3d_object, adapter, 0, &info.identifier);
        info.identifier.description[sizeof info.identifier.description - 1] = '\0';
        info.ordinal = adapter;
        info.device_count = 0;
        info.chosen_device = 0;

        uint32_t display_mode_count = 0;
        uint32_t format_count = 0;
        const uint32_t mode_total = graphics_adapter_mode_count(d3d_object, adapter, kFmtR5G6B5);
        for (uint32_t index = 0; index < mode_total; ++index) {
            DisplayMode mode{};
            graphics_enum_adapter_modes(d3d_object, adapter, kFmtR5G6B5, index, &mode);
            if (mode.width < 640 || mode.height < 400) continue;
            // Modes that agree in width, height and format count as one, and only the first is
            // kept.
            bool known = false;
            for (uint32_t i = 0; i < display_mode_count && !known; ++i) {
                known = display_modes[i].width == mode.width &&
                        display_modes[i].height == mode.height &&
                        display_modes[i].format == mode.format;
            }
            if (known) continue;
            if (display_mode_count == kMaxDisplayModes) continue;  // the list is full
            display_modes[display_mode_count++] = {mode.width, mode.height, 0, mode.format};
            // Collects each colour format once, so that the matching loop further down adds a
            // display mode at most once per device.
            const bool format_known = std::find(adapter_formats, adapter_formats + format_count,
                                                mode.format) != adapter_formats + format_count;
            if (!format_known && format_count < kMaxFormats)
                adapter_formats[format_count++] = mode.format;
        }
        // std::sort needs a strict "comes before", which is a negative result here; equal modes
        // give 0 and so false. The order also settles the fallback: mode 0 is the smallest width
        // of the first format.
        std::sort(
            display_modes, display_modes + display_mode_count,
            [](const DisplayMode& a, const DisplayMode& b) { return Compare_Modes(a, b) < 0; });

        // HAL comes before REF, so devices[0] is a REF device only when HAL gave no usable mode on
        // this adapter. A type without modes leaves device_count as it is, and the next type fills
        // the same entry again.
        for (int t = 0; t < 2; ++t) {
            if (info.device_count == kMaxDevices) break;
            Device_Info& device = info.devices[info.device_count];
            device.type = device_types[t];
            device.caps = Caps{};
            graphics_device_caps(d3d_object, adapter, device.type, &device.caps);
            device.name = device_names[t];
            device.mode_count = 0;
            device.chosen_mode = 0;
            device.multisample_type = 0;

            for (uint32_t f = 0; f < format_count; ++f) {
                FormatChoice& choice = choices[f];
                choice = FormatChoice{false, 0, kFmtUnknown};
                const Format format = adapter_formats[f];
                if (failed(graphics_check_device_type(d3d_object, adapter, device.type, format,
                                                      format, 0)))
                    continue;
                // Noted as soon as one format passes the type check on some adapter, before
                // behaviour and depth are looked at. Together with hal_compatible it lets the log
                // tell a missing HAL from one that has no usable mode.
                if (device.type == kDevHal) hal_exists = true;

                auto attempt = [&](uint32_t behaviour) {
                    choice.behaviour = behaviour;
                    if (!failed(Confirm_Device(device.caps, behaviour, format)))
                        choice.usable = true;
                };
                // From most to least hardware work: pure device, hardware, mixed, software. The
                // usable tests keep a later attempt from replacing a behaviour already accepted.
                if (device.caps.dev_caps & kDevCapsHwTransformAndLight) {
                    if (device.caps.dev_caps & kDevCapsPureDevice)
                        attempt(kCreatePureDevice | kCreateHardwareVertexProcessing);
                    if (!choice.usable) attempt(kCreateHardwareVertexProcessing);
                    if (!choice.usable) attempt(kCreateMixedVertexProcessing);
                }
                if (!choice.usable) attempt(kCreateSoftwareVertexProcessing);

                if (choice.usable) {
                    Format depth = kFmtUnknown;
                    // Without a matching depth format the colour format is dropped again, so that
                    // each mode in the table has a valid one for Obj_Init.
                    if (Find_Depth_Stencil_Format(adapter, device.type, format, &depth))
                        choice.depth_stencil_format = depth;
                    else
                        choice.usable = false;
                }
            }

            for (uint32_t m = 0; m < display_mode_count; ++m) {
                for (uint32_t f = 0; f < format_count; ++f) {
                    if (display_modes[m].format != adapter_formats[f] || !choices[f].usable)
                        continue;
                    if (device.mode_count == kMaxModes) continue;  // only 150 modes fit
                    device.modes[device.mode_count++] = {
                        display_modes[m].width, display_modes[m].height, display_modes[m].format,
                        choices[f].behaviour, choices[f].depth_stencil_format};
                    if (device.type == kDevHal) hal_compatible = true;
                }
            }

            // Looks for the wanted size. If the modes are 640x480, 800x600 and 1024x768 and
            // 1024x768 is wanted, chosen_mode becomes 2; if 1280x720 is wanted, nothing matches
            // and it stays 0, which is 640x480. A match in one of the three 16-bit formats ends
            // the search, while one in another format could still be replaced by a later match.
            for (uint32_t m = 0; m < device.mode_count; ++m) {
                const Mode_Info& mode = device.modes[m];
                if (mode.width == width && mode.height == height) {
                    device.chosen_mode = m;
                    if (mode.format == kFmtR5G6B5 || mode.format == kFmtX1R5G5B5 ||
                        mode.format == kFmtA1R5G5B5)
                        break;
                }
            }

            if (device.mode_count > 0) {
                ++info.device_count;
                log_printf("   -> Device: %s\n", device.name);
            }
        }

        if (info.device_count > 0) {
            ++adapter_count;
            log_printf("   -> Adapter akzeptiert: %s \n", info.identifier.description);
        }
    }

    if (adapter_count == 0) {
        log_printf("D3D_Init Fehler: Kein geeignetes Device \n");
        return 0;
    }
    // The first accepted adapter wins, with its first device. Falling back to REF only writes a
    // log line; the start goes on with it.
    for (uint32_t a = 0; a < adapter_count; ++a) {
        if (adapter_list[a].device_count == 0) continue;
        adapter_list[a].chosen_device = 0;
        chosen_adapter = a;
        if (adapter_list[a].devices[0].type == kDevRef) {
            if (!hal_exists)
                log_printf("D3D_Init Fehler: Kein HAL \n");
            else if (!hal_compatible)
                log_printf("D3D_Init Fehler: Unkompatibel \n");
        }
        break;
    }
    return 1;
}

// Creates the device from the chosen entries. It checks no index itself, so it relies on
// Erstelle_List having returned 1 before.
int Obj_Init() {
    const Adapter_Info& adapter = adapter_list[chosen_adapter];
    const Device_Info& device = adapter.devices[adapter.chosen_device];
    const Mode_Info& mode = device.modes[device.chosen_mode];

    PresentParams params{};
    params.back_buffer_width = mode.width;
    params.back_buffer_height = mode.height;
    params.back_buffer_format = mode.format;
    params.back_buffer_count = 1;
    params.multisample_type = device.multisample_type;
    params.multisample_quality = 0;
    params.swap_effect = kSwapEffectFlip;
    params.device_window = game_window;
    params.windowed = 0;
    params.enable_auto_depth_stencil = 1;
    params.auto_depth_stencil_format = mode.depth_stencil_format;
    // text_surface, fetched below, is this same back buffer, so it is requested as lockable.
    params.flags = kPresentFlagLockableBackBuffer;
    params.refresh_rate = 0;
    params.presentation_interval = 0;

    // The adapter's own number, not its place in the list: the two differ
    // once an adapter before it was rejected.
    if (failed(graphics_create_device(d3d_object, adapter.ordinal, device.type, game_window,
                                      mode.behaviour, &params, &d3d_device))) {
        d3d_device = nullptr;
        log_printf("D3D_Init Fehler: CreateDevice() failed \n");
        return 0;
    }

    const char* type_name = device.type == kDevRef ? "REF" : device.type == kDevHal ? "HAL" : "SW";
    const bool hal = device.type == kDevHal;
    const char* processing = "";
    // A pure device carries the hardware flag as well, so this test has to come before the plain
    // hardware one.
    if ((mode.behaviour & kCreatePureDevice) && (mode.behaviour & kCreateHardwareVertexProcessing))
        processing = hal ? " (TnL Hardware exklusiv)" : " (TnL HW exklusiv simuliert)";
    else if (mode.behaviour & kCreateHardwareVertexProcessing)
        processing = hal ? " (TnL Hardware)" : " (TnL HW simuliert)";
    else if (mode.behaviour & kCreateMixedVertexProcessing)
        processing = hal ? " (TnL HW/SW Mix)" : " (TnL HW/SW Mix simuliert)";
    else if (mode.behaviour & kCreateSoftwareVertexProcessing)
        processing = " (TnL in Software)";
    // The 3 in the sum below is the colon, the space and the closing zero. For "HAL" with " (TnL
    // Hardware)" that leaves 256 - 3 - 15 - 3 = 235 characters for the description. Other device
    // types are shown without an adapter name.
    if (hal) {
        // A very long adapter description is cut to what the text can hold.
        const int room = static_cast<int>(sizeof device_text - std::strlen(type_name) -
                                          std::strlen(processing) - 3);
        std::snprintf(device_text, sizeof device_text, "%s%s: %.*s", type_name, processing, room,
                      adapter.identifier.description);
    } else
        std::snprintf(device_text, sizeof device_text, "%s%s", type_name, processing);

    log_printf("   -- Enumeration beendet -- \n");
    log_printf("   Device [%s] aktiviert! \n", device_text);

    const char* depth_text = "";
    switch (mode.depth_stencil_format) {
        case kFmtD16: depth_text = "16/0 Bit Depth/Stencil Buffer"; break;
        case kFmtD15S1: depth_text = "15/1 Bit Depth/Stencil Buffer"; break;
        case kFmtD24X8: depth_text = "24/0 Bit Depth/Stencil Buffer"; break;
        case kFmtD24S8: depth_text = "24/8 Bit Depth/Stencil Buffer"; break;
        case kFmtD24X4S4: depth_text = "24/4 Bit Depth/Stencil Buffer"; break;
        case kFmtD32: depth_text = "32/0 Bit Depth/Stencil Buffer"; break;
        default: break;
    }
    // "16 Bit" can be fixed text because Erstelle_List asks the adapter for R5G6B5 modes only.
    std::snprintf(mode_text, sizeof mode_text, "Mode: %dx%d 16 Bit %s",
                  static_cast<int>(mode.width), static_cast<int>(mode.height), depth_text);
    log_printf("   %s \n", mode_text);

    d3d_device->get_back_buffer(0, 0, 0, &text_surface);
    Device_Grundzustand(d3d_device);
    return 1;
}

// Works on the device it is given and not on the global one, so code that creates its own device,
// as bench/render.cpp does, can set the same states. Full white ambient light goes with lighting
// switched on, counter-clockwise triangles are culled and the depth test is on.
void Device_Grundzustand(gfx::Device* device) {
    device->set_render_state(kRsAmbient, 0xFFFFFFFFu);
    device->set_render_state(kRsLighting, 1);
    device->set_render_state(kRsCullMode, kCullCcw);
    device->set_render_state(kRsZEnable, kZTrue);
}

// width and height are a wish, since the mode falls back to the first of the list, whereas the
// depth and stencil minimums are strict: if no format meets them, the call fails.
int D3D_Init(uint32_t width, uint32_t height, uint32_t min_depth, uint32_t min_stencil) {
    log_printf("D3D_Init: Starte Initialisierung \n");
    min_depth_bits = min_depth;
    min_stencil_bits = min_stencil;

    d3d_object = graphics_create(kSdkVersion);
    if (d3d_object == nullptr) {
        log_printf("D3D_Init Fehler: Direct3DCreate9() failed\n");
        return 0;
    }
    if (!Erstelle_List(width, height)) {
        log_printf("D3D_Init Fehler: Erstelle_List() failed\n");
        return 0;
    }
    if (!Obj_Init()) {
        log_printf("D3D_Init Fehler: Obj_Init failed\n");
        return 0;
    }
    log_printf("D3D_Init: successful \n");
    return 1;
}
