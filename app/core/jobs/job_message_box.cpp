#include "app/core/jobs/job_message_box.h"

#include "app/core/jobs/message_box.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <future>

namespace app {

int job_message_box(const wxString& message, const wxString& caption, long style)
{
    // The application object as the base library knows it: wxTheApp would name the
    // window library's class, which this library does not link.
    wxAppConsole* const application = wxAppConsole::GetInstance();
    if (wxThread::IsMain() || !application)
        return message_box(message, caption, style);
    std::promise<int> answer;
    auto result = answer.get_future();
    // Copies of the texts: wxString is not safe to share between threads.
    const wxString text(message.ToStdWstring()), title(caption.ToStdWstring());
    application->CallAfter([&answer, text, title, style] {
        try {
            answer.set_value(message_box(text, title, style));
        } catch (...) {
            answer.set_exception(std::current_exception());
        }
    });
    return result.get();
}

} // namespace app
