/*
 * Tests the loader that picks a render-core build by processor level, loads it and hands out a
 * shared device. The probes set through vorta::detail::set_loader_probes stand in for the detected
 * level and the executable's folder, so each case chooses the build and the fallback folder. Each
 * case captures stdout to check what the loader prints. It checks which shared object a device
 * came from with dladdr, and whether a build is still loaded with dlopen and RTLD_NOLOAD. The case
 * that loads a module without an entry point runs last because that module stays loaded.
 */
#include "render_api/ids.h"
#include "render_api/loader.h"

#include "os/cpu_level.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The folder holding both builds, set at build time.
const std::string bin_dir = LUMIVEX_BIN_DIR;

// The file of the build that made `device`: where its code lives.
std::string build_of(const plexo::iptr<vorta::i_device_t>& device)
{
    // The first word of a polymorphic object points into its vtable, and the vtable lives in the
    // shared object that defined the class. dladdr on it therefore names the build that made the
    // device.
    void* vtable = *reinterpret_cast<void**>(device.get());
    Dl_info info{};
    if (!dladdr(vtable, &info) || !info.dli_fname)
        return {};
    return fs::path(info.dli_fname).filename().string();
}

bool build_is_loaded(const std::string& file)
{
    const std::string path = bin_dir + "/" + file;
    // RTLD_NOLOAD returns a handle only if the file is already loaded, without loading it. The
    // dlclose drops the reference that the query took, so the check does not keep the build alive.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

class Loader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every case needs both builds on disk, so a missing build stops the case here rather than
        // failing obscurely later.
        for (const char* f : {"libvorta_sse2.so", "libvorta_avx.so"})
            ASSERT_TRUE(fs::exists(bin_dir + "/" + f)) << f << " must be built before this test";
        // The process id makes the empty folder unique to this run.
        empty_dir = fs::temp_directory_path() / ("lumivex_loader_" + std::to_string(::getpid()));
        fs::create_directories(empty_dir);
    }
    void TearDown() override
    {
        // Empty probes undo force_level, so no case inherits another's level or folder.
        vorta::detail::set_loader_probes({});
        fs::remove_all(empty_dir);
    }
    // Makes the loader see `level` as the processor level and `exe_folder` as the executable's
    // folder, which the loader falls back to.
    static void force_level(std::uint32_t level, std::string exe_folder = bin_dir)
    {
        vorta::detail::set_loader_probes({[level] { return level; }, [exe_folder] { return exe_folder; }});
    }

    fs::path empty_dir;
};

TEST_F(Loader, BuildNameFollowsTheLevel)
{
    // Levels up to 10 give the SSE2 build and levels from 11 give the AVX build.
    const std::pair<std::uint32_t, const char*> rows[] = {
        {0, "libvorta_sse2.so"},  {4, "libvorta_sse2.so"},  {10, "libvorta_sse2.so"},
        {11, "libvorta_avx.so"},  {12, "libvorta_avx.so"},  {13, "libvorta_avx.so"},
    };
    for (const auto& [level, file] : rows)
        EXPECT_EQ(vorta::build_file_name(level), file) << level;
}

TEST_F(Loader, PicksTheSse2BuildBelowLevel11)
{
    force_level(10);
    testing::internal::CaptureStdout();
    auto device = vorta::create_device(bin_dir);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(device) << out;
    EXPECT_EQ(build_of(device), "libvorta_sse2.so");
    // rfind from position 0 returns 0 only if the output starts with this text.
    EXPECT_EQ(out.rfind("Embree Version: ", 0), 0u) << out;
    vorta::release_device(device);
    // release_device clears the caller's handle, and since this was the only holder, the build is
    // unloaded too.
    EXPECT_FALSE(device);
    EXPECT_FALSE(build_is_loaded("libvorta_sse2.so")) << "the last release unloads the build";
}

TEST_F(Loader, PicksTheAvxBuildFromLevel11)
{
    // Forcing level 11 on a processor without AVX would load code it cannot run.
    if (os::cpu_level() < 11)
        GTEST_SKIP() << "this processor cannot run the AVX build";
    force_level(11);
    testing::internal::CaptureStdout();
    auto device = vorta::create_device(bin_dir);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(device);
    EXPECT_EQ(build_of(device), "libvorta_avx.so");
    vorta::release_device(device);
    EXPECT_FALSE(build_is_loaded("libvorta_avx.so"));
}

TEST_F(Loader, CachesTheDeviceUntilTheLastRelease)
{
    force_level(0);
    testing::internal::CaptureStdout();
    auto first = vorta::create_device(bin_dir);
    // Once a device exists, later calls return it without loading anything, so even a folder that
    // does not exist works.
    auto second = vorta::create_device("/no/such/folder"); // the folder is not looked at again
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    // find and rfind agree only if the text appears at most once, so the device was created once.
    EXPECT_EQ(out.find("Embree Version: "), out.rfind("Embree Version: ")) << "one device only";

    auto held_elsewhere = first; // as a scene or renderer would hold it
    vorta::release_device(first);
    vorta::release_device(second);
    // The copy still holds the device, so releasing both handles returned by create_device leaves
    // the build loaded and the device usable.
    EXPECT_TRUE(build_is_loaded("libvorta_sse2.so")) << "another holder keeps the build";
    EXPECT_EQ(held_elsewhere->take_error(), 0);

    auto again = vorta::create_device(bin_dir);
    // While a holder remains, create_device returns the same device rather than a new one.
    EXPECT_EQ(again.get(), held_elsewhere.get());
    held_elsewhere.reset();
    vorta::release_device(again);
    EXPECT_FALSE(build_is_loaded("libvorta_sse2.so"));
}

TEST_F(Loader, FallsBackToTheExecutableFolderSilently)
{
    force_level(0);
    testing::internal::CaptureStdout();
    // The given folder has no builds, so the loader takes the build from the executable folder and
    // prints no open error.
    auto device = vorta::create_device(empty_dir.string());
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(device);
    EXPECT_EQ(out.find("cannot open"), std::string::npos) << out;
    vorta::release_device(device);
}

TEST_F(Loader, MissingBuildPrintsTheSystemTextAndGivesNoDevice)
{
    // Both folders are empty, so the load fails and the error text names the path it tried.
    force_level(0, empty_dir.string());
    testing::internal::CaptureStdout();
    auto device = vorta::create_device(empty_dir.string());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(device);
    EXPECT_NE(out.find((empty_dir / "libvorta_sse2.so").string() + ": cannot open shared object file"),
              std::string::npos)
        << out;
    // The next call tries again and succeeds once the build can be found.
    force_level(0);
    testing::internal::CaptureStdout();
    device = vorta::create_device(bin_dir);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(device);
    vorta::release_device(device);
}

TEST_F(Loader, EmptyFolderTextsNeverLoadFromTheRoot)
{
    force_level(0, "");
    testing::internal::CaptureStdout();
    // Empty folder texts must not be joined into "/libvorta_sse2.so".
    auto device = vorta::create_device("");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(device);
    EXPECT_EQ(out.find("/libvorta_sse2.so"), std::string::npos) << "no load from '/': " << out;
    EXPECT_FALSE(out.empty()) << "the failure is still reported";
}

// Last: this leaves a module without the entry point loaded in the process.
TEST_F(Loader, BuildWithoutEntryPointGivesOneErrorAndStaysLoaded)
{
    // Any shared library without create_device will do.
    const fs::path fake = empty_dir / "libvorta_sse2.so";
    Dl_info info{};
    // Finds the shared object holding the loader's own code and copies it under the SSE2 build's
    // name. It loads but has no create_device.
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&vorta::build_file_name), &info)); // the loader itself
    fs::copy_file(info.dli_fname, fake);
    force_level(0, empty_dir.string());
    testing::internal::CaptureStdout();
    auto device = vorta::create_device(empty_dir.string());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(device);
    EXPECT_NE(out.find("create_device"), std::string::npos) << out;
    // Exactly one line of output: the missing-entry error.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // The module stays: a second call does not load again and fails the same way.
    testing::internal::CaptureStdout();
    // Even with the real builds' folder, the call fails again with the same missing-entry error.
    device = vorta::create_device(bin_dir);
    const std::string again = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(device);
    EXPECT_NE(again.find("create_device"), std::string::npos) << again;
}

} // namespace
