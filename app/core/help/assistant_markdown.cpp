#include "app/core/help/assistant_markdown.h"

#include "app/core/text/utf8_text.h"

#include <md4c-html.h>

namespace app {
namespace {

// The length a sequence has from its lead byte; 0 for a continuation or invalid byte.
std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}

void collect(const MD_CHAR* text, MD_SIZE size, void* user) { static_cast<std::string*>(user)->append(text, size); }

} // namespace

std::size_t complete_utf8_length(std::string_view bytes)
{
    // Only the last three bytes can belong to an unfinished sequence.
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xc0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        const std::size_t wanted = sequence_length(byte);
        return wanted > back ? size - back : size;
    }
    return size;
}

std::string answer_html(std::string_view markdown)
{
    // Lossy decoding first: the chat page must stay one well-formed UTF-8 text, or the
    // whole page would fail to convert for the view.
    const std::string text = to_utf8(decode_utf8_lossy(markdown));
    std::string html;
    md_html(text.data(), static_cast<MD_SIZE>(text.size()), collect, &html, MD_FLAG_NOHTML, 0);
    if (html.size() > 2 && html.compare(0, 3, "<p>") == 0)
        html.erase(0, 3);
    return html;
}

void append_answer_markdown(std::string& chat_html, std::string& markdown, std::string& answer,
                            std::string_view piece)
{
    markdown.append(piece);
    // Cut exactly what the previous rendering added, and only when the page still ends
    // with it.
    if (chat_html.size() >= answer.size() &&
        chat_html.compare(chat_html.size() - answer.size(), answer.size(), answer) == 0)
        chat_html.resize(chat_html.size() - answer.size());
    answer = answer_html(std::string_view(markdown).substr(0, complete_utf8_length(markdown)));
    chat_html += answer;
}

} // namespace app
