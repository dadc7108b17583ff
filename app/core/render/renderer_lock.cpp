#include "app/core/render/renderer_lock.h"

#include "app/core/log/flog_stream.h"

#include <exception>
#include <utility>

namespace app {

renderer_lock_t::renderer_lock_t(vorta::i_renderer_t* renderer) : renderer(renderer)
{
    if (renderer)
        renderer->lock();
}

renderer_lock_t::~renderer_lock_t()
{
    if (!renderer)
        return;
    // Left by an exception: the renderer goes on as it was before the lock. A failure here
    // cannot replace the exception already on its way.
    try {
        renderer->unlock({}, false);
    } catch (const std::exception& e) {
        flog << std::string("renderer unlock failed: ") + e.what() << std::endl;
    } catch (...) {
        flog << "renderer unlock failed" << std::endl;
    }
}

void renderer_lock_t::unlock_with(const std::function<void()>& unlock)
{
    if (std::exchange(renderer, nullptr))
        unlock();
}

void renderer_lock_t::unlock(bool resume)
{
    if (auto* const held = std::exchange(renderer, nullptr))
        held->unlock({}, resume);
}

void renderer_lock_t::keep() { renderer = nullptr; }

} // namespace app
