/*
 * Keeps registered value types in one process-wide registry indexed both by C++ type and by tag,
 * so a type and its tag each lead to the same entry. A shared mutex lets lookups run together
 * while add, remove and clear hold it alone. Entries are shared_ptrs, so a lookup's result stays
 * valid after a later removal. value_type_registration_t ties one registration to an object's
 * lifetime.
 */
#include "plexo/value_type.h"

#include "plexo/builtin_values.h"

#include <boost/core/demangle.hpp>

#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>

namespace plexo {
namespace {

class registry_t {
public:
    void add(value_type_t type)
    {
        const std::string name = boost::core::demangle(type.type.name());
        // Every check that needs no registry state runs before the lock is taken.
        if (type.type == typeid(void))
            throw std::runtime_error("value type \"" + type.tag + "\" names no type");
        if (type.tag.empty() || type.tag.size() > 255)
            throw std::runtime_error("value type " + name + ": the tag must have 1 to 255 bytes");
        if (!type.write || !type.read || !type.less)
            throw std::runtime_error("value type " + name + ": write, read and less are all required");
        // Built-in types are written with their own codes, so a registration for one is refused.
        if (detail::find_builtin(type.type))
            throw std::runtime_error("value type " + name + " is written by the framework itself");

        auto entry = std::make_shared<const value_type_t>(std::move(type));
        std::unique_lock lock(m_mutex);
        // Registering the same tag again for the same type passes both checks and replaces the
        // entry's functions; a tag or a type already paired with a different partner throws.
        if (auto it = m_by_tag.find(entry->tag); it != m_by_tag.end() && it->second->type != entry->type)
            throw std::runtime_error("value type tag \"" + entry->tag + "\" is already taken by " +
                                     boost::core::demangle(it->second->type.name()));
        if (auto it = m_by_type.find(entry->type); it != m_by_type.end() && it->second->tag != entry->tag)
            throw std::runtime_error("value type " + name + " is already registered as \"" + it->second->tag + "\"");
        // Both indexes change under the one lock, so no lookup finds an entry in one index that
        // the other lacks.
        m_by_type[entry->type] = entry;
        m_by_tag[entry->tag] = entry;
    }

    bool remove(std::type_index type)
    {
        std::unique_lock lock(m_mutex);
        const auto it = m_by_type.find(type);
        if (it == m_by_type.end())
            return false;
        // The tag is read from the entry before its iterator is erased.
        m_by_tag.erase(it->second->tag);
        m_by_type.erase(it);
        return true;
    }

    void clear()
    {
        std::unique_lock lock(m_mutex);
        m_by_type.clear();
        m_by_tag.clear();
    }

    template <class Key>
    std::shared_ptr<const value_type_t> find(const Key& key) const
    {
        std::shared_lock lock(m_mutex);
        // by is overloaded on the key type, so a type_index searches m_by_type and a string
        // searches m_by_tag.
        const auto& index = by(key);
        const auto it = index.find(key);
        return it == index.end() ? nullptr : it->second;
    }

private:
    using entry_t = std::shared_ptr<const value_type_t>;
    const std::unordered_map<std::type_index, entry_t>& by(std::type_index) const { return m_by_type; }
    const std::unordered_map<std::string, entry_t>& by(const std::string&) const { return m_by_tag; }

    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::type_index, entry_t> m_by_type;
    std::unordered_map<std::string, entry_t> m_by_tag;
};

registry_t& registry()
{
    // Allocated and never freed, so registrations whose destructors run during static destruction
    // still find the registry.
    static registry_t* r = new registry_t; // never destroyed: registrations end in static destructors
    return *r;
}

} // namespace

void register_value_type(value_type_t type) { registry().add(std::move(type)); }

bool unregister_value_type(std::type_index type) { return registry().remove(type); }

// The type is copied first because `type` is moved into the registry next.
value_type_registration_t::value_type_registration_t(value_type_t type) : m_type(type.type)
{
    register_value_type(std::move(type));
}

// Removal is by type; when the entry is already gone, as after clear_value_types, remove returns
// false and nothing happens.
value_type_registration_t::~value_type_registration_t() { unregister_value_type(m_type); }

namespace detail {

std::shared_ptr<const value_type_t> find_value_type(std::type_index type) { return registry().find(type); }

std::shared_ptr<const value_type_t> find_value_type(const std::string& tag) { return registry().find(tag); }

void clear_value_types() { registry().clear(); }

} // namespace detail

} // namespace plexo
