/*
 * Defines the three interface ids declared in interfaces.h, each parsed once from its fixed text
 * during static initialization.
 */
#include "undo/interfaces.h"

namespace command {

const plexo::guid_t iid_command = plexo::parse_guid("{C7A40310-B73D-44C1-A89C-93EFAE1BA7FF}");
const plexo::guid_t iid_multi_command = plexo::parse_guid("{8C3D7925-D14A-4966-97D9-4511A358533E}");
const plexo::guid_t iid_command_manager = plexo::parse_guid("{E0493AD0-0451-4223-B012-65F8D113BA5F}");

} // namespace command
