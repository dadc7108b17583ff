#pragma once

// The assistant's answers arrive as Markdown in pieces of any size: each piece re-renders
// the whole answer, whose HTML replaces the previous rendering at the end of the chat page.
// Every text here is UTF-8.

#include <string>
#include <string_view>

namespace app {

// The length of `bytes` without a UTF-8 sequence cut off at its end (a lead byte whose
// continuation bytes have not all arrived). Ill-formed bytes elsewhere are left alone.
std::size_t complete_utf8_length(std::string_view bytes);

// CommonMark to HTML. Raw HTML in the Markdown is shown as text, never passed on; ill-formed
// UTF-8 becomes U+FFFD. A leading "<p>" is dropped so that the answer's first paragraph
// continues the speaker's label.
std::string answer_html(std::string_view markdown);

// Adds `piece` to `markdown` and replaces the answer's previous HTML (`answer_html`, which
// `chat_html` ends with) by the rendering of the whole Markdown received so far. A
// sequence cut at the piece's end is held back until its rest arrives, so a piece ending
// inside a character changes nothing yet loses nothing.
void append_answer_markdown(std::string& chat_html, std::string& markdown, std::string& answer_html,
                            std::string_view piece);

} // namespace app
