#pragma once

// The program's background HTTP client: one worker thread drives any number of concurrent
// transfers; callers queue a GET or a POST with a completion and return at once, or run a
// blocking GET on their own thread. The client hands each completion the transfer's
// result, the received header lines and the body; it never looks at the HTTP status.

#include "app/update/http_options.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef void CURLM;

class http_client_t {
public:
    // Result code (libcurl's CURLcode: 0 when the exchange completed, whatever status the
    // server answered with), header text (the header lines of every response, redirects
    // included), body text.
    using completion_t = std::function<void(int, const std::string&, const std::string&)>;

    // One transfer.
    struct session_t {
        CURL* easy = nullptr;
        std::string header;
        std::string body;
        completion_t completion;
        std::uint64_t max_body_bytes = 0;
        bool body_too_large = false;
    };

    // Starts the worker. Throws std::runtime_error when libcurl cannot be set up and
    // std::system_error when the thread cannot be started.
    explicit http_client_t(http_options_t options = {});
    // Drops every transfer still queued or in flight without its completion and returns
    // once the worker has ended. Never call it from a completion.
    ~http_client_t();
    http_client_t(const http_client_t&) = delete;
    http_client_t& operator=(const http_client_t&) = delete;

    // The request address is server + "/" + path, unchanged. The completion runs later on
    // the worker thread with the client's lock held: it must not call back into this
    // client, and should copy what it needs and hand the work to another thread.
    void get_async(const std::string& server, const std::string& path, completion_t completion);
    // A POST to the part of server + "/" + path before its first "?", the rest as body.
    void post_async(const std::string& server, const std::string& path, completion_t completion);
    // A GET on the caller's thread; the completion runs on that thread before this returns.
    void get(const std::string& server, const std::string& path, const completion_t& completion);
    // Forgets every queued transfer: none of their completions will ever run.
    void cancel_all();

    // The options of transfers set up from now on.
    http_options_t options() const;
    void set_options(http_options_t options);

private:
    enum class method_t { get, post };
    using session_ptr = std::shared_ptr<session_t>;

    session_ptr make_session(const std::string& server, const std::string& path, completion_t completion,
                             method_t method) const;
    void queue(session_ptr session);
    void run();
    void take_over_queued();
    void drop_cancelled();
    void finish_done_transfers();
    void drop_all();

    CURLM* multi = nullptr;
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    // The asynchronous transfers whose completion is still due; a transfer leaves it when
    // it completes or is cancelled. Only what is in here ever completes.
    std::map<CURL*, session_ptr> transfers;
    // Only the worker uses the multi handle. Callers hand new transfers over in `queued`,
    // and cancellations by emptying `transfers` and raising `cancelled`; the worker applies
    // both under the lock and keeps what it added to the multi handle in `active`.
    std::vector<session_ptr> queued;
    bool cancelled = false;
    std::map<CURL*, session_ptr> active;
    http_options_t transfer_options;
    std::thread worker;
};
