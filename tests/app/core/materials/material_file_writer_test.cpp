// Material files are complete or absent: a failed write leaves the folder as it was.

#include "app/core/materials/material_file_writer.h"

#include "app/core/core_test_support.h"

#include "scenix/params.h"
#include "scenix/values.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = boost::filesystem;
namespace params = scenix::params;
using plexo::any_map;

// Builds a minimal material whose thumbnail blob size the caller chooses, so a test can make a map
// too large for a file size limit.
any_map material_with_thumbnail(std::size_t thumbnail_bytes)
{
    return {{params::_name_, std::string("Gold")},
            {params::_type_, plexo::ustring("_principled_")},
            {params::_thumbnail_, scenix::blob_t(thumbnail_bytes, 0x5A)}};
}

std::string bytes_of(const any_map& material)
{
    // Produces the bytes write_material writes to memory. A file written by write_material_file
    // must match them exactly.
    std::ostringstream out(std::ios::binary);
    app::write_material(out, material);
    return out.str();
}

std::vector<fs::path> files_in(const fs::path& folder)
{
    // Sorting makes the comparison against an expected list independent of directory order.
    std::vector<fs::path> files{fs::directory_iterator(folder), fs::directory_iterator()};
    std::sort(files.begin(), files.end());
    return files;
}

// Runs `body` in a forked child whose files may not grow beyond `limit` bytes; SIGXFSZ is
// ignored there, so a write past the limit fails with EFBIG instead of ending the child.
// The child's exit status (-1 when it did not exit).
int exit_status_under_size_limit(rlim_t limit, const std::function<int()>& body)
{
    // The size limit is set only in the child, so the test process itself keeps writing normally.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MaterialFileWriter, WritesTheHeaderAndMapInPlaceOfAnyFormerFile)
{
    core_test::temp_folder_t t;
    const fs::path file = t / "Gold.lxm";
    // The former file is longer than the new one, so the check below shows it is replaced as a
    // whole and not just overwritten at its start.
    core_test::write_text(file, std::string(5000, 'o'));
    const any_map material = material_with_thumbnail(100);

    app::write_material_file(file, material);

    const std::string written = core_test::read_text(file);
    // The file begins with an eight-byte header whose first three bytes are "lxm".
    EXPECT_EQ(written.substr(0, 8), std::string("lxm\0\1\0\0\0", 8));
    EXPECT_EQ(written, bytes_of(material));
    // No temporary or backup file may remain beside the result.
    EXPECT_EQ(files_in(t.path()), std::vector<fs::path>{file});
}

TEST(MaterialFileWriter, AWriteThatRunsOutOfRoomThrowsAndLeavesTheFolderAsItWas)
{
    core_test::temp_folder_t t;
    const fs::path existing = t / "Gold.lxm";
    const std::string former = bytes_of(material_with_thumbnail(10));
    core_test::write_text(existing, former);
    // A thumbnail of 1 MiB cannot fit under the 64 KiB limit, so each write fails part way
    // through.
    const any_map big = material_with_thumbnail(1 << 20);

    // Both cases must fail without touching the folder: replacing the existing file and creating a
    // new one beside it.
    for (const fs::path& target : {existing, t / "Gold-1.lxm"}) {
        const int status = exit_status_under_size_limit(64 * 1024, [&] {
            try {
                app::write_material_file(target, big);
                return 1;
            } catch (const std::runtime_error&) {
                return 0;
            }
        });
        EXPECT_EQ(status, 0) << target << ": 1 means no exception";
        EXPECT_EQ(files_in(t.path()), std::vector<fs::path>{existing}) << target;
        EXPECT_EQ(core_test::read_text(existing), former) << target;
    }
}

TEST(MaterialFileWriter, AMapItCannotEncodeOrAMissingFolderThrowsWithoutMakingAFile)
{
    struct opaque_t {};
    core_test::temp_folder_t t;
    any_map unwritable = material_with_thumbnail(10);
    // The writer has no encoding for this value type, so writing fails before any file appears.
    unwritable[plexo::ustring("opaque")] = opaque_t{};

    EXPECT_THROW(app::write_material_file(t / "Gold.lxm", unwritable), std::runtime_error);
    EXPECT_THROW(app::write_material_file(t / "missing" / "Gold.lxm", material_with_thumbnail(10)), std::runtime_error);
    // Neither failure may leave any file in the folder, temporary or otherwise.
    EXPECT_TRUE(fs::is_empty(t.path()));
}

} // namespace
