#include "app/core/materials/material_file_writer.h"

#include "app/core/text/replace_file.h"

#include "plexo/any_map_io.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

namespace app {

void write_material(std::ostream& out, const plexo::any_map& material)
{
    out.write(material_file_header.data(), material_file_header.size());
    if (!out)
        throw std::runtime_error("cannot write the material file header");
    plexo::write(out, material);
    out.flush();
    if (!out)
        throw std::runtime_error("cannot write the material file");
}

void write_material_file(const boost::filesystem::path& file, const plexo::any_map& material)
{
    // Serialised in memory first, so that a map the writer cannot encode fails before
    // anything is made on the disk.
    std::ostringstream bytes(std::ios::binary);
    write_material(bytes, material);
    if (!replace_file(file, bytes.view()))
        throw std::runtime_error("cannot write the material file \"" + file.string() + "\"");
}

} // namespace app
