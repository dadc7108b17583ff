/*
 * Builds the text of a box about an escaped exception and shows it through message_box. The
 * exception is rethrown to look for a std::exception inside it, which adds its demangled type and
 * message after the prefix.
 */
#include "app/core/log/exception_report.h"

#include "app/core/jobs/message_box.h"
#include "app/core/text/display_text.h"

#include <wx/intl.h>

#include <boost/core/demangle.hpp>

#include <typeinfo>

namespace app {
namespace {

// The std::exception inside `exception`, or null.
const std::exception* as_std(const std::exception_ptr& exception)
{
    try {
        // Rethrowing is the only portable way to see what an exception_ptr holds; the two catch
        // clauses sort it into std::exception or anything else.
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return &e; // the object lives as long as the exception_ptr holds it
    } catch (...) {
        return nullptr;
    }
}

} // namespace

wxString exception_report_text(const wxString& prefix, std::exception_ptr exception)
{
    if (const std::exception* e = exception ? as_std(exception) : nullptr)
        return prefix + wxString::FromUTF8(boost::core::demangle(typeid(*e).name())) + ": " + display_text(e->what());
    wxString text = prefix;
    if (text.EndsWith(": "))
        text.RemoveLast(2);
    return text;
}

void report_exception(const wxString& prefix, std::exception_ptr exception, bool only_std)
{
    // A null exception_ptr counts as no std::exception, so with only_std set it shows no box.
    if (only_std && !(exception && as_std(exception)))
        return;
    message_box(exception_report_text(prefix, exception), _("Message"));
}

} // namespace app
