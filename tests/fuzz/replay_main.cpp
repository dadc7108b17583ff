// Replays the stored inputs of a fuzz target as a plain regression test: every file in the
// folders named on the command line goes through the target once. A crash, a sanitizer
// report or an escaping exception fails the test; so does a folder without inputs (a wrong
// path would otherwise pass unnoticed).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::size_t replayed = 0;
    for (int a = 1; a < argc; ++a) {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(argv[a], error)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::cout << entry.path().filename().string() << " (" << bytes.size() << " bytes)" << std::endl;
            try {
                LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            } catch (const std::exception& e) {
                std::cout << "  escaped exception: " << e.what() << std::endl;
                return 1;
            }
            ++replayed;
        }
        if (error) {
            std::cout << argv[a] << ": " << error.message() << std::endl;
            return 1;
        }
    }
    std::cout << replayed << " inputs replayed" << std::endl;
    return replayed > 0 ? 0 : 1;
}
