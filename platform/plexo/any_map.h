#pragma once

#include "plexo/export.h"
#include "plexo/unknown.h"
#include "plexo/ustring.h"

#include <boost/any.hpp>

#include <map>
#include <stdexcept>
#include <string>

namespace plexo {

// The carrier of every parameter set.
using any_map = std::map<ustring, boost::any>;

// A required property-map key is missing.
class PLEXO_API key_not_found : public std::runtime_error {
public:
    explicit key_not_found(const ustring& key);
    ~key_not_found() override;
    const ustring& key() const noexcept { return m_key; }

private:
    ustring m_key;
};

// The counted parameter-map object the scene graph holds and passes. Its map never
// changes once made: an edit makes a new map object, so readers need no lock.
struct i_uany_map_t : i_unknown_t {
    virtual const any_map& get() const = 0;
};

// A new map object holding `values`; the caller's iptr holds the only reference.
PLEXO_API iptr<i_uany_map_t> make_uany_map(any_map values = {});

} // namespace plexo
