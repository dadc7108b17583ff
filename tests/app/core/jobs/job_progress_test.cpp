// The import callback that turns fractions into progress-dialog reports.

#include "app/core/jobs/job_progress.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class recording_dialog_t : public app::job_progress_t {
public:
    bool update(std::int64_t value, const std::string& message) override
    {
        reports.emplace_back(value, message);
        return !cancelled;
    }
    bool is_cancelled() const override { return cancelled; }

    std::vector<std::pair<std::int64_t, std::string>> reports;
    bool cancelled = false;
};

TEST(import_update_cb, places_the_fraction_in_its_slice_and_passes_the_cancel_on)
{
    recording_dialog_t dialog;
    // The second of three assets of a package: slice 1/6, import in slice 2.
    const app::import_update_cb_t progress{&dialog, 1.0f / 6.0f, 2.0f / 6.0f};
    EXPECT_TRUE(progress(0.0f, "Reading"));
    EXPECT_TRUE(progress(1.0f, "Reading"));
    dialog.cancelled = true;
    EXPECT_FALSE(progress(0.5f, "Reading"));
    ASSERT_EQ(dialog.reports.size(), 3u);
    EXPECT_EQ(dialog.reports[0].first, 33);
    EXPECT_EQ(dialog.reports[1].first, 50);
    EXPECT_EQ(dialog.reports[2].first, 41);
}

} // namespace

namespace {

TEST(package_save_cb, fills_the_second_half_of_the_assets_share)
{
    recording_dialog_t dialog;
    // The third asset (2 saved) of a package of four: s = 1 / 8.
    const app::package_save_cb_t progress{&dialog, 2, 0.125f, "chair.fbx"};
    for (float f : {0.0f, 0.5f, 1.0f})
        EXPECT_TRUE(progress(f));
    dialog.cancelled = true;
    EXPECT_FALSE(progress(0.25f));
    const std::vector<std::pair<std::int64_t, std::string>> expected = {{62, "chair.fbx"}, {68, "chair.fbx"}, {75, "chair.fbx"}, {65, "chair.fbx"}};
    EXPECT_EQ(dialog.reports, expected);
}

} // namespace
