/*
 * Drives app::download_packages against one HTTPS test server shared by the whole suite, with a
 * fresh library per test that already holds version 1.0.0 of material "p". Each test lists
 * packages through serve or package and runs them through run. It then checks the download result,
 * the downloaded counter, the progress reports the recorder collected and the library tree. The
 * cases cover a full install, a bad archive entry, failed or mis-sized transfers, unknown sizes,
 * cancellation and saturation of the progress range.
 */
#include "app/update/package_download.h"

#include "app/update/format_size.h"

#include "app/update/package_test_support.h"
#include "app/update/update_test_support.h"

#include <regex>
#include <set>

namespace {

using namespace update_test;
using namespace package_test;

class PackageDownload : public ::testing::Test {
protected:
    // The server is created once for the suite and deleted in TearDownTestSuite; every fixture
    // instance binds `server` to it, and the fixture never removes files added to it.
    static void SetUpTestSuite() { shared = new https_server_t; }
    static void TearDownTestSuite() { delete std::exchange(shared, nullptr); }
    void SetUp() override
    {
        // The download options carry the test server's CA file so its certificate verifies.
        options.ca_file = server.ca_file();
        // The installed older version of "p".
        fs::create_directories(library.materials() / "p" / "maps");
        // The version file plus the extra maps/a.png let the first test check that installing
        // 1.1.0 replaces the whole old folder, not just the files the new archive carries.
        write_file(library.materials() / "p" / "version", "1.0.0\n");
        write_file(library.materials() / "p" / "maps" / "a.png", test_bytes(3000, 9));
    }

    app::package_record_t package(const std::string& url, std::uint64_t size)
    {
        app::package_record_t record;
        // The URL is widened byte by byte, which gives the intended wide string only for ASCII
        // names, as all names used here are.
        record.url = std::wstring(url.begin(), url.end());
        record.type = "material";
        record.size = size;
        record.folder = library.materials().wstring();
        return record;
    }
    // Serves `bytes` as `name` and returns the package, listed with their size.
    app::package_record_t serve(const std::string& name, const std::string& bytes)
    {
        server.add_file(name, bytes);
        return package(name, bytes.size());
    }
    app::download_result_t run(const std::vector<app::package_record_t>& chosen, const std::string& root_path = "/files")
    {
        watchdog_t watchdog(60s, "download_packages");
        // The range passed in is download_range(chosen), the same value the tests compare reports
        // against. root_path picks how the server answers: /files normally, /cut for a body cut
        // short, /stream for a body sent without a length, as the failure cases name them.
        return app::download_packages(chosen, server.base() + root_path, options, progress,
                                      app::download_range(chosen), stats);
    }

    static inline https_server_t* shared = nullptr;
    https_server_t& server = *shared;
    library_t library;
    http_options_t options;
    recorder_t progress;
    app::package_stats_t stats;
};

TEST_F(PackageDownload, InstallsPackagesWithProgressThatClosesOnlyAtTheEnd)
{
    const std::vector<app::package_record_t> chosen = {serve("p.zip", package_zip("p", "1.1.0", 200000)),
                                                       serve("q.zip", package_zip("q", "2.0.0"))};
    // What the temporary folder holds while the archives arrive.
    std::set<std::string> temporaries;
    // Runs on every progress report and records each temporary entry with its mode, so entries
    // that appear and vanish between reports are still seen.
    progress.on_report = [&](std::int64_t, const std::string&) {
        for (const auto& [name, node] : zip_test::snapshot(library.temporary()))
            temporaries.insert(name + " " + std::to_string(node.mode));
    };
    const auto result = run(chosen);
    EXPECT_TRUE(result.failed_package.empty()) << result.reason;
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(stats.downloaded, 2u);
    // Two distinct entries mean each archive got its own new name; 384 is octal 0600.
    ASSERT_EQ(temporaries.size(), 2u); // one new name per package, owner-only
    for (const std::string& t : temporaries)
        EXPECT_TRUE(std::regex_match(t, std::regex("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}\\.zip 384"))) << t;
    EXPECT_EQ(read_file(library.materials() / "p" / "version"), "1.1.0\n");
    EXPECT_EQ(read_file(library.materials() / "q" / "version"), "2.0.0\n");
    EXPECT_FALSE(fs::exists(library.materials() / "p" / "maps")); // the older version's files went with it
    EXPECT_TRUE(fs::is_empty(library.temporary()));

    const auto reports = progress.reports();
    const std::int64_t range = app::download_range(chosen);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(range, std::string("Done")));
    // Every report but the last stays below range and none goes backwards, so only the final Done
    // reaches the range.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_LT(reports[i].first, range) << i; // the dialog stays up until the last archive is unpacked
        EXPECT_GE(reports[i].first, i ? reports[i - 1].first : 0) << i;
    }
    EXPECT_EQ(reports.front().second, "p.zip - 0%");
    // q.zip at 100% is reported at range - 1, one short of the end, because the last archive still
    // has to be unpacked.
    EXPECT_NE(std::find(reports.begin(), reports.end(), std::make_pair(range - 1, std::string("q.zip - 100%"))),
              reports.end());
}

TEST_F(PackageDownload, ABadEntryInTheSecondPackageKeepsTheFirstAndNamesTheSecond)
{
    // Only the middle entry climbs out of the package folder, so one bad name must reject the
    // whole archive, including its harmless entries.
    const std::string bad = zip_test::make_zip(
        {{"r/a.txt", "a"}, {"../escape.txt", "x"}, {"r/version", "3.0.0\n"}});
    const auto result = run({serve("q.zip", package_zip("q", "2.0.0")), serve("r.zip", bad)});
    // Only q counts; the failure names r.zip and quotes the bad entry, q stays installed, nothing
    // of r is left, and the reports still close with Done.
    EXPECT_EQ(stats.downloaded, 1u);
    EXPECT_EQ(result.failed_package, L"r.zip");
    EXPECT_NE(result.reason.find("../escape.txt"), std::string::npos) << result.reason;
    EXPECT_TRUE(fs::exists(library.materials() / "q" / "version"));
    EXPECT_FALSE(fs::exists(library.materials() / "r"));
    EXPECT_FALSE(fs::exists(library.std_lib() / "escape.txt"));
    EXPECT_TRUE(fs::is_empty(library.temporary()));
    EXPECT_EQ(progress.reports().back().second, "Done");
}

TEST_F(PackageDownload, AFailedTransferChangesNothing)
{
    const std::string archive = package_zip("p", "1.2.0", 100000);
    server.add_file("p.zip", archive);
    struct failure_case {
        const char* name;
        std::string url;
        std::uint64_t listed;
        std::string root;
        const char* reason; // a part of the reason
    };
    // Each case gives the requested file, the size the list claims and the server root; listed
    // sizes one above or below the real archive size exercise the short and long checks.
    const failure_case cases[] = {
        {"not found", "missing.zip", 10, "/files", "404"},
        {"cut mid-body", "p.zip", archive.size(), "/cut", ""},
        {"fewer bytes than listed", "p.zip", archive.size() + 1, "/files", "received"},
        {"more bytes than listed", "p.zip", archive.size() - 1, "/files", "more than"},
        {"more bytes than listed, no length", "p.zip", archive.size() - 1, "/stream", "more than"},
    };
    // The tree is captured once and every case must leave it unchanged; describe gives a readable
    // difference before the exact comparison.
    const zip_test::tree_t before = library.state();
    for (const failure_case& c : cases) {
        stats = {};
        const auto result = run({package(c.url, c.listed)}, c.root);
        EXPECT_EQ(result.failed_package, std::wstring(c.url.begin(), c.url.end())) << c.name;
        // The cut case's empty part matches any reason, since find of an empty string returns 0.
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.name << ": " << result.reason;
        EXPECT_EQ(stats.downloaded, 0u) << c.name;
        EXPECT_EQ(zip_test::describe(library.state()), zip_test::describe(before)) << c.name;
        EXPECT_EQ(library.state(), before) << c.name;
    }
}

TEST_F(PackageDownload, UnknownSizesAreNotCheckedAndShowTheBytes)
{
    const std::string archive = package_zip("p", "1.3.0", 5000);
    server.add_file("p.zip", archive);
    // A listed size of 0 means unknown: the range falls back to 1 and no size check applies, which
    // /stream exercises by sending no length.
    const std::vector<app::package_record_t> chosen = {package("p.zip", 0)};
    EXPECT_EQ(app::download_range(chosen), 1);
    const auto result = run(chosen, "/stream");
    EXPECT_TRUE(result.failed_package.empty()) << result.reason;
    EXPECT_EQ(read_file(library.materials() / "p" / "version"), "1.3.0\n");
    const auto reports = progress.reports();
    ASSERT_GE(reports.size(), 2u);
    // The report before Done stays at 0 and shows the received byte count in format_size form
    // instead of a percentage.
    EXPECT_EQ(reports[reports.size() - 2], std::make_pair(std::int64_t(0), "p.zip - " + app::format_size(archive.size())));
}

TEST_F(PackageDownload, CancelMidTransferKeepsWhatWasInstalled)
{
    // The large size given for big.zip makes its transfer report progress past 0% before it
    // finishes, which is where the callback sets the cancel flag.
    const std::vector<app::package_record_t> chosen = {serve("q.zip", package_zip("q", "2.0.0")),
                                                       serve("big.zip", package_zip("big", "1.0.0", 4 << 20)),
                                                       serve("s.zip", package_zip("s", "1.0.0"))};
    progress.on_report = [this](std::int64_t, const std::string& message) {
        if (message.rfind("big.zip - ", 0) == 0 && message != "big.zip - 0%")
            progress.cancelled = true;
    };
    const auto result = run(chosen);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.failed_package.empty());
    // Only q finished: big is abandoned with no trace, s is never requested, and the last report
    // jumps to the full range with Cancelled.
    EXPECT_EQ(stats.downloaded, 1u);
    EXPECT_TRUE(fs::exists(library.materials() / "q" / "version"));
    EXPECT_FALSE(fs::exists(library.materials() / "big"));
    EXPECT_FALSE(fs::exists(library.materials() / "s"));
    EXPECT_TRUE(fs::is_empty(library.temporary()));
    EXPECT_EQ(progress.reports().back(), std::make_pair(app::download_range(chosen), std::string("Cancelled")));
    EXPECT_EQ(server.count("GET /files/s.zip"), 0u);
}

TEST_F(PackageDownload, RangesSaturate)
{
    const std::uint64_t half = std::uint64_t(1) << 63;
    // Two sizes of 2^63 would wrap a 64 bit sum to 0, so the range saturates at INT64_MAX instead;
    // an empty list gives 1, so the range is never zero.
    EXPECT_EQ(app::download_range({package("a.zip", half), package("b.zip", half)}), INT64_MAX);
    EXPECT_EQ(app::download_range({package("a.zip", 3), package("b.zip", 4)}), 7);
    EXPECT_EQ(app::download_range({}), 1);
}

} // namespace
