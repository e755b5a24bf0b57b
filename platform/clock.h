// The millisecond tick count that paces frames; wraps at 2^32 like the platform's own.
#pragma once

#include <cstdint>

namespace platform {

using TickSource = std::uint32_t (*)();

// Milliseconds from an arbitrary start, taken modulo 2^32.
std::uint32_t tickCount();

// Swaps in a simulated clock (the recorder, tests); null restores the real one.
void setTickSource(TickSource source);

} // namespace platform
