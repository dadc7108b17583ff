/*
 * Enters, leaves and queries the media a path is in, over stacks kept as flat arrays sorted by
 * precedence, then object identity. Every query reads the top stack; create builds the stacks in
 * the sample pool, and push_copy gives a shadow ray its own top.
 */
#include "base/path_media.h"

#include "base/i_medium.h"

#include <algorithm>
#include <functional>
#include <new>

namespace VORTA_NS {

namespace {

bool entry_less(const medium_stack_entry_t& a, int precedence, const void* object) noexcept
{
    // Ties on precedence are ordered by pointer through std::less, which gives a total order that
    // the built-in < does not promise for unrelated pointers.
    return a.precedence < precedence || (a.precedence == precedence && std::less<const void*>()(a.object, object));
}

} // namespace

void toggle_medium(path_medium_stack_t& stack, const void* object, i_medium_t* medium)
{
    const int precedence = medium->get_precedence();
    // The first entry not below (precedence, object): the match if present, otherwise the slot
    // that keeps the array sorted.
    const auto at = std::find_if(stack.begin(), stack.end(),
                                 [&](const medium_stack_entry_t& e) { return !entry_less(e, precedence, object); });
    if (at != stack.end() && at->precedence == precedence && at->object == object) {
        stack.erase(at);
        return;
    }
    // With (0, null) and (2, A), entering B at precedence 1 lands between them.
    stack.insert(at, medium_stack_entry_t{precedence, object, medium});
}

medium_entry_t current_medium(const path_medium_stack_t& stack) noexcept
{
    if (stack.empty())
        return {nullptr, 0};
    // The first entry of the highest precedence: entries are sorted, so walk back over the
    // last precedence's run.
    auto first = stack.end() - 1;
    // With (0, null), (3, A), (3, B), where A orders before B, this stops at (3, A).
    while (first != stack.begin() && (first - 1)->precedence == first->precedence)
        --first;
    return {first->medium, first->precedence};
}

i_medium_t* medium_below(const path_medium_stack_t& stack) noexcept
{
    if (stack.empty())
        return nullptr;
    const int highest = stack.back().precedence;
    auto last_below = std::find_if(stack.rbegin(), stack.rend(),
                                   [&](const medium_stack_entry_t& e) { return e.precedence < highest; });
    if (last_below == stack.rend())
        return current_medium(stack).medium;
    // The first entry of that precedence.
    const int p = last_below->precedence;
    const auto first = std::find_if(stack.begin(), stack.end(),
                                    [&](const medium_stack_entry_t& e) { return e.precedence == p; });
    return first->medium;
}

i_medium_t* medium_after_crossing(const path_medium_stack_t& stack, i_medium_t* crossed)
{
    const medium_entry_t current = current_medium(stack);
    if (!crossed)
        return current.medium;
    if (crossed == current.medium)
        return medium_below(stack);
    // A tie keeps the current medium: with current precedence 2, crossing into a precedence-2 or
    // precedence-1 medium leaves the path where it was.
    return crossed->get_precedence() > current.precedence ? crossed : current.medium;
}

path_media_t* path_media_t::create(sys::sample_pool& pool, i_medium_t* vacuum)
{
    auto* media = new (pool.allocate(sizeof(path_media_t), alignof(path_media_t))) path_media_t(pool);
    media->stacks.reserve(4);
    path_medium_stack_t base = media->make_stack();
    base.push_back({0, nullptr, vacuum});
    media->stacks.push_back(std::move(base));
    return media;
}

path_media_t* path_media_t::create(sys::sample_pool& pool, i_medium_t* vacuum, const medium_stack_t& camera)
{
    path_media_t* media = create(pool, vacuum);
    path_medium_stack_t top = media->make_stack();
    // std::map visits precedences in ascending order and objects in std::less order, so the copied
    // entries are already sorted as entry_less expects.
    for (const auto& [precedence, level] : camera)
        for (const auto& [object, medium] : level)
            // The camera's stack holds the same scene-owned media, seen read-only there.
            top.push_back({precedence, object, const_cast<i_medium_t*>(medium)});
    media->stacks.push_back(std::move(top));
    return media;
}

void path_media_t::push_copy()
{
    // Copied before push_back, which can reallocate the list and would leave a reference to top()
    // dangling.
    path_medium_stack_t copy = top();
    stacks.push_back(std::move(copy));
}

} // namespace VORTA_NS
