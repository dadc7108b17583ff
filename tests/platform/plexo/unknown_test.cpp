/*
 * Checks the component rules for interface queries and reference counts with widget_t, which
 * inherits two interfaces and keeps a single count for both. The destructor bumps a counter owned
 * by the test, so deletion can be observed directly. Further tests trace how iptr copies,
 * assignments, moves, adoption and conversions change the count, how iptr orders pointers in a
 * set, and how a uany map answers queries and reports a missing key.
 */
#include "plexo/any_map.h"
#include "plexo/unknown.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using plexo::guid_t;
using plexo::iptr;

// No interface answers iid_other, so it serves as the id every query must refuse.
const guid_t iid_alpha = plexo::parse_guid("{A1A1A1A1-0000-4000-8000-000000000001}");
const guid_t iid_beta = plexo::parse_guid("{B2B2B2B2-0000-4000-8000-000000000002}");
const guid_t iid_other = plexo::parse_guid("{C3C3C3C3-0000-4000-8000-000000000003}");

struct i_alpha_t : plexo::i_unknown_t {
    virtual int alpha() = 0;
};
struct i_beta_t : plexo::i_unknown_t {
    virtual int beta() = 0;
};

// A component with two interfaces: one sub-object each, one count for the object.
class widget_t final : public i_alpha_t, public i_beta_t {
public:
    explicit widget_t(int& destroyed) : m_destroyed(destroyed) {}
    ~widget_t() override { ++m_destroyed; }

    // The unknown id returns the alpha sub-object, so identity comparisons use that address while
    // beta sits at another.
    bool query_interface(const guid_t& iid, void** out) override
    {
        plexo::clear_out(out);
        if (iid == plexo::iid_unknown || iid == iid_alpha)
            return plexo::answer<i_alpha_t>(out, this);
        if (iid == iid_beta)
            return plexo::answer<i_beta_t>(out, this);
        return false;
    }
    long add_ref() override { return m_count.increment(); }
    long release() override
    {
        const long n = m_count.decrement();
        if (n == 0)
            delete this;
        return n;
    }
    int alpha() override { return 1; }
    int beta() override { return 2; }
    // Reads the count without changing it, so tests can check it between steps.
    long count() const { return m_count.count(); }

private:
    plexo::ref_count_t m_count;
    // Refers to the test's counter, which must outlive the widget.
    int& m_destroyed;
};

TEST(QueryInterface, AnswersUnknownWithThePrimaryAndEachIdWithItsSubObject)
{
    int destroyed = 0;
    auto* w = new widget_t(destroyed);
    const iptr<i_alpha_t> alpha(w);
    const auto unknown = iptr<plexo::i_unknown_t>::query(alpha, plexo::iid_unknown);
    const auto beta = iptr<i_beta_t>::query(alpha, iid_beta);
    ASSERT_TRUE(unknown && beta);
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(static_cast<i_alpha_t*>(w)));
    EXPECT_EQ(static_cast<void*>(beta.get()), static_cast<void*>(static_cast<i_beta_t*>(w)));
    EXPECT_NE(static_cast<void*>(beta.get()), static_cast<void*>(alpha.get()));
    EXPECT_EQ(beta->beta(), 2);
    // Three references: alpha, unknown and beta each hold one, so creating an iptr from a raw
    // pointer adds one.
    EXPECT_EQ(w->count(), 3);
}

TEST(QueryInterface, UnknownIdLeavesOutNullAndReleasesWhatItHeld)
{
    int destroyed = 0;
    auto* first = new widget_t(destroyed);
    auto* second = new widget_t(destroyed);
    const iptr<i_alpha_t> keep_second(second);

    iptr<i_beta_t> out(first); // out holds the only reference to `first`
    // out.out() releases the reference to first before the call, so first is destroyed even though
    // the query on second fails.
    EXPECT_FALSE(second->query_interface(iid_other, out.out()));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(destroyed, 1) << "the reference held in *out must be released";
    EXPECT_EQ(second->count(), 1) << "a failed query adds no reference";

    // A null source gives a null result.
    EXPECT_EQ(iptr<i_beta_t>::query(iptr<i_alpha_t>(), iid_beta), nullptr);
}

TEST(QueryInterface, TwoInterfacesOfOneObjectShareOneCount)
{
    int destroyed = 0;
    iptr<i_alpha_t> alpha(new widget_t(destroyed));
    iptr<i_beta_t> beta = iptr<i_beta_t>::query(alpha, iid_beta);
    ASSERT_TRUE(beta);

    // Dropping alpha leaves beta's reference, and the shared count keeps the whole object alive.
    alpha.reset();
    EXPECT_EQ(destroyed, 0) << "the beta reference keeps the object alive";
    EXPECT_EQ(beta->beta(), 2);
    beta.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(Iptr, CopiesAssignmentsAdoptionAndOrderKeepTheCountRight)
{
    int destroyed = 0;
    auto* w = new widget_t(destroyed);
    iptr<i_alpha_t> a(w);
    {
        iptr<i_alpha_t> b = a;      // copy adds
        iptr<i_alpha_t> c;
        c = b;                      // assignment adds
        EXPECT_EQ(w->count(), 3);
        // The move releases c's own reference and takes b's without adding, so the count falls
        // from 3 to 2.
        c = std::move(b);           // move transfers; c's old reference released
        EXPECT_EQ(w->count(), 2);
        EXPECT_EQ(b, nullptr);
        iptr<plexo::i_unknown_t> base = c; // derived to base conversion adds
        EXPECT_EQ(w->count(), 3);
    }
    // Leaving the scope releases c and base, leaving only a.
    EXPECT_EQ(w->count(), 1);

    w->add_ref();
    // The count rises to 2 from add_ref alone; adopt adds nothing, and the two releases below
    // bring it to zero and delete the widget.
    auto adopted = iptr<i_alpha_t>::adopt(w); // takes the reference without adding
    EXPECT_EQ(w->count(), 2);
    adopted.reset();
    a = nullptr;
    EXPECT_EQ(destroyed, 1);

    // iptrs order by pointer, so a set of them holds each object once.
    int d2 = 0;
    iptr<i_alpha_t> x(new widget_t(d2)), y(new widget_t(d2));
    // x appears twice but orders equal to itself, so the set keeps two entries.
    std::set<iptr<i_alpha_t>> set{x, y, x};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(x < y || y < x);
}

TEST(UanyMap, HoldsItsMapAndFollowsTheQueryRules)
{
    auto map = plexo::make_uany_map({{"k", 1}});
    EXPECT_EQ(boost::any_cast<int>(map->get().at("k")), 1);
    EXPECT_TRUE(iptr<plexo::i_uany_map_t>::query(map, plexo::iid_uany_map));
    EXPECT_TRUE(iptr<plexo::i_unknown_t>::query(map, plexo::iid_unknown));
    EXPECT_FALSE(iptr<plexo::i_unknown_t>::query(map, plexo::iid_serializer));

    const plexo::key_not_found e(plexo::ustring("roughness"));
    // The message is a fixed prefix followed by the key, and key() returns the key as given.
    EXPECT_STREQ(e.what(), "key not found in any_map: roughness");
    EXPECT_EQ(e.key(), plexo::ustring("roughness"));
}

} // namespace
