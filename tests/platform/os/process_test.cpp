/*
 * Tests os::executable_folder, os::random_bytes, and the open, symbol and error calls of
 * os::shared_library against this test binary and the system math library.
 */
#include "os/process.h"
#include "os/shared_library.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

TEST(Process, ExecutableFolderHoldsThisTest)
{
    const auto folder = os::executable_folder();
    ASSERT_TRUE(folder.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(folder / "test_platform_os_process_test"));
}

TEST(Process, RandomBytesDiffer)
{
    // Both arrays start zeroed, so a call that wrote nothing would leave them equal and fail the
    // check.
    std::array<unsigned char, 32> a{}, b{};
    os::random_bytes(a.data(), a.size());
    os::random_bytes(b.data(), b.size());
    EXPECT_NE(a, b);
}

TEST(SharedLibrary, MissingFileGivesSystemText)
{
    os::shared_library lib;
    EXPECT_FALSE(lib.open("/nonexistent/libnothing.so"));
    EXPECT_NE(lib.error().find("libnothing.so"), std::string::npos) << lib.error();
}

TEST(SharedLibrary, ResolvesAndReportsMissingSymbols)
{
    os::shared_library lib;
    // The library is named without a folder, so the dynamic loader's search path has to find it.
    ASSERT_TRUE(lib.open("libm.so.6")) << lib.error();
    using cos_fn = double (*)(double);
    auto* c = reinterpret_cast<cos_fn>(lib.symbol("cos"));
    ASSERT_NE(c, nullptr);
    EXPECT_DOUBLE_EQ(c(0.0), 1.0);
    EXPECT_EQ(lib.symbol("no_such_symbol_here"), nullptr);
    EXPECT_FALSE(lib.error().empty());
}
