/*
 * Tests that a stream buffer turns text written through a std::ostream into log messages, one per
 * line ended by a line feed, and that the app manager points std::cout and std::cerr at such a
 * buffer for its lifetime. Each test first sets up a log_capture_t and reads back only what was
 * logged after that point. A line reaches the log only if forwarding is on when its line feed
 * arrives and logging is not disabled at that moment. Text without a line feed waits in the buffer
 * until a later write ends the line.
 */
#include "app/core/application/app_manager.h"
#include "app/core/log/log_streambuf.h"

#include "app/core/core_test_support.h"

#include <gtest/gtest.h>

#include <wx/time.h>

#include <iostream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using core_test::log_capture_t;

// Converts each literal from UTF-8, so expectations with non-ASCII text compare against the same
// wxString values the buffer logs.
std::vector<wxString> utf8_texts(std::initializer_list<const char*> texts)
{
    std::vector<wxString> out;
    for (const char* text : texts)
        out.push_back(wxString::FromUTF8(text));
    return out;
}

TEST(LogStreambuf, HandsEachFinishedLineOverAsTheMessageItself)
{
    log_capture_t log;
    app::log_streambuf_t buffer;
    buffer.set_forwarding(true);
    std::ostream out(&buffer);

    // The percent signs must come out unchanged, because the line is logged as the message itself
    // and not used as a format string.
    out << "100% a%sb%d\n";
    out << "Gr\xC3\xBC\xC3\x9F" << "e \xE2\x9C\x93" << '\n';
    // Only the line feed ends a line, so the carriage return before it stays in the message.
    out << "carriage\r\n";
    // This text has no line feed, so it is held back and must not appear in the messages checked
    // next.
    out << "pending without line feed";

    EXPECT_EQ(log.messages(), utf8_texts({"100% a%sb%d", "Grüße ✓", "carriage\r"}));
    out << " ends here\n";
    EXPECT_EQ(log.messages().back(), "pending without line feed ends here");
}

TEST(LogStreambuf, InvalidBytesBecomeReplacementCharacters)
{
    log_capture_t log;
    app::log_streambuf_t buffer;
    buffer.set_forwarding(true);
    std::ostream out(&buffer);
    // Both the stray byte and the multi-byte sequence cut off at the line's end become one U+FFFD
    // each.
    out << "a\xFF" << "b\xC3\n";
    EXPECT_EQ(log.messages(), std::vector<wxString>{wxString(L"a\uFFFDb\uFFFD")});
}

TEST(LogStreambuf, DropsLinesFinishedBeforeForwardingStarts)
{
    log_capture_t log;
    app::log_streambuf_t buffer;
    std::ostream out(&buffer);
    // The line finished here is dropped. The unfinished half stays in the buffer and is logged
    // once forwarding is on and the line ends.
    out << "early\nhalf ";
    buffer.set_forwarding(true);
    out << "done\n";
    EXPECT_EQ(log.messages(), std::vector<wxString>{"half done"});
}

TEST(LogStreambuf, DropsLinesWhileLoggingIsOff)
{
    log_capture_t log;
    app::log_streambuf_t buffer;
    buffer.set_forwarding(true);
    std::ostream out(&buffer);
    {
        // wxLogNull turns logging off for its scope. A line finished inside that scope is lost and
        // is not logged later either.
        wxLogNull off;
        out << "hidden\n";
    }
    out << "shown\n";
    EXPECT_EQ(log.messages(), std::vector<wxString>{"shown"});
}

TEST(LogStreambuf, LinesCarryTheTimeTheyWereHandedOver)
{
    log_capture_t log;
    app::log_streambuf_t buffer;
    buffer.set_forwarding(true);
    std::ostream out(&buffer);
    // The record's timestamp must fall between these two UTC readings, which shows it is taken
    // when the line is handed over.
    const wxLongLong_t before = wxGetUTCTimeMillis().GetValue();
    out << "stamped\n";
    const wxLongLong_t after = wxGetUTCTimeMillis().GetValue();
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, wxLOG_Message);
    EXPECT_GE(records[0].timestamp_ms, before);
    EXPECT_LE(records[0].timestamp_ms, after);
}

TEST(LogStreambuf, DebugLinesPassOnlyWhenTheLogLevelLetsDebugThrough)
{
    log_capture_t log;
    const wxLogLevel level_before = wxLog::GetLogLevel();
    wxLog::SetLogLevel(wxLOG_Info); // the program's level
    // At the Info level the debug message is filtered out. When a message does pass, its percent
    // signs are kept as written.
    app::LogDebugMessage("dropped 100%");
    wxLog::SetLogLevel(wxLOG_Debug);
    app::LogDebugMessage("kept 100%");
    // Restores the global level so that later tests see the level they expect.
    wxLog::SetLogLevel(level_before);
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, wxLOG_Debug);
    EXPECT_EQ(records[0].text, "kept 100%");
    EXPECT_GT(records[0].timestamp_ms, 0);
}

TEST(LogStreambuf, AFreshBufferDoesNotInheritAnEarlierBuffersHalfLine)
{
    log_capture_t log;
    for (int round = 0; round < 2; ++round) {
        app::log_streambuf_t buffer; // likely at the same address each round
        buffer.set_forwarding(true);
        std::ostream out(&buffer);
        // Round 0 leaves an unfinished line in its buffer, and round 1's message must not start
        // with it.
        out << (round == 0 ? "left over" : "clean\n");
    }
    EXPECT_EQ(log.messages(), std::vector<wxString>{"clean"});
}

TEST(AppManager, CapturesStandardOutputAndErrorUntilItGoes)
{
    log_capture_t log;
    std::streambuf* const cout_before = std::cout.rdbuf();
    std::streambuf* const cerr_before = std::cerr.rdbuf();
    {
        // Building the manager redirects both standard streams to its log_buffer. Leaving the
        // scope destroys it and must restore the earlier buffers.
        app::app_manager_t manager(nullptr);
        EXPECT_EQ(std::cout.rdbuf(), manager.log_buffer.get());
        EXPECT_EQ(std::cerr.rdbuf(), manager.log_buffer.get());
        // Written before forwarding is on, so it is absent from the expected messages.
        std::cout << "before forwarding" << std::endl;
        manager.log_buffer->set_forwarding(true);
        std::cout << "from cout" << std::endl;
        std::cerr << "from cerr\n";
    }
    EXPECT_EQ(std::cout.rdbuf(), cout_before);
    EXPECT_EQ(std::cerr.rdbuf(), cerr_before);
    EXPECT_EQ(log.messages(), (std::vector<wxString>{"from cout", "from cerr"}));
}

} // namespace
