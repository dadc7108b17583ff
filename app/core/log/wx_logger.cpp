/*
 * Gives the discarding log target its empty record handler.
 */
#include "app/core/log/wx_logger.h"

namespace app {

void wxLogger::DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) {}

} // namespace app
