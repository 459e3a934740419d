// Writes the fuzz seeds: small files built from the test fixtures.

#include "NifBytes.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes the bytes unchanged in binary mode; the stream is a temporary, so it is flushed and
// closed when this statement ends.
void Write(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    // Exits with 2 when no output directory is given.
    if (argc != 2)
        return 2;
    const std::filesystem::path dir = argv[1];
    // Also succeeds when the directory already exists, so a rerun simply overwrites the seeds.
    std::filesystem::create_directories(dir);
    using fixture::Bytes;
    // One seed per stream version, named raw83.nif and raw100.nif, so the fuzzers start from both
    // layouts.
    for (uint32_t stream : {83u, 100u}) {
        fixture::File f;
        f.streamVersion = stream;
        f.strings = {"Scene Root", "Shape"};
        f.Add("NiSeedRaw", Bytes().i32(0).u32(1).u32(1));
        f.Add("NiSeedRaw", Bytes().f32(1).f32(2));
        Write(dir, "raw" + std::to_string(stream) + ".nif", f.Data());
    }
    return 0;
}
