// Asset packages made from an XML description and model files beside it.

#include "app/core/assets/asset_package.h"

#include "app/core/asset_test_support.h"

#include <boost/uuid/detail/sha1.hpp>

#include <map>

namespace {

namespace fs = boost::filesystem;
using asset_test::recording_dialog_t;

// Two braced upper-case ids and one bare lower-case id. The third is compared after parse_guid
// reformats it, so both spellings must be accepted.
const char* const id1 = "{6F9619FF-8B86-D011-B42D-00C04FC964F1}";
const char* const id2 = "{6F9619FF-8B86-D011-B42D-00C04FC964F2}";
const char* const id3 = "6f9619ff-8b86-d011-b42d-00c04fc964f3";

// inner goes inside the asset element; the tests use it for an override list of the asset's own.
std::string asset(const std::string& src, const std::string& name, const std::string& id, const std::string& inner = "")
{
    return "<asset src=\"" + src + "\" name=\"" + name + "\" id=\"" + id + "\">" + inner + "</asset>";
}

std::string description(const std::string& name, const std::string& assets, const std::string& extra = "")
{
    // The package element is self-closed, and asset_list and extra follow it as siblings at the
    // top level.
    return "<?xml version=\"1.0\"?>\n<package name=\"" + name + "\" version=\"2.1\"/>\n<asset_list>" + assets + "</asset_list>" + extra;
}

// A digest of every file below a folder, to see that nothing changed.
std::map<std::string, std::string> digests_below(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& name : asset_test::files_below(folder)) {
        const auto text = core_test::read_text(folder / name);
        boost::uuids::detail::sha1 sha;
        sha.process_bytes(text.data(), text.size());
        boost::uuids::detail::sha1::digest_type d;
        sha.get_digest(d);
        std::string hex;
        for (auto word : d)
            hex += std::to_string(word) + ":";
        out[name] = hex;
    }
    return out;
}

class AssetPackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Places a file above the description's folder and one beside it, so the tests can see
        // that neither is touched.
        core_test::write_text(root / "keep.txt", "above the description");
        core_test::write_text(pack / "models" / "cube.obj", asset_test::cube_obj());
        core_test::write_text(pack / "models" / "tetra.ply", asset_test::tetrahedron_ply());
        core_test::write_text(pack / "models" / "tri.dae", asset_test::triangle_dae());
        core_test::write_text(pack / "notes.txt", "beside the description");
    }
    // Runs the maker on the calling thread, as a dialog that never cancels unless asked.
    void make(const std::string& xml)
    {
        core_test::write_text(pack / "package.xml", xml);
        // The runner records the dialog title, runs the job on the calling thread with the
        // recording dialog, and returns whether the dialog was cancelled.
        app::make_asset_package(c.manager, pack / "package.xml", [this](const std::string& title, const std::string&, const app::cancellable_job_t& job) {
            titles.push_back(title);
            job(dialog);
            return dialog.is_cancelled();
        });
    }

    core_test::temp_folder_t t;
    fs::path root = t / "root";
    fs::path pack = root / "pack";
    asset_test::controller_t c;
    core_test::message_boxes_t boxes;
    recording_dialog_t dialog;
    std::vector<std::string> titles;
};

TEST_F(AssetPackage, PackagesEveryAssetWithAVersionFile)
{
    make(description("Pack", asset("models/cube.obj", "Cube", id1) + asset("models/tetra.ply", "Tetra", id2) +
                                 asset("models/tri.dae", "Tri", id3)));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(titles, std::vector<std::string>{"Making Package"});
    EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(100), std::string("Done")));
    // The version file holds the description's version attribute, followed by a newline.
    EXPECT_EQ(core_test::read_text(pack / "Pack" / "version"), "2.1\n");
    std::set<std::string> ids;
    for (const char* name : {"Cube", "Tetra", "Tri"}) {
        const auto file = pack / "Pack" / (std::string(name) + ".lxa");
        ASSERT_TRUE(fs::exists(file)) << name;
        const auto info = c.manager.asset_manager->get_asset_params(file.native());
        ids.insert(boost::any_cast<std::string>(info.at(scenix::params::_id_)));
        EXPECT_EQ(info.count(scenix::params::_thumbnail_), 1u) << name;
    }
    // Each saved asset carries the id given in the description, so three assets yield three
    // distinct ids.
    EXPECT_EQ(ids, (std::set<std::string>{id1, id2, plexo::parse_guid(id3).str()}));
    // Six equal slices: each report lies in the slice of its asset's import or save.
    std::int64_t previous = 0;
    // The check only requires that the reports never go backwards.
    for (const auto& [value, message] : dialog.reports) {
        EXPECT_GE(value, previous) << message;
        previous = value;
    }
}

TEST_F(AssetPackage, WithoutAssetsTheFolderIsMadeEmptyAndTheRunEndsDone)
{
    // An empty asset list still creates the Pack folder, leaves it empty and reports 100 with
    // "Done".
    make(description("Pack", ""));
    EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(100), std::string("Done")));
    EXPECT_TRUE(fs::is_directory(pack / "Pack"));
    EXPECT_EQ(asset_test::files_below(pack / "Pack"), std::vector<std::string>{});
}

TEST_F(AssetPackage, AMissingSourceSavesTheOnesBeforeAndEndsCancelled)
{
    // The second source does not exist. The run shows one Error box and ends Cancelled; Cube.lxa,
    // already saved, stays.
    make(description("Pack", asset("models/cube.obj", "Cube", id1) + asset("models/gone.obj", "Gone", id2) +
                                 asset("models/tetra.ply", "Tetra", id3)));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first.ToStdString(), "Cannot find asset: " + (pack / "models/gone.obj").string());
    EXPECT_EQ(boxes.shown[0].second, "Error");
    EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(100), std::string("Cancelled")));
    EXPECT_TRUE(fs::exists(pack / "Pack" / "Cube.lxa"));
    EXPECT_FALSE(fs::exists(pack / "Pack" / "Tetra.lxa")) << "the third is not processed";
}

TEST_F(AssetPackage, ARerunReplacesThePackageAndRemovesAStaleZip)
{
    // The second run clears the earlier Cube.lxa and stale.txt from Pack and deletes Pack.zip.
    make(description("Pack", asset("models/cube.obj", "Cube", id1)));
    core_test::write_text(pack / "Pack" / "stale.txt", "old");
    core_test::write_text(pack / "Pack.zip", "old zip");
    make(description("Pack", asset("models/tetra.ply", "Tetra", id2)));
    EXPECT_EQ(asset_test::files_below(pack / "Pack"), (std::vector<std::string>{"Tetra.lxa", "version"}));
    EXPECT_FALSE(fs::exists(pack / "Pack.zip"));
}

TEST_F(AssetPackage, NamesAndSourcesReachingOutsideTheFolderAreRefusedWithNothingTouched)
{
    // Package names "..", empty, containing a slash or ".", and sources that climb out of the
    // folder or are absolute, are each refused.
    const std::vector<std::string> descriptions = {
        description("..", asset("models/cube.obj", "Cube", id1)),
        description("", asset("models/cube.obj", "Cube", id1)),
        description("a/b", asset("models/cube.obj", "Cube", id1)),
        description(".", asset("models/cube.obj", "Cube", id1)),
        description("Pack", asset("models/cube.obj", "Cube", id1) + asset("../../x", "X", id2)),
        description("Pack", asset("/etc/hostname", "X", id2)),
    };
    for (const auto& xml : descriptions) {
        // The description is written before the digest is taken, so make's own rewrite of the same
        // bytes leaves the digest unchanged.
        core_test::write_text(pack / "package.xml", xml);
        const auto before = digests_below(root);
        boxes.shown.clear();
        titles.clear();
        make(xml);
        // Each case gives one message box before any job starts, and the digest shows that nothing
        // under root was written or removed.
        EXPECT_EQ(boxes.shown.size(), 1u) << xml;
        EXPECT_TRUE(titles.empty()) << "no job runs: " << xml;
        EXPECT_EQ(digests_below(root), before) << xml;
        EXPECT_FALSE(fs::exists(pack / "Pack")) << xml;
    }
}

TEST_F(AssetPackage, ABadFactorOrIdEndsTheRunWithAMessage)
{
    // "1e" is not a number. The bad factor is tried at package level, after the list, and inside
    // the asset.
    const std::string bad_factor = "<override_list><override type=\"unit_scale\" factor=\"1e\"/></override_list>";
    const std::vector<std::string> descriptions = {
        description("Pack", asset("models/cube.obj", "Cube", id1), bad_factor),
        description("Pack", asset("models/cube.obj", "Cube", id1, bad_factor)),
        description("Pack", asset("models/cube.obj", "Cube", "not an id")),
    };
    // Each case ends in an Error box and a Cancelled report, so these faults are found inside the
    // running job.
    for (const auto& xml : descriptions) {
        boxes.shown.clear();
        make(xml);
        ASSERT_EQ(boxes.shown.size(), 1u) << xml;
        EXPECT_EQ(boxes.shown[0].second, "Error");
        EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(100), std::string("Cancelled"))) << xml;
    }
}

TEST_F(AssetPackage, MissingElementsAreReportedBeforeAnythingChanges)
{
    // Text that is not XML reports the same missing package node as a document without one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<asset_list/>", "Cannot find package node in xml file"},
        {"<package name=\"Pack\"/>", "Cannot find asset list in xml file"},
        {"not xml at all <", "Cannot find package node in xml file"},
    };
    for (const auto& [xml, message] : cases) {
        boxes.shown.clear();
        make(xml);
        ASSERT_EQ(boxes.shown.size(), 1u) << xml;
        EXPECT_EQ(boxes.shown[0].first.ToStdString(), message);
        // These checks use the title "Message" and come before the Pack folder is created.
        EXPECT_EQ(boxes.shown[0].second, "Message");
        EXPECT_FALSE(fs::exists(pack / "Pack"));
    }
}

TEST_F(AssetPackage, CancellingRemovesThePackageFolderAndTheZip)
{
    // Cancels at the first report of 20 or more. update then returns false, and the Pack folder
    // and Pack.zip must both be gone afterwards.
    dialog.cancel_when = [](std::int64_t value, const std::string&) { return value >= 20; };
    make(description("Pack", asset("models/cube.obj", "Cube", id1) + asset("models/tetra.ply", "Tetra", id2)));
    EXPECT_TRUE(dialog.is_cancelled());
    EXPECT_EQ(dialog.last().second, "Cancelled");
    EXPECT_FALSE(fs::exists(pack / "Pack"));
    EXPECT_FALSE(fs::exists(pack / "Pack.zip"));
}

} // namespace
