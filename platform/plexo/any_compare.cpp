#include "plexo/any_compare.h"

#include "plexo/builtin_values.h"
#include "plexo/value_type.h"

#include <boost/core/demangle.hpp>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

namespace plexo {
namespace {

// Where a value's type stands among all types: group 0 the empty value, 1 the
// framework's own types by code, 2 registered types by tag, 3 other types by name.
struct type_rank_t {
    int group = 0;
    int code = 0;
    std::string name;
    const detail::builtin_value_t* builtin = nullptr;
    std::shared_ptr<const value_type_t> registered;
};

type_rank_t rank_of(const boost::any& v)
{
    type_rank_t r;
    if (v.empty())
        return r;
    if ((r.builtin = detail::find_builtin(v.type()))) {
        r.group = 1;
        r.code = r.builtin->code;
    } else if ((r.registered = detail::find_value_type(v.type()))) {
        r.group = 2;
        r.name = r.registered->tag;
    } else {
        r.group = 3;
        r.name = v.type().name();
    }
    return r;
}

} // namespace

bool any_compare(const boost::any& a, const boost::any& b)
{
    // The common case, two values of one built-in type, needs no registry look-up.
    if (!a.empty() && !b.empty() && a.type() == b.type())
        if (const auto* builtin = detail::find_builtin(a.type()))
            return builtin->less(a, b);

    const type_rank_t ra = rank_of(a), rb = rank_of(b);
    if (std::tie(ra.group, ra.code, ra.name) != std::tie(rb.group, rb.code, rb.name))
        return std::tie(ra.group, ra.code, ra.name) < std::tie(rb.group, rb.code, rb.name);
    switch (ra.group) {
    case 0:
        return false;
    case 1:
        return ra.builtin->less(a, b);
    case 2:
        return ra.registered->less(a, b);
    default:
        throw std::runtime_error("any_compare: values of type " + boost::core::demangle(a.type().name()) +
                                 " cannot be ordered: the type is not registered with plexo::register_value_type");
    }
}

bool any_map_less(const any_map& a, const any_map& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        if (x.first != y.first)
            return x.first < y.first;
        return any_compare(x.second, y.second);
    });
}

} // namespace plexo
