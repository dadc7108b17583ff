/*
 * Sends one question to the assistant with libcurl and streams the answer back through a callback.
 * post_assistant_question builds the request, sets up an easy handle with the headers, the POST
 * body and two callbacks that share a transfer_state_t, then blocks in curl_easy_perform.
 * receive_piece passes body chunks to piece only while the status is 2xx and stop is unset, and
 * check_stop lets stop abort a silent transfer. stop is atomic, so another thread can set it while
 * perform runs. Afterwards the result is classified as stopped, failed with a user-facing message,
 * or answered.
 */
#include "app/update/assistant_transfer.h"

#include <curl/curl.h>

#include <memory>
#include <vector>

namespace app {
namespace {

// The pointers refer to post_assistant_question's arguments and are used only during
// curl_easy_perform.
struct transfer_state_t {
    CURL* easy = nullptr;
    const std::atomic<bool>* stop = nullptr;
    const std::function<void(std::string)>* piece = nullptr;
    long refused_status = 0; // a non-2xx status seen before the body
};

long response_status(CURL* easy)
{
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// A short return makes libcurl end the transfer with a write error.
std::size_t receive_piece(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* state = static_cast<transfer_state_t*>(user);
    if (state->stop->load(std::memory_order_relaxed))
        return 0;
    // The status is checked on each chunk. The first non-2xx chunk aborts the transfer with a
    // write error and keeps the status for the message.
    const long status = response_status(state->easy);
    if (status < 200 || status > 299) {
        // An error page is not an answer.
        state->refused_status = status;
        return 0;
    }
    // Chunk boundaries follow the network, not characters, so a UTF-8 sequence can be split across
    // two pieces.
    const std::size_t bytes = size * count;
    (*state->piece)(std::string(data, bytes));
    return bytes;
}

// Called about once a second even while nothing arrives, so Stop ends a silent transfer.
int check_stop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<transfer_state_t*>(user)->stop->load(std::memory_order_relaxed) ? 1 : 0;
}

// These deleters free the handle and the header list on every early return.
struct easy_deleter_t {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct list_deleter_t {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

assistant_outcome_t failed(std::string error) { return {assistant_outcome_t::end_t::failed, std::move(error)}; }

} // namespace

assistant_outcome_t post_assistant_question(const assistant_service_t& service, const std::string& thread_id,
                                            const std::string& question, const std::atomic<bool>& stop,
                                            const std::function<void(std::string)>& piece, http_options_t options)
{
    if (!service.configured())
        return failed("The assistant is not configured.");
    std::string url;
    std::vector<std::string> headers;
    std::string body;
    make_helper_request(service, thread_id, question, url, headers, body);

    init_http_library();
    const std::unique_ptr<CURL, easy_deleter_t> easy(curl_easy_init());
    if (!easy)
        return failed("The assistant request could not be made.");
    std::unique_ptr<curl_slist, list_deleter_t> header_list;
    for (const std::string& header : headers) {
        // Append returns the list head. On failure the old list is untouched and still owned. On
        // success, release followed by reset hands ownership to longer without freeing the nodes
        // it still heads.
        curl_slist* const longer = curl_slist_append(header_list.get(), header.c_str());
        if (!longer)
            return failed("The assistant request could not be made.");
        header_list.release();
        header_list.reset(longer);
    }

    transfer_state_t state{easy.get(), &stop, &piece};
    char error_text[CURL_ERROR_SIZE] = {};
    // options is a copy: the CA file and max_body_bytes override whatever the caller passed.
    options.ca_file = service.ca_file;
    options.max_body_bytes = 0;
    CURL* const e = easy.get();
    // Options applied after this call take precedence over the same options set here.
    apply_http_options(e, options);
    // The key goes with the request: a redirect must not carry it anywhere else.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // An explicit size means the body is not measured by strlen; body outlives the perform call.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, receive_piece);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &state);
    // libcurl calls the transfer-info callback only with progress enabled.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, check_stop);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);

    const CURLcode code = curl_easy_perform(e);
    // A stop counts only if the transfer did not complete; a transfer that finished OK despite
    // stop is judged normally.
    if (stop.load(std::memory_order_relaxed) && code != CURLE_OK)
        return {assistant_outcome_t::end_t::stopped, {}};
    // A 500 with a body is recorded by receive_piece and reported as "HTTP status 500" although
    // perform failed. A 404 with an empty body never reaches receive_piece, so perform returns OK
    // and the status is read here. A network failure has no refused status and gets libcurl's
    // error text, or its generic message if the buffer is empty.
    const long status = state.refused_status ? state.refused_status : response_status(e);
    if ((code == CURLE_OK || state.refused_status) && (status < 200 || status > 299))
        return failed("The assistant service answered with HTTP status " + std::to_string(status) + ".");
    if (code != CURLE_OK)
        return failed(std::string("The assistant service could not be reached: ") +
                      (error_text[0] ? error_text : curl_easy_strerror(code)));
    return {assistant_outcome_t::end_t::answered, {}};
}

} // namespace app
