// lumivex_importer: reads one model file with assimp and writes it to file descriptor 3 as
// the importer stream. The program starts it for every import, with limits on address
// space and processor time already set for the model file's size, so that whatever the
// file does to the reading library ends here and not in the program. As side files open,
// the importer raises its own (soft) limits to the budget of all the bytes it reads, up
// to the ceilings (hard limits) the program set.
//
//   lumivex_importer <model file>     (stream on descriptor 3; exit 0 after a complete model,
//                                      1 after an error record, 2 for bad use, 3 when the
//                                      stream cannot be written)

#include "model_io/assimp_reader.h"
#include "model_io/import_budget.h"
#include "model_io/stream_writer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int stream_fd = 3;

// Buffered writes to the stream; a reader that went away ends the program at once.
class fd_sink {
public:
    void write(const void* data, std::size_t bytes)
    {
        if (m_buffer.size() + bytes > capacity)
            flush();
        if (bytes >= capacity)
            put(static_cast<const char*>(data), bytes);
        else
            m_buffer.insert(m_buffer.end(), static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
    }
    void flush()
    {
        put(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr std::size_t capacity = 1 << 16;

    static void put(const char* p, std::size_t n)
    {
        while (n > 0) {
            const ssize_t w = ::write(stream_fd, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ::_exit(3);
            p += w;
            n -= std::size_t(w);
        }
    }

    std::vector<char> m_buffer = std::vector<char>(0);
};

// Raises the soft limit of `resource` to `wanted`, never past the hard limit (for processor
// time a second below it: the hard limit is the kill). Limits only ever grow here.
void raise_limit(int resource, std::uint64_t wanted, std::uint64_t below_hard)
{
    rlimit r{};
    if (::getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return;
    const rlim_t top = r.rlim_max == RLIM_INFINITY ? rlim_t(wanted) : r.rlim_max - std::min<rlim_t>(r.rlim_max, below_hard);
    const rlim_t next = std::min<rlim_t>(rlim_t(wanted), top);
    if (next > r.rlim_cur) {
        r.rlim_cur = next;
        ::setrlimit(resource, &r);
    }
}

void grow_limits(std::uint64_t total_bytes)
{
    const model_io::import_budget_t budget = model_io::import_budget(total_bytes);
    raise_limit(RLIMIT_AS, budget.address_space_bytes, 0);
    raise_limit(RLIMIT_CPU, budget.cpu_seconds, 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || ::fcntl(stream_fd, F_GETFD) < 0) {
        std::fprintf(stderr, "usage: lumivex_importer <model file>  (the stream goes to descriptor 3)\n");
        return 2;
    }
    fd_sink sink;
    model_io::stream_writer writer([&](const void* data, std::size_t bytes) { sink.write(data, bytes); });
    int status = 0;
    try {
        float sent = -1.f;
        const auto model = model_io::read_model(argv[1], [&](float f) {
            if (f >= sent + 0.01f || f >= 1.f) { // a report per percent is plenty
                writer.progress(f);
                sent = f;
                sink.flush();
            }
            return true;
        }, grow_limits);
        writer.model(model);
    } catch (const std::bad_alloc&) {
        writer.error("out of memory");
        status = 1;
    } catch (const std::exception& e) {
        writer.error(e.what());
        status = 1;
    }
    sink.flush();
    return status;
}
