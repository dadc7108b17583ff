#include "plexo/clsid_initializer.h"

#include "plexo/any_compare.h"
#include "plexo/ustring.h"
#include "plexo/value_type.h"

#include <mutex>

namespace plexo {
namespace {

std::mutex& init_mutex()
{
    static std::mutex m;
    return m;
}

int g_active = 0; // guarded by init_mutex()

} // namespace

clsid_initializer_t::clsid_initializer_t()
{
    std::lock_guard lock(init_mutex());
    if (g_active++ == 0) {
        // Touch each lazily built table once, so none is first built on a worker thread.
        (void)ustring();
        (void)any_compare(boost::any(0), boost::any(1));
        (void)detail::find_value_type(std::string());
    }
}

clsid_initializer_t::~clsid_initializer_t()
{
    std::lock_guard lock(init_mutex());
    if (--g_active == 0)
        detail::clear_value_types();
}

int clsid_initializer_t::active()
{
    std::lock_guard lock(init_mutex());
    return g_active;
}

} // namespace plexo
