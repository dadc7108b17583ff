#pragma once

// Writes the importer's stream (see stream_format.h) to a byte sink.

#include "model_io/model.h"
#include "model_io/stream_format.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace model_io {

class stream_writer {
public:
    using sink_t = std::function<void(const void* data, std::size_t bytes)>;

    // Writes the header at once.
    explicit stream_writer(sink_t sink);

    void progress(float fraction);
    void error(const std::string& message);
    // Every record of the model, then the end record. Throws std::length_error when one
    // record would exceed the format's bounds.
    void model(const model_t& m);

private:
    void record(record_tag tag, const std::vector<std::uint8_t>& payload);

    sink_t m_sink;
};

// A whole stream for `m` in memory (tests and fuzz seeds).
std::vector<std::uint8_t> encode_stream(const model_t& m);

} // namespace model_io
