// Built into every program of the AddressSanitizer build (tests, build tools, the program
// itself): options the sanitizer runtime reads before main, below any ASAN_OPTIONS given.
//
// intercept_tls_get_addr=0: the runtime of this compiler tracks the thread-local blocks of
// loaded libraries through __tls_get_addr and takes a block that starts 16 bytes into a page
// for one with the header older C libraries put before it; it then reads the block's
// address and length from the allocator's own chunk header, and the leak check at exit
// scans that made-up range and dies ("Tracer caught signal 11", no leak reported). The
// ray-tracing library that the render core loads keeps its thread-locals in such blocks,
// one per render and worker thread, so every program that renders hit this at random.
// Without the interception the blocks are still scanned: each is reachable from its
// thread's block vector, which hangs off the thread's static TLS.

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
