#pragma once

// The media a path sample is inside. A medium stack maps precedence -> (object identity ->
// medium); a path keeps a list of such stacks, and every operation works on the last one,
// the top stack (a shadow ray pushes a copy so that what it crosses does not reach the
// path). Every stack holds precedence 0 with the scene's vacuum, so a current medium always
// exists. Stacks and the list live in the sample's memory pool and go with its reset.
//
// A stack is kept as a flat array sorted by (precedence, object identity): the few media a
// path is inside at once make lookups linear scans over contiguous entries.

#include "vorta_ns.h"

#include "sys/memory_pool.h"

#include <map>
#include <vector>

namespace VORTA_NS {

struct i_medium_t;

// A medium of the stack with its precedence.
struct medium_entry_t {
    i_medium_t* medium;
    int precedence;
};

// Media around the camera: precedence -> (enclosing object -> its interior medium).
// Precedence 0 holds the scene's vacuum under the null object. No references are held:
// the scene keeps the media alive.
using medium_stack_t = std::map<int, std::map<const void*, const i_medium_t*>>;

struct medium_stack_entry_t {
    int precedence;
    const void* object; // identity of the instance object; null for the vacuum
    i_medium_t* medium; // not owned: the scene keeps the media alive
};

using path_medium_stack_t = std::vector<medium_stack_entry_t, sys::pool_allocator<medium_stack_entry_t>>;

// Entering and leaving are the same operation, decided by presence: when the stack lists
// `object` under the medium's precedence it is removed (an emptied precedence goes away),
// otherwise it is added.
void toggle_medium(path_medium_stack_t& stack, const void* object, i_medium_t* medium);

// The medium of the first entry (identity order) of the highest precedence, with its
// precedence; {null, 0} only for an empty stack.
medium_entry_t current_medium(const path_medium_stack_t& stack) noexcept;

// The current medium of the next lower precedence than the highest; when the stack has no
// lower precedence, the current medium itself (a crossing then keeps the index).
i_medium_t* medium_below(const path_medium_stack_t& stack) noexcept;

// The medium a path is in after crossing a surface whose material has `crossed` behind it:
// the medium below when it leaves the current one, `crossed` when its precedence is above
// the current one's, else the current medium.
i_medium_t* medium_after_crossing(const path_medium_stack_t& stack, i_medium_t* crossed);

struct path_media_t {
    using stack_list = std::vector<path_medium_stack_t, sys::pool_allocator<path_medium_stack_t>>;

    explicit path_media_t(sys::sample_pool& pool) : pool(&pool), stacks(stack_list::allocator_type(&pool)) {}

    // The state a sample starts with: a stack holding only the vacuum, then a copy of the
    // camera's stack (the media around the camera) as the top.
    static path_media_t* create(sys::sample_pool& pool, i_medium_t* vacuum, const medium_stack_t& camera);
    // A single stack with the vacuum alone.
    static path_media_t* create(sys::sample_pool& pool, i_medium_t* vacuum);

    path_medium_stack_t& top() { return stacks.back(); }
    const path_medium_stack_t& top() const { return stacks.back(); }
    // A copy of the top stack becomes the top, until pop.
    void push_copy();
    void pop() { stacks.pop_back(); }
    path_medium_stack_t make_stack() const { return path_medium_stack_t(path_medium_stack_t::allocator_type(pool)); }

    sys::sample_pool* pool;
    stack_list stacks;
};

} // namespace VORTA_NS
