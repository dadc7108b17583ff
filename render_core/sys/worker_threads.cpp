#include "sys/worker_threads.h"

#include <tbb/global_control.h>

#include <dlfcn.h>

#include <new>

namespace VORTA_NS::sys {

bool finish_worker_threads() noexcept
{
    // The handle is one more holder of the scheduler; finalize drops the calling thread's own
    // hold (when it is outside any parallel work) and, when the handle is then the last
    // holder, joins the workers.
    tbb::task_scheduler_handle handle{tbb::attach{}};
    return tbb::finalize(handle, std::nothrow);
}

bool keep_module_loaded() noexcept
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void*>(&keep_module_loaded), &info) || !info.dli_fname)
        return false;
    // RTLD_NOLOAD finds the module already loaded; RTLD_NODELETE then outlives every dlclose.
    void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (!self)
        return false;
    dlclose(self);
    return true;
}

} // namespace VORTA_NS::sys
