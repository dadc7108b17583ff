#pragma once

// The settings every HTTP transfer of the program is made with: the background client's
// transfers and the blocking package downloads alike.

#include <chrono>
#include <cstdint>
#include <string>

typedef void CURL;

struct http_options_t {
    // A PEM bundle of the certificate authorities that are trusted in place of the
    // system's; empty: the system's.
    std::string ca_file;
    // Longest wait for the connection, the TLS handshake included.
    std::chrono::milliseconds connect_timeout{15000};
    // A transfer that moves fewer than `stall_bytes_per_second` bytes per second for
    // `stall_time` is abandoned (result CURLE_OPERATION_TIMEDOUT), so a stalled server
    // never holds a caller for ever.
    long stall_bytes_per_second = 1;
    std::chrono::seconds stall_time{30};
    // Largest body accepted; a larger one ends the transfer with CURLE_FILESIZE_EXCEEDED.
    // 0: no limit (archives that the caller streams to a file).
    std::uint64_t max_body_bytes = std::uint64_t(16) << 20;
};

// Sets `options` and the fixed transfer policy on `easy`: HTTPS only, also for every
// redirect (at most 10 followed); peer and host verification on; no signals.
void apply_http_options(CURL* easy, const http_options_t& options);

// Makes libcurl's process-wide set-up once, before the first transfer; later calls do
// nothing. Safe to call from any thread.
void init_http_library();
