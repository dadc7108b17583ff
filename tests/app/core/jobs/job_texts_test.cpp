// A job on a progress dialog's thread reports and shows the words translated when its
// dialog's view was made on the GUI thread: it translates nothing itself (the catalogue is
// the GUI thread's), here shown by dropping the catalogue before the job runs.

#include "app/core/jobs/job_texts.h"

#include "app/core/application/app_manager.h"
#include "app/core/assets/model_import_job.h"
#include "app/core/assets/save_assets_job.h"
#include "app/core/jobs/job_progress.h"
#include "app/core/jobs/message_box.h"
#include "app/core/materials/folder_copy_job.h"

#include "support/test_catalogue.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = boost::filesystem;

// The English keys that the jobs report or show, with German texts that differ from them, so
// translated output is easy to tell apart.
const std::map<std::string, std::string> german{
    {"Initializing...", "Vorbereitung..."},
    {"Done", "Fertig"},
    {"Failed", "Fehlgeschlagen"},
    {"Error", "Fehler"},
    {"These files could not be copied:", "Diese Dateien wurden nicht kopiert:"},
    {"Format not supported", "Format nicht unterstützt"},
};

// Records each report and never cancels, so every job runs to its end.
class recording_dialog_t : public app::job_progress_t {
public:
    bool update(std::int64_t value, const std::string& message) override
    {
        reports.emplace_back(value, message);
        return true;
    }
    bool is_cancelled() const override { return false; }

    std::vector<std::pair<std::int64_t, std::string>> reports;
};

TEST(JobTexts, AreTranslatedWhenTheDialogIsMadeAndNotOnTheJobsThread)
{
    std::vector<std::pair<std::string, std::string>> boxes;
    // Message boxes are recorded instead of shown, and the handler always answers OK. The previous
    // handler is kept so it can be put back at the end.
    const auto previous = app::set_message_box_handler([&](const wxString& message, const wxString& caption, long) {
        boxes.emplace_back(message.utf8_string(), caption.utf8_string());
        return int(wxOK);
    });
    app::app_manager_t app{nullptr};
    // A unique path under the temp folder that the test does not create, so each job works on
    // inputs that are not there.
    const fs::path missing = fs::temp_directory_path() / fs::unique_path("job-texts-%%%%-%%%%");
    struct case_t {
        const char* what;
        std::function<void(app::job_progress_t&)> job;
        std::string first, last;
        std::pair<std::string, std::string> box; // message start and caption; none when empty
    };
    const case_t cases[] = {
        {"saving no assets", [&](app::job_progress_t& d) { app::save_assets_job(app, {}, missing, d); }, "Vorbereitung...", "Fertig", {}},
        {"importing a model of another format",
         [&](app::job_progress_t& d) {
             std::uint64_t count = 0;
             plexo::iptr<scenix::i_asset_t> result;
             // The .xyz extension is one the import does not support, so the job is expected to
             // fail and show one box.
             app::run_model_import_job(".xyz", missing / "a.xyz", nullptr, {&d}, count, result, d);
         },
         "Fehlgeschlagen", "Fehlgeschlagen", {"This file format", "Format nicht unterstützt"}},
        {"copying a file that is not there",
         [&](app::job_progress_t& d) { app::copy_files_job({missing / "a.png"}, missing, missing / "out", d); }, "a.png",
         "Fehlgeschlagen", {"Diese Dateien wurden nicht kopiert:", "Fehler"}},
    };
    for (const case_t& c : cases) {
        boxes.clear();
        // The German catalogue is in force only while the dialog is made. drop() removes it before
        // the job thread starts, so any text the job translated itself would come out in English
        // and fail the checks.
        test_support::scoped_catalogue_t catalogue(german);
        ASSERT_EQ(wxGetTranslation("Done"), "Fertig") << "the test catalogue is in force";
        recording_dialog_t dialog; // made on this thread, as the GUI thread makes it
        catalogue.drop();
        // The job runs on a thread of its own, like a dialog's job. join keeps the dialog and the
        // recorded boxes alive until the job ends.
        std::thread([&] { c.job(dialog); }).join();
        ASSERT_FALSE(dialog.reports.empty()) << c.what;
        EXPECT_EQ(dialog.reports.front().second, c.first) << c.what;
        EXPECT_EQ(dialog.reports.back().second, c.last) << c.what;
        if (c.box.first.empty()) {
            EXPECT_TRUE(boxes.empty()) << c.what;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.what;
            // rfind with start position 0 can only match at offset 0, so this checks the message
            // prefix.
            EXPECT_EQ(boxes[0].first.rfind(c.box.first, 0), 0u) << c.what << ": " << boxes[0].first;
            EXPECT_EQ(boxes[0].second, c.box.second) << c.what;
        }
    }
    // Removes anything a job may have made under the path, then puts back the earlier message box
    // handler.
    fs::remove_all(missing);
    app::set_message_box_handler(previous);
}

} // namespace
