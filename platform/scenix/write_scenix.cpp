/*
 * Saves and loads a scene graph as a binary file: an eight-byte header, then the scene
 * serializer's object stream. write_scenix writes a temporary file beside the target and renames
 * it over the target only after a clean close. read_scenix checks the header, reads one object,
 * requires it to be a scene graph, then sets its base folder and prepares it.
 */
#include "scenix/write_scenix.h"

#include "scenix/object_factory.h"
#include "scenix/scenix_serializer.h"
#include "temporary_file.h"

#include "plexo/basic_istream.h"
#include "plexo/basic_ostream.h"

#include <boost/make_shared.hpp>

#include <array>
#include <fstream>
#include <stdexcept>

namespace scenix {

namespace {

namespace fs = std::filesystem;

// "SCNX" and the format version 1, little-endian.
constexpr std::array<char, 8> head{'S', 'C', 'N', 'X', 1, 0, 0, 0};
// Both serializers get this value, so a reader must pass the same one the writer used.
constexpr int stream_version = 1;

} // namespace

void write_scenix(const fs::path& file, const plexo::iptr<i_asset_manager_t>& manager, const plexo::iptr<i_scenix_t>& graph)
{
    const auto serializable = plexo::iptr<plexo::i_serializable_t>::query(graph, plexo::iid_serializable);
    if (!serializable)
        throw std::invalid_argument("write_scenix: no scene graph to write");
    const fs::path temporary = detail::temporary_beside(file);
    try {
        {
            auto out = boost::make_shared<std::ofstream>(temporary, std::ios::binary | std::ios::trunc);
            if (!*out)
                throw std::runtime_error("cannot create " + temporary.string());
            out->write(head.data(), head.size());
            plexo::iptr<plexo::i_ostream_t> stream;
            plexo::basic_ostream_t::create({}, out, plexo::iid_ostream, stream.out());
            create_scenix_serializer(stream, stream_version, manager)->write_object(serializable);
            // Closing flushes the buffered data, so the check below also catches errors that
            // surface only at flush time.
            out->close();
            if (!*out)
                throw std::runtime_error("cannot write " + temporary.string());
        }
        // Reached only after a clean close, so a failed write never replaces an existing file.
        fs::rename(temporary, file);
    } catch (...) {
        // The error_code overload keeps a failed removal from throwing over the original
        // exception, which is rethrown below.
        std::error_code ec;
        fs::remove(temporary, ec);
        throw;
    }
}

plexo::iptr<i_scenix_t> read_scenix(const fs::path& file, const plexo::iptr<i_asset_manager_t>& manager)
{
    auto in = boost::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*in)
        throw std::runtime_error("cannot open " + file.string());
    std::array<char, 8> got{};
    // A short file fails the read itself; a full-length but different header fails the comparison.
    if (!in->read(got.data(), got.size()) || got != head)
        throw std::runtime_error(file.string() + " is no scene file of this version");
    plexo::iptr<plexo::i_istream_t> stream;
    plexo::basic_istream_t::create({}, in, plexo::iid_istream, stream.out());
    const auto object = create_scenix_serializer(stream, object_factory(), stream_version, manager)->read_object();
    auto graph = plexo::iptr<i_scenix_t>::query(object, iid_scenix);
    if (!graph)
        throw std::runtime_error(file.string() + " holds no scene graph");
    graph->set_base_folder(file.parent_path());
    graph->prepare_after_read();
    return graph;
}

} // namespace scenix
