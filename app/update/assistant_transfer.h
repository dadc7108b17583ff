#pragma once

// One question to the assistant service: an HTTPS POST whose answer streams back in
// pieces. Runs on the caller's thread (the chat's worker) until the transfer ends.

#include "app/update/assistant_request.h"
#include "app/update/http_options.h"

#include <atomic>
#include <functional>
#include <string>

namespace app {

struct assistant_outcome_t {
    enum class end_t {
        answered, // the server sent its whole answer
        stopped,  // `stop` ended the transfer
        failed,   // no answer: see `error`
    };
    end_t end = end_t::failed;
    // For `failed`, one short line for the user (never the key, never the server's page).
    std::string error;
};

// Posts `question` (UTF-8) to the service and hands every piece of the answer's body to
// `piece`, in order, as it arrives. The transfer is HTTPS only, verifies the peer and host
// (trusting the service's CA file alone when it names one), follows no redirect, and is
// bounded by `options`' connect and stall time-outs; raising `stop` ends it within about a
// second even while the server sends nothing. A reply with a status other than 2xx hands
// on nothing and fails.
assistant_outcome_t post_assistant_question(const assistant_service_t& service, const std::string& thread_id,
                                            const std::string& question, const std::atomic<bool>& stop,
                                            const std::function<void(std::string)>& piece,
                                            http_options_t options = {});

} // namespace app
