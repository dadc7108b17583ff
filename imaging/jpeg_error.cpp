#include "imaging/jpeg_error.h"

#include <stdexcept>
#include <string>

namespace gilext {

jpeg_error_mgr* jpeg_install_errors(jpeg_error_manager& errors)
{
    jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
    manager->error_exit = &throw_jpeg_error;
    errors.message[0] = '\0';
    return manager;
}

void throw_jpeg_error(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<jpeg_error_manager*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->landing, 1);
}

void raise_jpeg_error(const jpeg_error_manager& errors)
{
    throw std::runtime_error(std::string(errors.message));
}

} // namespace gilext
