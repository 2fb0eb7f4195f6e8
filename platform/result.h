// Result codes shared by every area of the platform layer. Each call answers
// with one in the manner of the classic Windows interfaces: zero or above is
// success, below zero a failure, and the codes keep their usual values so
// that logs and tests read naturally. The codes only one area knows stay in
// that area's header (gfx.h, audio.h, input.h), which pulls these in.
#pragma once

#include <cstdint>

namespace plat::result {

using Result = int32_t;
constexpr Result kOk = 0;                                  // S_OK
constexpr Result kErrFail = int32_t(0x80004005u);          // E_FAIL
constexpr Result kErrOutOfMemory = int32_t(0x8007000Eu);   // E_OUTOFMEMORY
constexpr Result kErrInvalidParam = int32_t(0x80070057u);  // E_INVALIDARG
constexpr bool failed(Result r) { return r < 0; }

}  // namespace plat::result
