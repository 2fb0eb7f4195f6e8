// What the replay file code and the shim share: the named fields of the three
// device states. Layer-internal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/replay/replay.h"

namespace plat::replay::detail {

// The state a read of the source fills: 256, 16 or 80 bytes.
uint32_t state_size(Source source);
int field_count(Source source);
int64_t field_get(Source source, const uint8_t* state, int field);
void field_set(Source source, uint8_t* state, int field, int64_t value);
// -1 for an unknown name.
int field_lookup(Source source, std::string_view name);

// Size and checksum of what is left of an open file, reading at most size
// bytes; the file is present.
void measure(std::FILE* in, int64_t size, DataFile* file);

// A name a file word can hold: no path, no comma, no blank, not too long.
bool plain_name(std::string_view name);

// Appends one event as a frame line writes it.
void append_event(std::string* out, const Replay& replay, const Event& event);

}  // namespace plat::replay::detail
