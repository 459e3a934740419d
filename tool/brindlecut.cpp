// brindlecut: reads one NIF file, applies the edit steps its options ask for,
// in one fixed order, and writes the result to a second file.

#include "NifDocument.hpp"
#include "OptimizeForSse.hpp"
#include "Steps.hpp"

#include <cxxopts.hpp>

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

// Boolean and float fields are bound straight into the parser by DeclareOptions, so parsing fills
// them; input and output are copied in by Run afterwards.
struct OptimizerOptions {
    bool removeEditorMarker = false;
    bool prettySortBlocks = false;
    bool trimTexturesPath = false;
    bool mirrorX = false;
    bool mirrorY = false;
    bool mirrorZ = false;
    float rotateX = 0.0f;
    float rotateY = 0.0f;
    float rotateZ = 0.0f;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    float scaleZ = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float offsetZ = 0.0f;
    bool optimizeForSse = false;
    bool isHeadPart = false;
    bool noRemoveParallax = false;
    bool noCalcBounds = false;
    bool forceOptimization = false;
    std::string input;
    std::string output;
};

// stat also succeeds for a directory, so a directory input passes this check and is refused later
// by the version check.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// NaN counts as given, like any value other than 0.
bool Given(float a, float b, float c) {
    // Compares with ==, so -0.0 also counts as not given.
    return a != 0.0f || b != 0.0f || c != 0.0f;
}

void DeclareOptions(cxxopts::Options& options, OptimizerOptions& o) {
    using cxxopts::value;
    options.positional_help("[optional args]").show_positional_help();
    // An empty string as the last argument of each entry gives no argument help text. Input and
    // output are not bound to fields, so their values are read from the parse result.
    options.add_options("")
        ("remove-editor-marker", "remove Editor Marker", value<bool>(o.removeEditorMarker), "")
        ("pretty-sort-blocks", "pretty sort blocks", value<bool>(o.prettySortBlocks), "")
        ("trim-textures-path", "trim textures path", value<bool>(o.trimTexturesPath), "")
        ("mirror-shape-x", "mirror shape over x axis", value<bool>(o.mirrorX), "")
        ("mirror-shape-y", "mirror shape over y axis", value<bool>(o.mirrorY), "")
        ("mirror-shape-z", "mirror shape over z axis", value<bool>(o.mirrorZ), "")
        ("rotate-shape-x", "rotate shape over x axis by ARG angle", value<float>(o.rotateX), "")
        ("rotate-shape-y", "rotate shape over y axis by ARG angle", value<float>(o.rotateY), "")
        ("rotate-shape-z", "rotate shape over z axis by ARG angle", value<float>(o.rotateZ), "")
        ("scale-shape-x", "scale shape on x axis by factor ARG", value<float>(o.scaleX), "")
        ("scale-shape-y", "scale shape on y axis by factor ARG", value<float>(o.scaleY), "")
        ("scale-shape-z", "scale shape on z axis by factor ARG", value<float>(o.scaleZ), "")
        ("offset-shape-x", "offset shape over x axis by ARG distance", value<float>(o.offsetX), "")
        ("offset-shape-y", "offset shape over y axis by ARG distance", value<float>(o.offsetY), "")
        ("offset-shape-z", "offset shape over z axis by ARG distance", value<float>(o.offsetZ), "")
        ("optimize-for-sse", "optimize NIF for SSE (modifiers below)", value<bool>(o.optimizeForSse), "")
        ("is-head-part", "ONLY for parts like head, ear, mouth and hair", value<bool>(o.isHeadPart), "")
        ("no-remove-parallax", "don't remove parallax flags and meshes", value<bool>(o.noRemoveParallax), "")
        ("no-calc-bounds", "don't calculate new bounds spheres for meshes", value<bool>(o.noCalcBounds), "")
        ("force-optimization", "force optimization if NIF on SSE format", value<bool>(o.forceOptimization), "")
        ("i,input", "input file", value<std::string>(), "")
        ("o,output", "ouptput file", value<std::string>(), "");
}

// Runs the requested steps in their fixed order, each announced first; false
// when a step refused the file.
bool RunSteps(NifDocument& nif, const OptimizerOptions& o) {
    std::ostream& out = std::cout;
    if (o.removeEditorMarker) {
        out << "removing editor markers..." << std::endl;
        RemoveEditorMarkers(nif);
    }
    if (o.prettySortBlocks) {
        out << "pretty sorting blocks..." << std::endl;
        nif.PrettySortBlocks();
    }
    if (o.trimTexturesPath) {
        out << "trimming texture paths..." << std::endl;
        nif.TrimTexturePaths();
    }
    if (o.mirrorX || o.mirrorY || o.mirrorZ) {
        out << "mirroring shapes..." << std::endl;
        MirrorShapes(nif, o.mirrorX, o.mirrorY, o.mirrorZ);
    }
    if (Given(o.rotateX, o.rotateY, o.rotateZ)) {
        out << "rotating shapes..." << std::endl;
        RotateShapes(nif, o.rotateX, o.rotateY, o.rotateZ);
    }
    if (Given(o.scaleX, o.scaleY, o.scaleZ)) {
        out << "scaling shapes..." << std::endl;
        ScaleShapes(nif, o.scaleX, o.scaleY, o.scaleZ);
    }
    if (Given(o.offsetX, o.offsetY, o.offsetZ)) {
        out << "off-setting shapes..." << std::endl;
        OffsetShapes(nif, o.offsetX, o.offsetY, o.offsetZ);
    }
    if (o.optimizeForSse) {
        out << "optmizing for SSE..." << std::endl;
        // Only stream 83 counts as not yet converted; any other value, 100 for example, counts as
        // already converted.
        const uint32_t stream = nif.GetHeader().GetVersion()->GetStreamVersion();
        // With forcing, the message prints and execution falls through to the checks and the
        // conversion below.
        if (stream != 83 && o.forceOptimization)
            out << "forcing optimization. File is already on SSE format." << std::endl;
        if (stream != 83 && !o.forceOptimization) {
            out << "skipping optimization. File is already on SSE format." << std::endl;
            return true;
        }
        // Names the block by its index and type, and returns false so Run exits with 1 before
        // anything is saved.
        const auto refuse = [&](int id, const char* why) {
            out << "block " << id << " (" << nif.GetHeader().GetTypeNameOfBlock(id) << ") " << why
                << ", so the file cannot be converted. aborting." << std::endl;
            return false;
        };
        // Raw bytes of a known type are in the old layout; written into the
        // new one they would be wrong. Blocks of types without a class are
        // carried through, as the format lets them be.
        if (const int unread = nif.FindUnreadBlock(); unread >= 0)
            return refuse(unread, "could not be read");
        // A shape too large for the packed layout is refused before conversion starts, so the
        // document is never left half converted.
        if (const int large = nif.FindShapeTooLargeToPack(); large >= 0)
            return refuse(large, "has more triangles than the new layout holds");
        // The two "no-" flags are negated here, so OptimizeForSse takes flags that mean "do it".
        OptimizeForSse(nif, o.isHeadPart, !o.noRemoveParallax, !o.noCalcBounds);
    }
    return true;
}

// Nothing is written unless every step and the whole file were built, so a
// failure anywhere leaves the output (and an input named as output) untouched.
int Run(int argc, char** argv) {
    OptimizerOptions o;
    // argv[0] becomes the program name shown in the help.
    cxxopts::Options options(argv[0], "Quillmoss's console NIF optimizer");
    try {
        DeclareOptions(options, o);
        const cxxopts::ParseResult result = options.parse(argc, argv);
        // This check comes before the step check, so a missing input or output always prints help,
        // even when steps were given.
        if (result.count("input") == 0 || result.count("output") == 0) {
            std::cout << options.help() << std::endl;
            return 1;
        }
        // The modifier flags --is-head-part, --no-remove-parallax, --no-calc-bounds and
        // --force-optimization are left out, so they alone are not a step.
        const bool anyStep = o.removeEditorMarker || o.prettySortBlocks || o.trimTexturesPath || o.mirrorX ||
                             o.mirrorY || o.mirrorZ || Given(o.rotateX, o.rotateY, o.rotateZ) ||
                             Given(o.scaleX, o.scaleY, o.scaleZ) || Given(o.offsetX, o.offsetY, o.offsetZ) ||
                             o.optimizeForSse;
        if (!anyStep) {
            // std::flush without a newline; the tests expect this exact text.
            std::cout << "nothing to do. aborting." << std::flush;
            return 1;
        }
        // Read only after both were counted, so as() here always finds a value.
        o.input = result["input"].as<std::string>();
        o.output = result["output"].as<std::string>();
        if (!FileExists(o.input)) {
            std::cout << "input file doesn't exist. aborting." << std::flush;
            return 1;
        }
    } catch (const cxxopts::exceptions::exception& e) {
        // Parse errors include values that cannot be read as floats. The message, a blank line and
        // the help follow.
        std::cout << "error parsing options: " << e.what() << std::endl
                  << std::endl
                  << options.help() << std::endl;
        return 1;
    }

    NifDocument nif;
    // The load's result is not checked here; inputs it cannot read, such as a directory or a
    // truncated file, end at the version check below.
    nif.LoadFromPath(o.input);
    const NiFileVersion& version = *nif.GetHeader().GetVersion();
    if (version.GetFileVersion() != NiVersion::V20_2_0_7 || version.GetUserVersion() != 12) {
        std::cout << "file version not supported. aborting." << std::endl;
        return 1;
    }

    // RunSteps has printed its reason already, so only the exit status is set here.
    if (!RunSteps(nif, o))
        return 1;

    // A nonzero result means the save failed, and the output is left as it was.
    if (nif.SaveToPath(o.output) != 0) {
        std::cout << "could not write output file. aborting." << std::endl;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Memory can run out anywhere, the option parser included.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cout << "out of memory. aborting." << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cout << "unexpected error: " << e.what() << ". aborting." << std::endl;
        return 1;
    }
}
