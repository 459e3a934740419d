// Runs the fuzz target over files and directories of inputs, without libFuzzer.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Only some targets set themselves up first.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    // The weak declaration leaves this address null when a target defines no initializer, and then
    // the call is skipped.
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        // The error-code form does not throw: a path that cannot be opened as a directory sets ec,
        // and is then run as one file.
        std::filesystem::recursive_directory_iterator it(argv[i], ec), end;
        auto run = [&](const std::filesystem::path& p) {
            std::ifstream f(p, std::ios::binary);
            // Reads the whole file; an unreadable file gives an empty input, which is still run
            // and counted.
            const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++count;
        };
        if (ec) {
            run(argv[i]);
            continue;
        }
        for (; it != end; ++it)
            if (it->is_regular_file())
                run(it->path());
    }
    std::fprintf(stderr, "replayed %zu inputs\n", count);
    // Fails when nothing was replayed, so an empty or mistyped corpus path does not pass silently.
    return count > 0 ? 0 : 1;
}
