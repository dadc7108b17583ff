// The import callback that turns fractions into progress-dialog reports.

#include "app/core/job_progress.h"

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
