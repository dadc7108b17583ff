/*
 * Tests app::read_package_list and its helpers on XML package lists, using a temporary root that
 * holds one folder per package kind. read passes a resolver that maps the four known type names to
 * those folders and returns an empty path for any other name. The tests then check which packages
 * are offered, with which fields, and what stats and root address the list yields. Other tests
 * call package_folder_name, parse_package_size and address_folder directly.
 */
#include "app/update/package_list.h"

#include "app/update/update_test_support.h"

#include <map>

namespace {

using update_test::write_file;
namespace fs = boost::filesystem;

class PackageList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A unique name per test keeps runs apart, and TearDown removes the whole tree.
        root = fs::temp_directory_path() / fs::unique_path("lumivex_packages_%%%%-%%%%-%%%%");
        for (const char* kind : {"Materials", "Environments", "Backgrounds", "Assets"})
            fs::create_directories(root / kind);
    }
    void TearDown() override { fs::remove_all(root); }

    // `version` is the version the caller already had; an unreadable list reports it back
    // unchanged.
    app::package_list_t read(const std::string& text, unsigned int version = 0)
    {
        return app::read_package_list(text, version, "https://default/lib", [this](const std::string& type) {
            static const std::map<std::string, std::string> kinds = {
                {"material", "Materials"}, {"environment", "Environments"}, {"background", "Backgrounds"}, {"asset", "Assets"}};
            const auto kind = kinds.find(type);
            // Type names match exactly; any other name gets an empty path, and such packages are
            // left out.
            return kind == kinds.end() ? fs::path() : root / kind->second;
        });
    }
    // One package in a list of version 1.0.0; a material unless the attributes say otherwise.
    app::package_list_t read_one(const std::string& attributes)
    {
        // A material type is added only when the caller gave no type, so tests of other types keep
        // theirs.
        const std::string type = attributes.find("type=") == std::string::npos ? "type='material' " : "";
        return read("<package_list version='1.0.0'><package " + type + attributes + "/></package_list>");
    }
    // Writes `version` as the file's exact text, so cases can add notes or line endings.
    void install(const std::string& folder, const std::string& version)
    {
        fs::create_directories(root / "Materials" / folder);
        write_file(root / "Materials" / folder / "version", version);
    }

    fs::path root;
};

TEST_F(PackageList, OffersMissingAndOlderPackages)
{
    struct installed_case {
        const char* installed; // the version file's text; nullptr: none
        const char* listed;
        bool offered;
    };
    // A package is offered when its folder is missing, its installed version is lower, or its
    // version file cannot be read. Only the first line counts and a trailing CR is ignored, so
    // 1.2.3 followed by notes still loses to 1.2.4.
    const installed_case cases[] = {
        {"1.2.3", "1.2.4", true},  {"1.2.3", "1.2.3", false}, {"1.2.3", "1.2.2", false},
        {nullptr, "", true},       {"1.2.3\nnotes", "1.2.4", true}, {"1.2.3\r\n", "1.2.3", false},
        {"garbage", "0.0.1", true},
    };
    for (const installed_case& c : cases) {
        // Each case starts with no installed folder.
        fs::remove_all(root / "Materials" / "m");
        if (c.installed)
            install("m", c.installed);
        const auto list = read_one(std::string("url='p/m.zip' version='") + c.listed + "'");
        ASSERT_TRUE(list.readable);
        EXPECT_EQ(list.offered.size(), c.offered ? 1u : 0u) << c.installed << " / " << c.listed;
        // The offered count in the stats matches the offered records.
        EXPECT_EQ(list.stats.offered, list.offered.size());
    }
}

TEST_F(PackageList, ReadsEveryFieldOfAPackage)
{
    install("b", "1.0.0");
    const auto list = read("<package_list version='2.1.0'>"
                           "<package url='sub/b.zip' version='1.1.0' type='material' checked='true' size='2048'/>"
                           "<package url='e.zip' version='0.9.0' type='environment'/>"
                           "</package_list>");
    ASSERT_EQ(list.offered.size(), 2u);
    const app::package_record_t& b = list.offered[0];
    EXPECT_EQ(b.url, L"sub/b.zip");
    // Versions pack as major shifted 16 bits, minor 8 and patch 0: 1.1.0 becomes 0x10100 and 0.9.0
    // becomes 0x00900.
    EXPECT_EQ(b.version, 0x10100u);
    EXPECT_EQ(b.installed_version, 0x10000u);
    EXPECT_EQ(b.type, "material");
    EXPECT_TRUE(b.checked);
    EXPECT_EQ(b.size, 2048u);
    EXPECT_EQ(fs::path(b.folder), root / "Materials");
    EXPECT_EQ(fs::path(list.offered[1].folder), root / "Environments");
    // Without a checked attribute a package is unchecked.
    EXPECT_FALSE(list.offered[1].checked);
    EXPECT_EQ(list.stats.list_version, 0x20100u);
    // The lowest and highest versions span every listed package, here e's 0.9.0 and b's 1.1.0,
    // while the list version comes from the root element.
    EXPECT_EQ(list.stats.lowest_version, 0x00900u);
    EXPECT_EQ(list.stats.highest_version, 0x10100u);
    // Without a server element the root stays the default passed to read.
    EXPECT_EQ(list.root, "https://default/lib");
}

TEST_F(PackageList, LeavesOutUnknownTypesAndUnsafeAddressesButCountsTheirVersions)
{
    struct offer_case {
        std::string attributes;
        bool offered;
    };
    // Only plain relative paths in valid UTF-8 are offered. Schemes, a leading slash, empty, . or
    // .. segments, backslashes, a trailing slash, spaces, queries and bad UTF-8 are refused, and
    // type names are case-sensitive.
    const offer_case cases[] = {
        {"type='material' url='x.zip'", true},
        {"type='material' url='a/b/x.zip'", true},
        {"type='Material' url='x.zip'", false},
        {"type='texture' url='x.zip'", false},
        {"type='material' url='https://h/x.zip'", false},
        {"type='material' url='file:x.zip'", false},
        {"type='material' url='/x.zip'", false},
        {"type='material' url='a/../../x.zip'", false},
        {"type='material' url='../x.zip'", false},
        {"type='material' url='a/./x.zip'", false},
        {"type='material' url='a//x.zip'", false},
        {"type='material' url='a\\..\\x.zip'", false},
        {"type='material' url='a/'", false},
        {"type='material' url=''", false},
        {"type='material'", false},
        {"type='material' url='x y.zip'", false},
        {"type='material' url='x.zip?y=1'", false},
        {"type='material' url='\xff.zip'", false}, // not UTF-8
        {"type='material' url='m\xc3\xa4.zip'", true},
    };
    for (const offer_case& c : cases) {
        const auto list = read_one("version='3.0.0' " + c.attributes);
        EXPECT_EQ(list.offered.size(), c.offered ? 1u : 0u) << c.attributes;
        // Refused packages still count toward the highest and lowest versions.
        EXPECT_EQ(list.stats.highest_version, 0x30000u) << c.attributes;
        EXPECT_EQ(list.stats.lowest_version, 0x30000u) << c.attributes;
    }
    // The UTF-8 URL decodes to one wide character per code point.
    EXPECT_EQ(read_one("version='3.0.0' url='m\xc3\xa4.zip'").offered.at(0).url, L"m\u00e4.zip");
    // The installed folder of a name outside ASCII is found whatever the locale.
    install("m\xc3\xa4", "3.0.0");
    // With the folder already at 3.0.0 nothing is newer, so nothing is offered.
    EXPECT_TRUE(read_one("version='3.0.0' url='m\xc3\xa4.zip'").offered.empty());
}

TEST_F(PackageList, TheArchiveBringsAFolderNamedAfterIt)
{
    // The folder is the last path segment with a trailing .zip removed. A name without .zip stays
    // as it is, and .zip alone is kept whole rather than becoming empty.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"x.zip", L"x"}, {L"a/b/x.zip", L"x"}, {L"x.v2.zip", L"x.v2"}, {L"x", L"x"}, {L".zip", L".zip"}};
    for (const auto& [url, folder] : cases)
        EXPECT_EQ(app::package_folder_name(url), folder);
}

TEST_F(PackageList, CheckedOnlyByExactlyTrue)
{
    // Other case, digits, words, an empty value and a leading space all read as unchecked.
    for (const char* value : {"TRUE", "1", "yes", "", " true"})
        EXPECT_FALSE(read_one(std::string("url='x.zip' checked='") + value + "'").offered.at(0).checked) << value;
    EXPECT_TRUE(read_one("url='x.zip' checked='true'").offered.at(0).checked);
}

TEST_F(PackageList, ReadsSizes)
{
    struct size_case {
        const char* text;
        std::uint64_t size;
    };
    // Decimal digits with an optional sign are accepted, and -1 wraps to UINT64_MAX. Overflow,
    // spaces, exponents, hex or no digits give 0.
    const size_case cases[] = {
        {"2048", 2048},
        {"+7", 7},
        {"-1", UINT64_MAX},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", 0},
        {"99999999999999999999", 0},
        {"12 ", 0},
        {" 12", 0},
        {"1e3", 0},
        {"0x10", 0},
        {"", 0},
        {"+", 0},
        {"-", 0},
    };
    for (const size_case& c : cases)
        EXPECT_EQ(app::parse_package_size(c.text), c.size) << '"' << c.text << '"';
    // A missing size reads as 0, which download_range treats as unknown.
    EXPECT_EQ(read_one("url='x.zip'").offered.at(0).size, 0u); // no attribute
}

TEST_F(PackageList, ListsWithoutPackagesOrUnreadable)
{
    const auto empty = read("<package_list version='1.0.0'/>");
    EXPECT_TRUE(empty.readable);
    // An empty list is readable yet leaves the lowest version above the highest, so callers must
    // not assume lowest <= highest.
    EXPECT_EQ(empty.stats.lowest_version, 4294967295u);
    EXPECT_EQ(empty.stats.highest_version, 1u);
    EXPECT_EQ(empty.stats.offered, 0u);

    // An unreadable list reports the version it was given, so that the caller that records
    // the list version keeps it.
    for (const char* text : {"", "<html><body>404</body></html>", "<package_list", "<other><package_list/></other>"}) {
        const auto list = read(text, 0x10203);
        EXPECT_FALSE(list.readable) << text;
        EXPECT_EQ(list.stats.list_version, 0x10203u) << text;
        EXPECT_EQ(list.stats.offered, 0u) << text;
    }
    // A list without a version attribute is readable and reports 0, not the version it was given.
    EXPECT_EQ(read("<package_list/>", 5).stats.list_version, 0u);
}

TEST_F(PackageList, RootComesFromATopLevelHttpsServer)
{
    struct root_case {
        std::string after_list; // after the package_list element
        std::string inside_list;
        std::string root;
    };
    const root_case cases[] = {
        {"", "", "https://default/lib"},
        {"<server root_url='https://mirror.example/pk/'/>", "", "https://mirror.example/pk"},
        {"<server root_url='https://a/1'/><server root_url='https://b/2'/>", "", "https://a/1"},
        {"", "<server root_url='https://inside/x'/>", "https://default/lib"},
        {"<server/>", "", "https://default/lib"},
        {"<server root_url='http://plain/x'/>", "", "https://default/lib"},
        {"<server root_url='file:///etc'/>", "", "https://default/lib"},
        {"<server root_url='mirror.example/pk'/>", "", "https://default/lib"},
    };
    for (const root_case& c : cases) {
        // Wrapped in another element the list is unreadable, whatever its server elements say.
        const auto list = read("<doc><package_list version='1.0.0'>" + c.inside_list + "</package_list>" + c.after_list + "</doc>");
        EXPECT_FALSE(list.readable); // package_list must be the document's own element
        const auto top = read("<package_list version='1.0.0'>" + c.inside_list + "</package_list>" + c.after_list);
        EXPECT_EQ(top.root, c.root) << c.after_list << c.inside_list;
    }
    // address_folder drops the last path segment, giving the folder the list was fetched from.
    EXPECT_EQ(app::address_folder("https://h/Lumivex/StandardLibrary/package_list.xml"), "https://h/Lumivex/StandardLibrary");
}

} // namespace
