// The two render-core builds as shipped: what they export and which instructions they use.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace {

const std::string bin_dir = LUMIVEX_BIN_DIR;

std::string run(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::array<char, 4096> buffer;
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    return out;
}

// Instructions in VEX encoding (AVX mnemonics v... or any ymm register), outside the
// image library's AVX kernels (functions named *_avx*), which run only when the
// processor's level allows and are therefore part of both builds.
std::size_t vex_instructions(const std::string& library)
{
    const std::string listing = run("objdump -d --no-show-raw-insn '" + library + "'");
    static const std::regex vex(R"(^\s+[0-9a-f]+:\s+(v[a-z0-9]+\s.*%[xy]mm|.*%ymm))");
    static const std::regex function(R"(^[0-9a-f]+ <(.*)>:$)");
    std::istringstream in(listing);
    std::size_t n = 0;
    bool dispatched_kernel = false;
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, m, function))
            dispatched_kernel = m[1].str().find("_avx") != std::string::npos;
        else if (!dispatched_kernel)
            n += std::regex_search(line, vex);
    }
    return n;
}

class CoreBuild : public ::testing::TestWithParam<const char*> {
protected:
    std::string path() const { return bin_dir + "/" + GetParam(); }
};

TEST_P(CoreBuild, ExportsOnlyCreateDevice)
{
    ASSERT_TRUE(std::filesystem::exists(path())) << path();
    const std::string symbols = run("nm -D --defined-only '" + path() + "'");
    std::istringstream in(symbols);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        names.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(names, std::vector<std::string>{"create_device"}) << symbols;
}

INSTANTIATE_TEST_SUITE_P(Builds, CoreBuild, ::testing::Values("libvorta_sse2.so", "libvorta_avx.so"));

TEST(CoreBuildInstructions, Sse2BuildHasNoVexAndAvxBuildHasSome)
{
    const std::string sse2 = bin_dir + "/libvorta_sse2.so", avx = bin_dir + "/libvorta_avx.so";
    ASSERT_TRUE(std::filesystem::exists(sse2) && std::filesystem::exists(avx));
    EXPECT_EQ(vex_instructions(sse2), 0u);
    EXPECT_GT(vex_instructions(avx), 0u);
}

} // namespace
