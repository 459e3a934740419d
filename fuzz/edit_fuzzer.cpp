// Loads any bytes and runs every edit step of brindlecut on what loads, then
// saves, reloads and saves again: no input may crash an edit, and what an
// edit writes must load again (and save back identically when every block
// was typed).

#include "NifDocument.hpp"
#include "OptimizeForSse.hpp"
#include "Steps.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The marker step announces each marker on standard output; the fuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NifDocument doc;
    if (doc.LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size)) != 0)
        return 0;
    RemoveEditorMarkers(doc);
    doc.PrettySortBlocks();
    doc.TrimTexturePaths();
    MirrorShapes(doc, true, false, false);
    RotateShapes(doc, 0, 0, 90);
    ScaleShapes(doc, 2, 0, 0);
    OffsetShapes(doc, 0, 0, 1);
    OptimizeForSse(doc, size % 2 == 0, true, true);
    const std::string first = doc.SaveToBytes();
    NifDocument again;
    if (again.LoadFromBytes(first) != 0)
        std::abort();
    // Raw blocks keep the bytes of the version they were read under; after a
    // conversion the reload may read them as typed blocks of the new version,
    // so only a file without them must save back identically.
    if (!doc.HasUnknownBlocks() && again.SaveToBytes() != first)
        std::abort();
    return 0;
}
