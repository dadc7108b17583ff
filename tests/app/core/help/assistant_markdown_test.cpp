/*
 * Checks streaming chat rendering. append_answer_markdown takes each arriving piece of an answer,
 * carries the markdown and answer text received so far, and rewrites the chat after a fixed label.
 * Splitting an answer at any byte must give the same chat as sending it whole. answer_html must
 * show raw HTML as text and turn ill-formed bytes into replacement characters, and
 * complete_utf8_length must hold back only a multi-byte sequence cut at the end.
 */
#include "app/core/help/assistant_markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fixed prefix each chat step must keep unchanged.
const std::string label = "<b>You:</b> hi<br><br><b>Lumivex:</b> ";

// The chat after the answer arrived in the given pieces.
std::string chat_after(const std::vector<std::string>& pieces, std::vector<std::string>* steps = nullptr)
{
    // markdown and answer start empty and carry state between calls; steps, when given, records
    // the chat after each piece.
    std::string chat = label, markdown, answer;
    for (const std::string& piece : pieces) {
        app::append_answer_markdown(chat, markdown, answer, piece);
        if (steps)
            steps->push_back(chat);
    }
    return chat;
}

// The answers mix multi-byte UTF-8 characters with emphasis, lists, inline code and a fenced
// block; the last is a single character alone.
const std::vector<std::string> answers = {
    "Hello *world*, caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80 done.\n\n- one\n- two\n",
    "*wor" "d* and `code`\n\n```\nfenced \xc3\xa9\n```\nafter\n",
    "\xe2\x9c\x93",
};

TEST(AssistantMarkdown, AnswerSplitAtAnyByteGivesTheSameChatAsSentWhole)
{
    for (const std::string& answer : answers) {
        const std::string whole = chat_after({answer});
        ASSERT_EQ(whole.compare(0, label.size(), label), 0);
        // Cuts run from 0 to the full size, so an empty first or last piece is covered too.
        for (std::size_t cut = 0; cut <= answer.size(); ++cut)
            EXPECT_EQ(chat_after({answer.substr(0, cut), answer.substr(cut)}), whole) << answer << " cut at " << cut;
        std::vector<std::string> bytes;
        for (char c : answer)
            bytes.emplace_back(1, c);
        std::vector<std::string> steps;
        // One byte per piece splits every multi-byte character.
        EXPECT_EQ(chat_after(bytes, &steps), whole) << answer;
        // Earlier text is never eaten while a character is incomplete, and a character cut
        // between pieces never shows as a replacement character.
        for (const std::string& step : steps) {
            EXPECT_EQ(step.compare(0, label.size(), label), 0);
            EXPECT_EQ(step.find("\xef\xbf\xbd"), std::string::npos) << step;
        }
    }
}

TEST(AssistantMarkdown, UnfinishedEmphasisShowsLiterallyThenEmphasised)
{
    std::vector<std::string> steps;
    chat_after({"*wor", "d*"}, &steps);
    // Unclosed emphasis shows as literal text first. The next step re-renders the whole answer,
    // replacing that text with the emphasised word.
    EXPECT_EQ(steps[0], label + "*wor</p>\n");
    EXPECT_EQ(steps[1], label + "<em>word</em></p>\n");
}

TEST(AssistantMarkdown, EmptyAnswerAddsNothing)
{
    EXPECT_EQ(chat_after({}), label);
    // An empty piece must add nothing after the label.
    EXPECT_EQ(chat_after({""}), label);
}

TEST(AssistantMarkdown, RawHtmlIsShownAsText)
{
    const std::string html = app::answer_html("<img src=\"https://127.0.0.1/x.png\"> <script>alert(1)</script>\n\n"
                                              "<div>block</div>\n");
    // Raw tags must not pass through; the script tag appears escaped as text instead.
    EXPECT_EQ(html.find("<img"), std::string::npos) << html;
    EXPECT_EQ(html.find("<script"), std::string::npos) << html;
    EXPECT_EQ(html.find("<div"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos) << html;
}

TEST(AssistantMarkdown, IllFormedBytesBecomeReplacementCharacters)
{
    // A stray continuation byte in the middle must not spoil the page's UTF-8.
    EXPECT_EQ(app::answer_html("a\x80z"), "a\xef\xbf\xbdz</p>\n");
}

TEST(AssistantMarkdown, CompleteLengthHoldsBackOnlyACutSequence)
{
    struct tcase {
        std::string bytes;
        std::size_t length;
    };
    // A cut sequence is left out of the length along with its lead byte, so "a\xc3" counts 1. A
    // stray continuation byte or a byte that cannot start a sequence counts as complete, so it is
    // passed on and later shown as a replacement rather than held back.
    for (const tcase& c : {tcase{"", 0}, tcase{"abc", 3}, tcase{"a\xc3", 1}, tcase{"a\xc3\xa9", 3},
                           tcase{"a\xe2\x9c", 1}, tcase{"a\xe2", 1}, tcase{"a\xe2\x9c\x93", 4},
                           tcase{"a\xf0\x9f\x98", 1}, tcase{"a\xf0\x9f\x98\x80", 5},
                           tcase{"a\x80", 2}, tcase{"a\xff", 2}, tcase{"\x80\x80\x80\x80", 4}})
        EXPECT_EQ(app::complete_utf8_length(c.bytes), c.length) << testing::PrintToString(c.bytes);
}

} // namespace
