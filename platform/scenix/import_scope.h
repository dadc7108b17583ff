#pragma once

// One import while it runs, as the start and stop of the import machinery sees it
// (scenix/object_factory.h). Internal to the library.

namespace scenix::detail {

class import_scope_t {
public:
    import_scope_t();
    ~import_scope_t();
    import_scope_t(const import_scope_t&) = delete;
    import_scope_t& operator=(const import_scope_t&) = delete;

    // True once the machinery is being stopped: the import should end now.
    bool stopped() const;
};

} // namespace scenix::detail
