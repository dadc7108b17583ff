/*
 * Fills a job's words through wxWidgets' _() lookup in the current language and stores them as
 * UTF-8. A job on another thread then only reads finished strings.
 */
#include "app/core/jobs/job_texts.h"

#include <wx/intl.h>

namespace app {

job_texts_t job_texts_t::translated()
{
    job_texts_t t;
    // The English literal is the lookup key, so changing its wording drops its existing
    // translations.
    t.initializing = _("Initializing...").utf8_string();
    t.cancelled = _("Cancelled").utf8_string();
    t.done = _("Done").utf8_string();
    t.failed = _("Failed").utf8_string();
    t.error = _("Error").utf8_string();
    t.unknown_error = _("unknown error").utf8_string();
    t.unknown_asset = _("Unknown Asset").utf8_string();
    t.unknown_material = _("Unknown Material").utf8_string();
    // The trailing ": " and "\n" belong to the translated text, because callers append a name or a
    // list after it.
    t.cannot_save_asset = _("Cannot save asset: ").utf8_string();
    t.cannot_find_asset = _("Cannot find asset: ").utf8_string();
    t.package_not_made = _("The package could not be made:\n").utf8_string();
    t.files_not_copied = _("These files could not be copied:").utf8_string();
    // The two adjacent literals join into one key before the lookup.
    t.format_not_supported = _("This file format is not supported yet, please export from your modeler to another format. "
                                  "For best result, .fbx format is recommended.").utf8_string();
    t.format_not_supported_caption = _("Format not supported").utf8_string();
    return t;
}

} // namespace app
