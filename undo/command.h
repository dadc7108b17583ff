#pragma once

// The base class of commands: one reference count; the object answers iid_command only
// (not plexo's iid_unknown: the manager and its hooks know commands by that id alone).

#include "undo/export.h"
#include "undo/interfaces.h"

namespace command {

class UNDO_API command_t : public i_command_t {
public:
    command_t() = default;
    command_t(const command_t&) = delete;
    command_t& operator=(const command_t&) = delete;
    ~command_t() override;

    bool query_interface(const plexo::guid_t& iid, void** out) override;
    long add_ref() override;
    long release() override;

private:
    plexo::ref_count_t m_count;
};

} // namespace command
