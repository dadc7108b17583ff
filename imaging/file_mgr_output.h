#pragma once

// A file written under a temporary name in the target's own folder and renamed over the
// target only when every byte has reached the disk; until then, and after any failure, an
// existing file of the target's name stays as it was. A read-only target is refused. The
// temporary file is locked while it is written, so that temporary files of the same target
// left by a writer that was killed can be told apart and are removed by the next write.

#include <cstddef>
#include <cstdio>
#include <string>

namespace gilext {

class output_file_t {
public:
    // Creates the temporary file; throws "file_mgr: failed to open file" when it cannot and
    // "file_mgr: file is read-only" for an existing target that nobody may write.
    explicit output_file_t(const std::string& target);
    // Without a successful commit the temporary file is closed and removed.
    ~output_file_t();

    output_file_t(const output_file_t&) = delete;
    output_file_t& operator=(const output_file_t&) = delete;

    // The open temporary file, for libraries that write through a FILE*.
    FILE* get() const { return file_; }
    // The temporary file's name, for libraries that open files by name.
    const std::string& temp_path() const { return temp_path_; }
    const std::string& target() const { return target_; }

    // Writes `size` bytes; throws "<who>: failed to write file" on a short write.
    void write(const void* data, std::size_t size, const char* who);

    // Closes the stream without replacing the target, for libraries that reopen the
    // temporary file by name; commit() then only renames. Throws on a failed close.
    void close_stream();

    // Flushes, syncs and closes the file (also one a library wrote by name), then renames it
    // over the target. Throws
    // "file_mgr: failed to write file" or "file_mgr: failed to replace file".
    void commit();

private:
    std::string target_;
    std::string temp_path_;
    FILE* file_ = nullptr;
    int lock_fd_ = -1; // holds the temporary file's lock until commit or removal
    bool committed_ = false;
};

} // namespace gilext
