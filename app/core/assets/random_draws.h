#pragma once

// The process-wide pseudo-random sequence of the placement tools: integers from 0 to
// random_draw_max inclusive, restarted identically by the same seed. The C library's rand
// reaches 2^31 − 1 here, and the placement's divisor needs exactly this range.

namespace app {

inline constexpr int random_draw_max = 32767;

// The next value of the sequence, 0 … random_draw_max.
int random_draw() noexcept;

// Restarts the sequence: the same seed gives the same values again. Before the first seed
// the sequence runs as if seeded with 1.
void seed_random_draws(unsigned seed) noexcept;

} // namespace app
