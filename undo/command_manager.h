#pragma once

// The command manager component ("basic_command_manager") and its factory.

#include "undo/export.h"
#include "undo/interfaces.h"

#include <boost/any.hpp>

#include <map>
#include <string>

namespace command {

// Creates a manager and asks it for `iid` into *out, in the manner of the framework's
// create functions. False, with no object left alive, when `outer` is set and `iid` is
// not plexo's iid_unknown (a manager is aggregated only through its own unknown), or
// when the manager does not answer `iid` (it answers iid_unknown and iid_command_manager).
UNDO_API bool create_command_manager(const plexo::iptr<plexo::i_unknown_t>& outer, const plexo::guid_t& iid, void* out);

// The component's description for a component factory: "class_name" (std::string
// "basic_command_manager") and "supported_interfaces" (std::set<plexo::guid_t>).
UNDO_API const std::map<std::string, boost::any>& command_manager_class_description();

} // namespace command
