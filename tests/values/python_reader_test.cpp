// An independent reader, written in Python from the archive layouts alone, parses what the
// program writes for all 43 types and prints the values the program put in.

#include "archive_test_support.h"
#include "sample_values.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace values_test;

// The status stays -1 when the reader cannot be started. The lines hold the reader's standard
// output and its error output together, because the command merges them.
struct reader_result {
    int status = -1;
    std::vector<std::string> lines;
};

// Writes the archive to a temporary file. The file is named with the process id and the current
// test's name, so concurrent test runs use different files. It then runs the Python reader on that
// file and collects its output line by line.
reader_result run_python_reader(const bytes_t& archive)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("qv_reader_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin");
    std::ofstream(path, std::ios::binary) << archive;
    const std::string command = "python3 " LUMIVEX_SOURCE_DIR "/tests/values/value_archive_reader.py " +
                                path.string() + " 2>&1";
    reader_result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::string line;
    // Only text ended by a newline becomes a line, so every printed value has to end with one.
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            result.lines.push_back(line);
            line.clear();
        } else {
            line += char(c);
        }
    }
    // pclose gives the wait status of the shell, so 0 means the reader exited with status 0.
    result.status = ::pclose(pipe);
    std::filesystem::remove(path);
    return result;
}

TEST(PythonReader, PrintsTheValuesOfAllTypesWithAndWithoutTheArchiveHeader)
{
    // Flags 0 makes Boost write its archive header, and no_header leaves it out. The reader has to
    // parse both forms.
    for (const unsigned flags : {0u, unsigned(boost::archive::no_header)}) {
        SCOPED_TRACE(flags ? "no header" : "with header");
        std::ostringstream out;
        {
            boost::archive::binary_oarchive archive(out, flags);
            for (const sample_t& s : samples())
                archive << s.value;
        }
        const reader_result r = run_python_reader(out.str());
        // With the two output streams merged, the last line is usually the reader's error message.
        ASSERT_EQ(r.status, 0) << (r.lines.empty() ? "" : r.lines.back());
        const auto expected = samples();
        ASSERT_EQ(r.lines.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(r.lines[i], expected[i].printed);
    }
}

TEST(PythonReader, FollowsTheReferenceOfABitmapSavedTwice)
{
    const boost::any bitmap = sample_bitmap();
    // The empty value between the two saves of the same object still leaves the second bitmap
    // written as a reference to object 0, which the reader has to resolve.
    const bytes_t archive = save_values({bitmap, boost::any(), bitmap});
    const reader_result r = run_python_reader(archive);
    ASSERT_EQ(r.status, 0);
    const std::string printed = "bmp_image:bmp(3, 1, 5, -1, 616161616161616100)";
    EXPECT_EQ(r.lines, (std::vector<std::string>{printed, "empty", printed}));
}

TEST(PythonReader, KeepsNansInsideVectorsAndReadsSpecialNumbers)
{
    // A NaN saved alone is expected to print as 0.0, while a NaN inside a vector is expected to
    // print as nan.
    const bytes_t archive = save_values({std::numeric_limits<double>::quiet_NaN(),
                                         -std::numeric_limits<double>::infinity(),
                                         qv::value_type::double_vector{std::numeric_limits<double>::quiet_NaN()}});
    const reader_result r = run_python_reader(archive);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"double:0.0", "double:-inf", "double_vector:[nan]"}));
}

} // namespace
