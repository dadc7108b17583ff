#pragma once

#include "plexo/export.h"

namespace plexo {

// The framework's set-up for one program run, held from start-up to exit. Constructing
// the first one builds the framework's process-wide tables (interned strings, value
// types) on the constructing thread; destroying the last one drops every value type
// registered from outside, whose functions live in libraries that may be unloaded
// after it. Instances may nest.
class PLEXO_API clsid_initializer_t {
public:
    clsid_initializer_t();
    ~clsid_initializer_t();
    clsid_initializer_t(const clsid_initializer_t&) = delete;
    clsid_initializer_t& operator=(const clsid_initializer_t&) = delete;

    // How many initializers are alive.
    static int active();
};

} // namespace plexo
