#pragma once

// Reads the importer's stream (see stream_format.h) as it arrives, in pieces of any size.
// A stream that breaks the format or its bounds throws stream_error at the piece that
// shows it; nothing is allocated beyond what the bytes received so far justify.

#include "model_io/model.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace model_io {

class stream_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class stream_reader {
public:
    // Takes the next piece of the stream. Throws stream_error for a malformed stream and
    // for bytes after the end or error record.
    void feed(const std::uint8_t* data, std::size_t bytes);

    // The stream ended with its end record: the model is complete.
    bool complete() const noexcept { return m_state == state_t::complete; }
    // The importer's own error message, when the stream ended with one.
    const std::optional<std::string>& error() const noexcept { return m_error; }
    // The last progress fraction reported, in [0, 1]; never goes back.
    float progress() const noexcept { return m_progress; }
    // The model read so far (complete after complete()).
    model_t take_model() { return std::move(m_model); }

private:
    enum class state_t { header, record_head, payload, complete, failed };

    void step();
    void next(state_t state, std::size_t wanted);
    void parse_record();
    void finish();

    state_t m_state = state_t::header;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_wanted = 8; // bytes the current part needs
    std::uint8_t m_tag = 0;
    model_t m_model;
    std::optional<std::string> m_error;
    float m_progress = 0.f;
};

// Reads a whole stream held in memory; throws stream_error when it is malformed or not
// complete, and std::runtime_error with the importer's message for an error record.
model_t decode_stream(const std::uint8_t* data, std::size_t bytes);

} // namespace model_io
