#pragma once

#include <stdexcept>

namespace core {

// A file that is not of the kind it was opened as; the main window reports it apart
// from other read errors.
class unrecognized_format : public std::runtime_error {
public:
    unrecognized_format() : std::runtime_error("Unrecognized format") {}
};

} // namespace core
