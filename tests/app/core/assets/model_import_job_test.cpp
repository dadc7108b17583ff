// The job of a model import: which files it reads and how it ends its dialog.

#include "app/core/assets/model_import_job.h"

#include "app/core/asset_test_support.h"

namespace {

namespace fs = boost::filesystem;
using asset_test::recording_dialog_t;

// The cases show that the result keeps the dot and is lower-cased, and that only the last suffix
// counts: "a.b.3DM" gives ".3dm". It is empty when the final component has no dot, as in
// "dir.d/model", where the dot sits in a directory name, and also for "." and "..".
TEST(model_extension, is_the_last_suffix_in_lower_case)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cube.obj", ".obj"}, {"CUBE.STL", ".stl"}, {"a.b.3DM", ".3dm"}, {"model", ""}, {"dir.d/model", ""}, {"..", ""}, {".", ""},
    };
    for (const auto& [file, extension] : cases)
        EXPECT_EQ(app::model_extension(file), extension) << file;
}

// Each test gets a fresh temp folder, message-box recorder, recording dialog and result slot. A
// test may call run() several times on these same members.
class ModelImportJob : public ::testing::Test {
protected:
    // Runs the job for `file` the way the import does; true when an asset came back.
    bool run(const fs::path& file)
    {
        // The reports and the result are reset before every run, so a loop over several files
        // judges each run on its own. Without this, dialog.last() and the report counts would
        // carry over from the previous file.
        dialog.reports.clear();
        result = {};
        // The counter is local and never checked.
        std::uint64_t count = 0;
        // The same dialog goes both inside the braced argument and as the last argument. The tests
        // below read progress and the final report from its one list, dialog.reports.
        app::run_model_import_job(app::model_extension(file), file, asset_test::make_graph(), {&dialog, 1.0f, 0.0f}, count, result, dialog);
        return bool(result);
    }

    core_test::temp_folder_t t;
    // Records each message box as a (message, title) pair in shown.
    core_test::message_boxes_t boxes;
    // Records each report as a (percent, text) pair. last() is compared against the final pair.
    recording_dialog_t dialog;
    plexo::iptr<scenix::i_asset_t> result;
};

TEST_F(ModelImportJob, ReadsTheFormatsItTakesInAnyCase)
{
    // One file per accepted format is written. Two names are upper-case, so a pass also shows that
    // the extension match ignores case.
    core_test::write_text(t / "cube.obj", asset_test::cube_obj());
    core_test::write_text(t / "TETRA.PLY", asset_test::tetrahedron_ply());
    core_test::write_text(t / "tri.dae", asset_test::triangle_dae());
    // An ASCII STL, under an upper-case extension.
    core_test::write_text(t / "FACET.STL", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                                           "endloop\nendfacet\nendsolid s\n");
    for (const char* name : {"cube.obj", "TETRA.PLY", "tri.dae", "FACET.STL"}) {
        EXPECT_TRUE(run(t / name)) << name;
        EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(100), std::string("Done"))) << name;
        // Two or more reports mean at least one progress step arrived before the final (100,
        // "Done").
        EXPECT_GE(dialog.reports.size(), 2u) << "the importer's progress reaches the dialog";
    }
    // None of the four successful runs showed a box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ModelImportJob, RefusesOtherFormatsWithTheBoxAndEndsFailed)
{
    // The .gltf text is a well-formed minimal document, so its refusal comes from the extension
    // and not from the content. "noextension" is never written, yet it still gets the box.
    core_test::write_text(t / "scene.max", "not read");
    core_test::write_text(t / "box.gltf", R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[]}],"scene":0})");
    for (const char* name : {"scene.max", "box.gltf", "noextension"}) {
        // Cleared per name so that exactly one box per refused file can be asserted.
        boxes.shown.clear();
        EXPECT_FALSE(run(t / name)) << name;
        ASSERT_EQ(boxes.shown.size(), 1u) << name;
        EXPECT_EQ(boxes.shown[0].second, "Format not supported");
        EXPECT_TRUE(boxes.shown[0].first.StartsWith("This file format is not supported yet"));
        // A refused format sends no progress at all: its only report is (100, "Failed").
        EXPECT_EQ(dialog.reports, (std::vector<std::pair<std::int64_t, std::string>>{{100, "Failed"}})) << name;
    }
}

TEST_F(ModelImportJob, AFileThatDoesNotReadEndsFailedWithoutABox)
{
    // The .obj extension is accepted but the text does not parse. This failure path ends "Failed"
    // like a refusal, but without the box.
    core_test::write_text(t / "broken.obj", "this is not a model\n");
    EXPECT_FALSE(run(t / "broken.obj"));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(dialog.last(), std::make_pair(std::int64_t(100), std::string("Failed")));
}

// The "Import Failed" box names the file on a line of its own and gives the importer's
// reason without the importer's own naming of the file; bytes that are not UTF-8 show
// replaced, never as an empty text.
TEST(import_failure_message, names_the_file_and_gives_the_reason)
{
    // The \xe9 byte is not valid UTF-8 on its own, so every expected message shows it as U+FFFD.
    const fs::path file("/m/caf\xe9.fbx");
    struct case_t {
        const char* name;
        std::string reason;
        std::wstring message;
    };
    // An empty reason gives the not-supported wording. A reason that starts with "Import failed:
    // <this file> could not be imported: " loses that prefix, leaving only its tail under the file
    // line. Any other reason stays whole, including the same prefix when it names a different
    // file.
    const case_t cases[] = {
        {"refused format", "", L"Import Failed, format not supported\n\n/m/caf\uFFFD.fbx"},
        {"the importer's line", "Import failed: /m/caf\xe9.fbx could not be imported: unexpected type code: \xff",
         L"The model could not be imported.\n\n/m/caf\uFFFD.fbx\nunexpected type code: \uFFFD"},
        {"an exception's text", "std::bad_alloc", L"The model could not be imported.\n\n/m/caf\uFFFD.fbx\nstd::bad_alloc"},
        {"a line about another file stays whole", "Import failed: /m/other.fbx could not be imported: cut short",
         L"The model could not be imported.\n\n/m/caf\uFFFD.fbx\nImport failed: /m/other.fbx could not be imported: cut short"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::import_failure_message(file, c.reason).ToStdWstring(), c.message);
    }
}

} // namespace
