/*
 * Tests os::module_folder, which maps an address to the folder of the file holding it. A global
 * and a function in this statically linked program both give the executable's folder, while a null
 * or stack address gives an empty path.
 */
#include "os/module_folder.h"
#include "os/process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

int in_this_program = 0;

TEST(module_folder, finds_the_file_that_holds_an_address)
{
    // This test program links the code statically: its own folder holds both.
    const auto folder = os::module_folder(&in_this_program);
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::equivalent(folder, os::executable_folder()));
    EXPECT_TRUE(std::filesystem::equivalent(os::module_folder(reinterpret_cast<const void*>(&os::module_folder)),
                                            os::executable_folder()));
}

TEST(module_folder, is_empty_for_an_address_outside_every_file)
{
    int on_the_stack = 0;
    EXPECT_TRUE(os::module_folder(nullptr).empty());
    EXPECT_TRUE(os::module_folder(&on_the_stack).empty());
}

} // namespace
