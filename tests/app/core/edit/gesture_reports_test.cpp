// A row's reports to its page: every gesture ends exactly once, also when the end arrives
// from a modal question's event loop in the middle of a live step, and never after the
// page declined the gesture's last live step.

#include "app/core/edit/gesture_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using log_t = std::vector<std::string>;

struct page_t {
    log_t log;
    bool take = true;
    app::gesture_reports_t::report_t report(const std::string& what)
    {
        return [this, what] {
            log.push_back(what);
            return take;
        };
    }
};

TEST(GestureReports, AnEndArrivingDuringALiveStepFollowsItOnceOrNotAtAllWhenItWasDeclined)
{
    struct row_t {
        bool take;
        log_t expected;
    } rows[] = {
        {true, {"live 2 asks", "final 2"}},
        {false, {"live 2 asks"}},
    };
    for (const row_t& row : rows) {
        page_t page;
        app::gesture_reports_t reports;
        page.take = row.take;
        // The question's event loop delivers the drag's end, and a queued live step, while
        // the page is still deciding about the live step.
        const bool answer = reports.live([&] {
            page.log.push_back("live 2 asks");
            EXPECT_TRUE(reports.reporting());
            reports.live(page.report("live 3"));
            reports.final(page.report("final 2"));
            EXPECT_EQ(page.log.size(), 1u) << "nothing reported inside the live step";
            return page.take;
        });
        EXPECT_EQ(answer, row.take);
        EXPECT_EQ(page.log, row.expected) << row.take;
        EXPECT_FALSE(reports.reporting());

        // The next gesture, a lone click, reports as usual.
        page.take = true;
        page.log.clear();
        EXPECT_TRUE(reports.final(page.report("click")));
        EXPECT_EQ(page.log, log_t{"click"});
    }
}

TEST(GestureReports, TheEndOfADeclinedDragReportsNothingAndTheNextDragStartsClean)
{
    page_t page;
    app::gesture_reports_t reports;
    EXPECT_TRUE(reports.live(page.report("live 1")));
    page.take = false;
    EXPECT_FALSE(reports.live(page.report("live 2")));
    EXPECT_FALSE(reports.final(page.report("release"))) << "the refusal ended the gesture";
    EXPECT_EQ(page.log, (log_t{"live 1", "live 2"}));

    page.take = true;
    EXPECT_TRUE(reports.live(page.report("live 3")));
    EXPECT_TRUE(reports.final(page.report("release 2")));
    EXPECT_EQ(page.log.back(), "release 2");
}

TEST(GestureReports, ATypedValueIsOneGestureAndADeclinedOneLeavesNothingBehind)
{
    page_t page;
    app::gesture_reports_t reports;
    EXPECT_TRUE(reports.edit(page.report("typed live"), page.report("typed final")));
    EXPECT_EQ(page.log, (log_t{"typed live", "typed final"}));

    page.log.clear();
    page.take = false;
    EXPECT_FALSE(reports.edit(page.report("typed live"), page.report("typed final")));
    EXPECT_EQ(page.log, log_t{"typed live"});
    page.take = true;
    EXPECT_TRUE(reports.final(page.report("click"))) << "a later click is a gesture of its own";
    EXPECT_EQ(page.log.back(), "click");
}

} // namespace
