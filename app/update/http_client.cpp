/*
 * Runs HTTP transfers through libcurl: queued ones on one worker thread around a multi handle, and
 * the blocking GET on the caller's own thread. get_async and post_async build a session with
 * make_session and pass it to queue, which puts it in both `queued` and `transfers` under the lock
 * and wakes the worker. The worker's run loop moves queued sessions into `active`, drops cancelled
 * ones, drives the multi handle, and completes finished transfers only while they are still in
 * `transfers`. The destructor raises `stop`, after which run cleans up every handle left without
 * completions.
 */
#include "app/update/http_client.h"

#include <curl/curl.h>

#include <exception>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace {

// The longest the worker sleeps in curl_multi_poll when neither socket activity nor a wakeup
// arrives.
constexpr int poll_timeout_ms = 1000;

// Collects the header lines of every response, redirects included; returning the full count keeps
// libcurl going, as any other count aborts the transfer.
std::size_t receive_header(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* session = static_cast<http_client_t::session_t*>(target);
    session->header.append(data, size * count);
    return size * count;
}

// Refuses a body that grows past the limit even when the server announced no length
// (libcurl's own size check only sees an announced one).
std::size_t receive_body(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* session = static_cast<http_client_t::session_t*>(target);
    const std::size_t bytes = size * count;
    // A limit of zero means no limit. Example: with a limit of 1000, 900 bytes held and a 200-byte
    // piece, 1100 > 1000 raises the flag and aborts the transfer.
    if (session->max_body_bytes != 0 && session->body.size() + bytes > session->max_body_bytes) {
        session->body_too_large = true;
        return CURL_WRITEFUNC_ERROR;
    }
    session->body.append(data, bytes);
    return bytes;
}

// The body-limit abort is reported as a size overflow rather than as libcurl's generic write
// error.
int result_of(const http_client_t::session_t& session, CURLcode code)
{
    return session.body_too_large ? CURLE_FILESIZE_EXCEEDED : code;
}

void complete(http_client_t::session_t& session, int code)
{
    if (!session.completion)
        return;
    // A throwing completion must not take the worker, and with it every other transfer, down.
    try {
        session.completion(code, session.header, session.body);
    } catch (const std::exception& e) {
        std::cerr << "HTTP completion failed: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "HTTP completion failed" << std::endl;
    }
}

} // namespace

// The multi handle must exist before the worker starts, since run uses it at once; if the thread
// cannot start, the handle is cleaned up here.
http_client_t::http_client_t(http_options_t options) : transfer_options(std::move(options))
{
    init_http_library();
    multi = curl_multi_init();
    if (!multi)
        throw std::runtime_error("Cannot create the HTTP transfer set");
    try {
        worker = std::thread([this] { run(); });
    } catch (...) {
        curl_multi_cleanup(multi);
        throw;
    }
}

// Emptying `transfers` under the lock keeps every completion from running. The wakeup breaks
// curl_multi_poll, and the notify ends the wait. The join comes before curl_multi_cleanup because
// drop_all still uses the multi handle.
http_client_t::~http_client_t()
{
    {
        std::lock_guard lock(mutex);
        stop = true;
        transfers.clear();
    }
    curl_multi_wakeup(multi);
    wake.notify_one();
    worker.join();
    curl_multi_cleanup(multi);
}

http_options_t http_client_t::options() const
{
    std::lock_guard lock(mutex);
    return transfer_options;
}

void http_client_t::set_options(http_options_t options)
{
    std::lock_guard lock(mutex);
    transfer_options = std::move(options);
}

http_client_t::session_ptr http_client_t::make_session(const std::string& server, const std::string& path,
                                                       completion_t completion, method_t method) const
{
    auto session = std::make_shared<session_t>();
    session->completion = std::move(completion);
    const http_options_t options = this->options();
    session->max_body_bytes = options.max_body_bytes;
    // A POST goes to the part before the first "?" with the rest, exactly, as its body.
    std::string url = server + "/" + path;
    std::string body;
    if (method == method_t::post) {
        const std::size_t mark = url.find('?');
        if (mark != std::string::npos) {
            body = url.substr(mark + 1);
            url.erase(mark);
        }
    }
    // Last, so that nothing after it can throw and leave the handle behind.
    session->easy = curl_easy_init();
    if (!session->easy)
        throw std::runtime_error("Cannot create an HTTP transfer");
    curl_easy_setopt(session->easy, CURLOPT_URL, url.c_str());
    if (method == method_t::post) {
        // The size is set before COPYPOSTFIELDS, so libcurl copies exactly body.size() bytes, and
        // the local string may go.
        curl_easy_setopt(session->easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(session->easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    curl_easy_setopt(session->easy, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(session->easy, CURLOPT_HEADERFUNCTION, receive_header);
    curl_easy_setopt(session->easy, CURLOPT_HEADERDATA, session.get());
    curl_easy_setopt(session->easy, CURLOPT_WRITEFUNCTION, receive_body);
    curl_easy_setopt(session->easy, CURLOPT_WRITEDATA, session.get());
    apply_http_options(session->easy, options);
    return session;
}

void http_client_t::get_async(const std::string& server, const std::string& path, completion_t completion)
{
    queue(make_session(server, path, std::move(completion), method_t::get));
}

void http_client_t::post_async(const std::string& server, const std::string& path, completion_t completion)
{
    queue(make_session(server, path, std::move(completion), method_t::post));
}

void http_client_t::queue(session_ptr session)
{
    {
        std::lock_guard lock(mutex);
        // Nothing else knows the handle yet, so a failed push_back must clean it up here.
        try {
            queued.push_back(session);
        } catch (...) {
            curl_easy_cleanup(session->easy);
            throw;
        }
        // Should this fail, the worker finds the handed-over transfer not due and cleans it up.
        transfers.emplace(session->easy, std::move(session));
    }
    curl_multi_wakeup(multi);
    wake.notify_one();
}

// Only the worker may touch the multi handle, so in-flight handles are removed later in
// drop_cancelled; raising `cancelled` also satisfies the worker's wait predicate.
void http_client_t::cancel_all()
{
    {
        std::lock_guard lock(mutex);
        transfers.clear();
        cancelled = true;
    }
    curl_multi_wakeup(multi);
    wake.notify_one();
}

// The session stays alive across curl_easy_perform because the callbacks use its raw pointer. The
// handle is cleaned before the completion runs.
void http_client_t::get(const std::string& server, const std::string& path, const completion_t& completion)
{
    const session_ptr session = make_session(server, path, completion, method_t::get);
    const CURLcode code = curl_easy_perform(session->easy);
    curl_easy_cleanup(session->easy);
    session->easy = nullptr;
    complete(*session, result_of(*session, code));
}

void http_client_t::run()
{
    // The lock is held everywhere except around curl_multi_perform and curl_multi_poll, so callers
    // can queue or cancel while transfers run.
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stop || cancelled || !queued.empty() || !active.empty(); });
        if (stop)
            break;
        take_over_queued();
        drop_cancelled();
        if (active.empty())
            continue;

        lock.unlock();
        int running = 0;
        CURLMcode code = curl_multi_perform(multi, &running);
        lock.lock();
        // Finished transfers complete at once, not after the next wait.
        finish_done_transfers();
        // The loop polls only when there is nothing to apply; a queued transfer or a cancellation
        // goes straight back round the loop.
        if (code == CURLM_OK && !active.empty() && !stop && !cancelled && queued.empty()) {
            lock.unlock();
            code = curl_multi_poll(multi, nullptr, 0, poll_timeout_ms, nullptr);
            lock.lock();
        }
        // A failing transfer set would otherwise spin; let callers and time move on.
        if (code != CURLM_OK)
            wake.wait_for(lock, std::chrono::milliseconds(100));
    }
    drop_all();
}

void http_client_t::take_over_queued()
{
    // A session that was cancelled before the worker took it is missing from `transfers`, so its
    // handle is only cleaned up.
    for (session_ptr& session : queued) {
        const auto due = transfers.find(session->easy);
        if (due == transfers.end()) {
            curl_easy_cleanup(session->easy);
            continue;
        }
        if (curl_multi_add_handle(multi, session->easy) != CURLM_OK) {
            // Reported rather than left waiting for ever.
            transfers.erase(due);
            curl_easy_cleanup(session->easy);
            complete(*session, CURLE_FAILED_INIT);
            continue;
        }
        active.emplace(session->easy, std::move(session));
    }
    queued.clear();
}

void http_client_t::drop_cancelled()
{
    if (!cancelled)
        return;
    cancelled = false;
    // Active transfers still in `transfers` were queued after the cancel and stay; every other one
    // is removed without its completion.
    for (auto it = active.begin(); it != active.end();) {
        if (transfers.count(it->first)) {
            ++it;
            continue;
        }
        curl_multi_remove_handle(multi, it->first);
        curl_easy_cleanup(it->first);
        it = active.erase(it);
    }
}

void http_client_t::finish_done_transfers()
{
    int left = 0;
    // This runs with the lock held, so completions run under it too. Each handle leaves the multi
    // handle before it is cleaned.
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* const easy = message->easy_handle;
        const CURLcode code = message->data.result;
        const auto entry = active.find(easy);
        if (entry == active.end())
            continue;
        const session_ptr session = entry->second;
        active.erase(entry);
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        // A transfer cancelled since it finished is no longer due and stays silent.
        if (transfers.erase(easy))
            complete(*session, result_of(*session, code));
    }
}

void http_client_t::drop_all()
{
    // This runs only after `stop`: every remaining handle is freed, and no completion runs.
    for (const session_ptr& session : queued)
        curl_easy_cleanup(session->easy);
    queued.clear();
    for (const auto& [easy, session] : active) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    active.clear();
    transfers.clear();
}
