#include "device/device.h"
#include "vorta_ns.h"

#include "render_api/ids.h"

// The build's only export: the loader resolves it by this plain name.
extern "C" __attribute__((visibility("default"))) void create_device(plexo::iptr<vorta::i_device_t>* out) noexcept
{
    auto device = VORTA_NS::device_t::create();
    *out = plexo::iptr<vorta::i_device_t>::query(device, vorta::iid_device);
}
