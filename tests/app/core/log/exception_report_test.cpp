#include "app/core/log/exception_report.h"

#include "app/core/core_test_support.h"

#include <new>
#include <stdexcept>
#include <string>

namespace app_test {
// A type of the program's own, to see a namespaced name demangled.
struct document_error : std::logic_error {
    using std::logic_error::logic_error;
};
} // namespace app_test

namespace {

template <class E>
std::exception_ptr thrown(E e)
{
    try {
        throw e;
    } catch (...) {
        return std::current_exception();
    }
}

TEST(exception_report, text_names_the_dynamic_type_and_message)
{
    const struct {
        std::exception_ptr exception;
        const char* prefix;
        const char* text;
    } cases[] = {
        {thrown(std::runtime_error("boom")), "Unhandled Exception in Main Loop: ",
         "Unhandled Exception in Main Loop: std::runtime_error: boom"},
        // A pointer to an exception is no exception object: no type, no message.
        {thrown<std::exception*>(nullptr), "Unhandled Exception in OnInit: ", "Unhandled Exception in OnInit"},
        // Found as std::exception, named by what it is.
        {thrown(app_test::document_error("no camera")), "Unhandled Exception in OnExit: ",
         "Unhandled Exception in OnExit: app_test::document_error: no camera"},
        {thrown(std::bad_alloc()), "Unhandled Exception in App::App: ",
         "Unhandled Exception in App::App: std::bad_alloc: std::bad_alloc"},
        {thrown(42), "Unhandled Exception in App::~App: ", "Unhandled Exception in App::~App"},
        // A message quoting bytes of a damaged file shows them replaced, the rest as it was.
        {thrown(std::runtime_error("unexpected type code: \xff")), "Unhandled Exception in Main Loop: ",
         "Unhandled Exception in Main Loop: std::runtime_error: unexpected type code: \xef\xbf\xbd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::exception_report_text(c.prefix, c.exception).utf8_string(), c.text);
}

TEST(exception_report, boxes_titled_message_and_the_loop_rule_for_other_types)
{
    core_test::message_boxes_t boxes;
    app::report_exception("Unhandled Exception in OnInit: ", thrown(std::out_of_range("index 3")));
    app::report_exception("Unhandled Exception in OnInit: ", thrown(7));
    app::report_exception("Unhandled Exception in Main Loop: ", thrown(7), true);
    app::report_exception("Unhandled Exception in Main Loop: ", thrown(std::runtime_error("x")), true);
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].first, "Unhandled Exception in OnInit: std::out_of_range: index 3");
    EXPECT_EQ(boxes.shown[0].second, "Message");
    EXPECT_EQ(boxes.shown[1].first, "Unhandled Exception in OnInit");
    EXPECT_EQ(boxes.shown[2].first, "Unhandled Exception in Main Loop: std::runtime_error: x");
}

} // namespace
