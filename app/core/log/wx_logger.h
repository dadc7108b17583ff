#pragma once

#include <wx/log.h>

namespace app {

// A log target that discards every record. It sits behind the hidden "Debug" log window,
// so that messages end there and never reach the toolkit's default message boxes.
class wxLogger : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;
};

} // namespace app
