#pragma once

// What reading a model may cost the importer, by the bytes of its files (the model file and
// the side files it names): a damaged small file ends soon and small, a large real model
// still gets what reading it takes. The program sets the budget of the model file when it
// starts the importer; the importer raises its own limits as side files open, never past
// the ceilings the program set.

#include <cstdint>

namespace model_io {

struct import_budget_t {
    std::uint64_t address_space_bytes = 0;
    std::uint32_t cpu_seconds = 0;
};

// The budget for `input_bytes` of model files; the floors cover the importer itself and a
// small model, the rate per byte what the readers take for a large one (measured).
import_budget_t import_budget(std::uint64_t input_bytes);

// The time the importer may spend neither on a processor nor waiting for one (blocked in a
// read, sleeping): a reader stuck there never reaches its processor-time limit. Time spent
// waiting for a processor on a loaded machine does not count.
std::uint32_t blocked_seconds_for(std::uint32_t cpu_seconds);

} // namespace model_io
