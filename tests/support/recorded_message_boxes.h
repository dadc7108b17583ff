#pragma once

// Message boxes answered by the test: each box's (message, caption) kept in order.

#include "app/core/jobs/message_box.h"

#include <wx/string.h>

#include <utility>
#include <vector>

namespace test_support {

using shown_boxes_t = std::vector<std::pair<wxString, wxString>>;

// Points the message boxes at `boxes`, each answered with `answer`; returns the handler it
// replaced, for the test to put back.
inline app::message_box_handler_t record_message_boxes(shown_boxes_t& boxes, int answer = wxOK)
{
    return app::set_message_box_handler([&boxes, answer](const wxString& message, const wxString& caption, long) {
        boxes.emplace_back(message, caption);
        return answer;
    });
}

} // namespace test_support
