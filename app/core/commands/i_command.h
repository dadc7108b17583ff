#pragma once

// The application's side of a command: a flags word that tells the main window's hooks
// what to do around it (lock the renderer, busy cursor, which views to refresh). A
// command of the scene-graph library does not answer this interface and has no flags.

#include "plexo/guid.h"
#include "plexo/unknown.h"

namespace app {

// {A1FEBB54-72A4-446D-BD41-BB13880E5814}. Constant-initialised, so it holds its value
// before any dynamic initialiser runs, however early the first command is made.
inline constexpr plexo::guid_t iid_command{
    {0xA1, 0xFE, 0xBB, 0x54, 0x72, 0xA4, 0x44, 0x6D, 0xBD, 0x41, 0xBB, 0x13, 0x88, 0x0E, 0x58, 0x14}};

struct i_command_t : plexo::i_unknown_t {
    virtual int get_flags() = 0;
};

} // namespace app
