// Loads any bytes; what loads must save, reload and save again identically.

#include "NifDocument.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NifDocument doc;
    if (doc.LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size)) != 0)
        return 0;
    const std::string first = doc.SaveToBytes();
    NifDocument again;
    if (again.LoadFromBytes(first) != 0)
        std::abort();
    if (again.SaveToBytes() != first)
        std::abort();
    return 0;
}
