/*
 * Runs the built brindlecut program as a child process and checks its exit status, its standard
 * output and the files it leaves on disk. MeshBytes builds a small two-block mesh in memory, and
 * the BrindlecutRun fixture writes a stream-100 copy of it into a fresh temporary directory before
 * each test. The cases cover help and refusal messages, option parser errors, the order of step
 * messages, failed and in-place saves, outputs that are links, pipes or devices, a memory limit, a
 * damaged block-size table and real meshes. Expected messages are matched byte for byte, trailing
 * newlines included.
 */
#include "Meshes.hpp"
#include "NifBytes.hpp"
#include "RunProgram.hpp"
#include "SameMesh.hpp"
#include "TempDir.hpp"

#include "NifDocument.hpp"

#include <cxxopts.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fixture::Bytes;
using fixture::RunProgram;

// Passes fileSizeLimit to RunProgram along with the arguments; the default leaves it unlimited,
// and only the disk-full case sets it.
fixture::RunResult Brindlecut(const std::vector<std::string>& args, rlim_t fileSizeLimit = RLIM_INFINITY) {
    return RunProgram(BRINDLECUT_PATH, args, fileSizeLimit);
}

// The mesh has one header string and two raw blocks: a node of an int 0, a uint 0 and 40 zero
// bytes, and a shape of the floats 1, 2 and 3. With the default user version 12 and stream 100 it
// passes the program's version check and counts as already converted.
std::string MeshBytes(uint32_t stream, uint32_t user = 12) {
    fixture::File f;
    f.streamVersion = stream;
    f.userVersion = user;
    f.strings = {"Scene Root"};
    f.Add("NiTestNode", Bytes().i32(0).u32(0).zeros(40));
    f.Add("NiTestShape", Bytes().f32(1).f32(2).f32(3));
    return f.Data();
}

// Each test gets its own temporary directory holding in.nif, plus an output path out.nif that does
// not exist yet.
class BrindlecutRun : public ::testing::Test {
protected:
    void SetUp() override {
        input = dir / "in.nif";
        output = dir / "out.nif";
        fixture::WriteFile(input, MeshBytes(100));
    }
    // dir is declared before input and output, and SetUp builds both paths from it.
    fixture::TempDir dir;
    std::string input;
    std::string output;
};

// With no arguments the program lacks input and output, so it prints only the help; the result is
// used to build the expected text of the parser error cases.
std::string HelpText() {
    return Brindlecut({}).out;
}

TEST_F(BrindlecutRun, WithoutInputOrOutputPrintsHelp) {
    // Each argument set lacks -i, -o or both, so the help wins even when a step option such as
    // --remove-editor-marker is given.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"--input", "x"}, {"-o", "y", "--remove-editor-marker"}}) {
        const auto r = Brindlecut(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("Quillmoss's console NIF optimizer"), std::string::npos);
        EXPECT_NE(r.out.find("--optimize-for-sse"), std::string::npos);
        // Matches the description of the output option exactly as DeclareOptions spells it.
        EXPECT_NE(r.out.find("ouptput file"), std::string::npos);
        // Run follows options.help() with std::endl, so the output always ends in a newline.
        EXPECT_EQ(r.out.back(), '\n');
    }
}

// Run checks in a fixed order: first help, then whether any step is asked, then whether the input
// exists, then the version. So a missing input with no step still reports "nothing to do". The
// first two messages end in std::flush and carry no newline; the version message ends in
// std::endl.
TEST_F(BrindlecutRun, RefusalsAndTheirMessages) {
    const std::string missing = dir / "missing.nif";
    // Stream 83 is what conversion takes, but user version 11 fails the version check before any
    // step runs.
    fixture::WriteFile(dir / "old.nif", MeshBytes(83, 11));
    const std::string truncated = dir / "cut.nif";
    // Only the first 90 bytes of a valid stream-100 mesh, so loading cannot read it whole.
    fixture::WriteFile(truncated, MeshBytes(100).substr(0, 90));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"no step", {"-i", input, "-o", output}, "nothing to do. aborting."},
        {"no step, missing input", {"-i", missing, "-o", output}, "nothing to do. aborting."},
        {"modifiers are no step",
         {"-i", input, "-o", output, "--force-optimization", "--is-head-part", "--no-remove-parallax", "--no-calc-bounds"},
         "nothing to do. aborting."},
        {"zero rotation is no step", {"-i", input, "-o", output, "--rotate-shape-x", "0"}, "nothing to do. aborting."},
        {"missing input", {"-i", missing, "-o", output, "--pretty-sort-blocks"}, "input file doesn't exist. aborting."},
        {"user version 11", {"-i", dir / "old.nif", "-o", output, "--pretty-sort-blocks"},
         "file version not supported. aborting.\n"},
        {"directory as input", {"-i", dir.path().string(), "-o", output, "--pretty-sort-blocks"},
         "file version not supported. aborting.\n"},
        {"truncated input", {"-i", truncated, "-o", output, "--pretty-sort-blocks"},
         "file version not supported. aborting.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Brindlecut(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        // No refusal ever creates the output file.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// A parser exception prints its own message, a blank line and the help, and exits 1.
TEST_F(BrindlecutRun, OptionErrorsPrintTheParserMessageAndHelp) {
    const std::string help = HelpText();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-i", input, "-o", output, "--bogus"}, cxxopts::exceptions::no_such_option("bogus").what()},
        {{"-i", input, "-o", output, "--rotate-shape-x", "abc"},
         cxxopts::exceptions::incorrect_argument_type("abc").what()},
        {{"-i", input, "-o"}, cxxopts::exceptions::missing_argument("o").what()},
        {{"-i", input, "-o", output, "--scale-shape-x", "nan"}, cxxopts::exceptions::incorrect_argument_type("nan").what()},
        {{"-i", input, "-o", output, "--offset-shape-y=inf"}, cxxopts::exceptions::incorrect_argument_type("inf").what()},
        {{"-i", input, "-o", output, "--rotate-shape-z", "1e39"},
         cxxopts::exceptions::incorrect_argument_type("1e39").what()},
    };
    for (const auto& c : cases) {
        const auto r = Brindlecut(c.args);
        EXPECT_EQ(r.status, 1);
        // Expected text traced: the prefix, the message, then std::endl twice gives "\n\n", then
        // the help and a final std::endl. HelpText already ends with that final newline, so
        // appending it covers both.
        EXPECT_EQ(r.out, "error parsing options: " + c.message + "\n\n" + help);
    }
}

// Negative and exponent values in both option forms, and values of any
// length: the parser once matched arguments with regular expressions that
// recursed per character and overflowed the stack.
TEST_F(BrindlecutRun, OptionValueForms) {
    // status and out hold the expected exit status and the expected full standard output of one
    // run.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // A 100000-character name is far longer than any file name the system accepts.
    const std::string huge(100000, 'x');
    const std::vector<Case> cases = {
        {{"-i", input, "-o", output, "--scale-shape-x", "-1"}, 0, "scaling shapes...\n"},
        {{"-i", input, "-o", output, "--rotate-shape-z=-90"}, 0, "rotating shapes...\n"},
        {{"-i", input, "-o", output, "--offset-shape-z", "-1.5e2"}, 0, "off-setting shapes...\n"},
        {{"--input=" + huge, "-o", output, "--trim-textures-path"}, 1, "input file doesn't exist. aborting."},
        {{"-i", input, "--output=" + huge, "--trim-textures-path"}, 1,
         "trimming texture paths...\ncould not write output file. aborting.\n"},
        {{"-i", input, "-o", output, "--scale-shape-x=" + std::string(100000, '1')}, 1,
         "error parsing options: " +
             std::string(cxxopts::exceptions::incorrect_argument_type(std::string(100000, '1')).what()) + "\n\n" +
             HelpText()},
    };
    for (const auto& c : cases) {
        // The expected output can be 100000 characters long, so only its first 40 go into the
        // trace.
        SCOPED_TRACE(c.out.substr(0, 40));
        // Each case starts with no output file, so one case's success cannot carry into the next.
        std::filesystem::remove(output);
        const auto r = Brindlecut(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(BrindlecutRun, StepMessagesFollowTheTableOrder) {
    // The options are given roughly in reverse, yet the messages follow the order RunSteps checks
    // them in. The input is stream 100, so the SSE step prints the skip message and returns early.
    const auto r = Brindlecut({"--optimize-for-sse", "--offset-shape-z", "1", "--scale-shape-x", "2", "--rotate-shape-y",
                               "90", "--mirror-shape-y", "--trim-textures-path", "--pretty-sort-blocks",
                               "--remove-editor-marker", "-i", input, "-o", output});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "removing editor markers...\n"
                     "pretty sorting blocks...\n"
                     "trimming texture paths...\n"
                     "mirroring shapes...\n"
                     "rotating shapes...\n"
                     "scaling shapes...\n"
                     "off-setting shapes...\n"
                     "optmizing for SSE...\n"
                     "skipping optimization. File is already on SSE format.\n");
    // The saved bytes equal the input, so no step changed this mesh.
    EXPECT_EQ(fixture::ReadFile(output), MeshBytes(100));

    // With --force-optimization the forcing message prints and conversion goes on; no refusal
    // message follows.
    const auto forced = Brindlecut({"-i", input, "-o", output, "--optimize-for-sse", "--force-optimization"});
    EXPECT_EQ(forced.out, "optmizing for SSE...\nforcing optimization. File is already on SSE format.\n");
}

TEST_F(BrindlecutRun, FailedSaveExitsOneAndKeepsTheInput) {
    // Loading and sorting succeed, and the failure shows only when the save cannot create the
    // file.
    const auto missingDir = Brindlecut({"-i", input, "-o", dir / "no/such/dir/out.nif", "--pretty-sort-blocks"});
    EXPECT_EQ(missingDir.status, 1);
    EXPECT_EQ(missingDir.out, "pretty sorting blocks...\ncould not write output file. aborting.\n");

    // The output is the input, and the disk "fills up" during the save.
    const std::string before = fixture::ReadFile(input);
    // A file size limit of 64 bytes makes the in-place save fail part way, yet the input keeps its
    // old bytes.
    const auto full = Brindlecut({"-i", input, "-o", input, "--pretty-sort-blocks"}, 64);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "pretty sorting blocks...\ncould not write output file. aborting.\n");
    EXPECT_EQ(fixture::ReadFile(input), before);
    // The directory holds only in.nif, so the failed save left nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";

    // Without the limit the same in-place save succeeds, and sorting leaves this mesh's bytes as
    // they were.
    const auto same = Brindlecut({"-i", input, "-o", input, "--pretty-sort-blocks"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(fixture::ReadFile(input), before);
}

// Collects the entries directly inside each directory, not below it, whose names contain ".tmp-".
// An empty result means no such file was left behind.
std::vector<std::string> Leftovers(const std::vector<std::filesystem::path>& dirs) {
    std::vector<std::string> found;
    for (const auto& d : dirs)
        for (const auto& entry : std::filesystem::directory_iterator(d))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                found.push_back(entry.path().string());
    return found;
}

// kSorting is the whole output of a successful sorting run, and kCouldNotWrite the whole output of
// one whose save failed.
const char* const kSorting = "pretty sorting blocks...\n";
const char* const kCouldNotWrite = "pretty sorting blocks...\ncould not write output file. aborting.\n";

// Every name the file system takes is a name the program can save to, new
// or over its own input.
TEST_F(BrindlecutRun, OutputNamesUpToTheLimit) {
    // The bytes every saved copy must equal, since trimming texture paths leaves this mesh
    // unchanged.
    const std::string bytes = fixture::ReadFile(input);
    // length counts the whole file name: for 255 the name is 251 'n' characters plus ".nif".
    for (const size_t length : {244, 245, 250, 255}) {
        SCOPED_TRACE(length);
        // Each name is saved twice, first as a new file and then over itself, and both saves must
        // succeed at every length.
        const std::string named = dir / (std::string(length - 4, 'n') + ".nif");
        const auto fresh = Brindlecut({"-i", input, "-o", named, "--trim-textures-path"});
        EXPECT_EQ(fresh.status, 0) << fresh.out;
        EXPECT_EQ(fixture::ReadFile(named), bytes);
        const auto inPlace = Brindlecut({"-i", named, "-o", named, "--trim-textures-path"});
        EXPECT_EQ(inPlace.status, 0) << inPlace.out;
        EXPECT_EQ(fixture::ReadFile(named), bytes);
        std::filesystem::remove(named);
    }
    // Each named file is removed after its case, so only in.nif should remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";
}

TEST_F(BrindlecutRun, SavesKeepTheOutputsModeAndLinks) {
    namespace fs = std::filesystem;
    // In place: a new file takes the old one's name and mode.
    fs::permissions(input, fs::perms(0640));
    // The old inode number and mode are recorded so the in-place save can be compared against
    // them.
    struct stat before {};
    ASSERT_EQ(::stat(input.c_str(), &before), 0);
    const auto same = Brindlecut({"-i", input, "-o", input, "--pretty-sort-blocks"});
    EXPECT_EQ(same.status, 0);
    struct stat after {};
    ASSERT_EQ(::stat(input.c_str(), &after), 0);
    // A different inode shows that the save put a new file in the old one's place instead of
    // rewriting it.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(fixture::ReadFile(input), MeshBytes(100));
    // The 07777 mask keeps the permission bits, setuid, setgid and sticky included, and drops the
    // file type bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);

    // Through a relative link into another directory.
    fs::create_directories(dir / "real");
    const std::string target = dir / "real/target.nif";
    fixture::WriteFile(target, "old");
    fs::permissions(target, fs::perms(0604));
    // The link text is relative to the link's own directory, so out.nif resolves to
    // dir/real/target.nif.
    fs::create_symlink("real/target.nif", output);
    const auto linked = Brindlecut({"-i", input, "-o", output, "--pretty-sort-blocks"});
    EXPECT_EQ(linked.status, 0);
    EXPECT_EQ(linked.out, kSorting);
    // The save writes through the link: the link stays with the same text, and the target gets the
    // new bytes while keeping its 0604 mode.
    EXPECT_TRUE(fs::is_symlink(output));
    EXPECT_EQ(fs::read_symlink(output), "real/target.nif");
    EXPECT_EQ(fixture::ReadFile(target), MeshBytes(100));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0604));
    // Both the link's directory and the target's directory must be free of temporary files.
    EXPECT_EQ(Leftovers({dir.path(), dir / "real"}), std::vector<std::string>{});
}

TEST_F(BrindlecutRun, OutputsThatAreNotRegularFiles) {
    namespace fs = std::filesystem;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder");

    // Saving over a directory fails and leaves the directory in place.
    const auto toFolder = Brindlecut({"-i", input, "-o", dir / "folder", "--pretty-sort-blocks"});
    EXPECT_EQ(toFolder.status, 1);
    EXPECT_EQ(toFolder.out, kCouldNotWrite);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));

    // With no process holding the fifo open for reading, the save fails with status 1 rather than
    // waiting.
    const auto noReader = Brindlecut({"-i", input, "-o", fifo, "--pretty-sort-blocks"});
    EXPECT_EQ(noReader.status, 1);
    EXPECT_EQ(noReader.out, kCouldNotWrite);

    // A reader that is also a writer: the save finds a reader, and the mesh
    // fits in the pipe, so it is read back once the program is done.
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto withReader = Brindlecut({"-i", input, "-o", fifo, "--pretty-sort-blocks"});
    EXPECT_EQ(withReader.status, 0);
    EXPECT_EQ(withReader.out, kSorting);
    // One read of up to 65536 bytes is enough to take the whole mesh from the pipe.
    std::string got(1 << 16, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    // A failed read returns -1, which becomes an empty string so the comparison fails instead of
    // resizing wrongly.
    got.resize(n > 0 ? size_t(n) : 0);
    EXPECT_EQ(got, MeshBytes(100));
    // The fifo is still a fifo after the save; it was written through, not replaced.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Leftovers({dir.path()}), std::vector<std::string>{});
}

TEST_F(BrindlecutRun, DevicesAsOutputAreWrittenThrough) {
    // A write to /dev/null succeeds, and the device node remains a character device.
    const auto toNull = Brindlecut({"-i", input, "-o", "/dev/null", "--pretty-sort-blocks"});
    EXPECT_EQ(toNull.status, 0);
    EXPECT_EQ(toNull.out, kSorting);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    // Every write to /dev/full fails, so the save reports failure with status 1.
    const auto toFull = Brindlecut({"-i", input, "-o", "/dev/full", "--pretty-sort-blocks"});
    EXPECT_EQ(toFull.status, 1);
    EXPECT_EQ(toFull.out, kCouldNotWrite);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    // No temporary file may be left in /dev.
    EXPECT_EQ(Leftovers({"/dev"}), std::vector<std::string>{});
}

// Memory can run out as early as the option parser, which keeps a copy of
// every argument it does not know: the program says so, fails, and writes
// nothing.
TEST_F(BrindlecutRun, OutOfMemoryWhileParsingOptions) {
#ifdef NIF_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#else
    // 4.5 MB of arguments, which a larger stack lets through exec, become
    // 16 MB of strings in a list that grows by doubling; the program itself
    // starts in half the limit.
    std::vector<std::string> args = {"-i", input, "-o", output, "--pretty-sort-blocks"};
    // 500000 empty strings are appended, which the parser does not recognise and so keeps.
    args.resize(args.size() + 500000);
    // 64 << 20 is a 64 MiB stack, which lets the large argument list through exec.
    const rlim_t stack = 64u << 20;
    // The argument after the file size limit is the limit that differs between the two runs:
    // unlimited here and 24u << 20, or 25165824 bytes, below.
    const auto unlimited = RunProgram(BRINDLECUT_PATH, args, RLIM_INFINITY, RLIM_INFINITY, stack);
    EXPECT_EQ(unlimited.status, 0);
    EXPECT_EQ(unlimited.out, kSorting) << "the arguments alone are harmless";
    std::filesystem::remove(output);

    // Under the 24 MiB limit, running out of memory during option parsing reaches main's
    // std::bad_alloc handler.
    const auto r = RunProgram(BRINDLECUT_PATH, args, RLIM_INFINITY, 24u << 20, stack);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "out of memory. aborting.\n");
    // Only in.nif remains, so nothing was written.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing written";
#endif
}

// A damaged block-size table in a file saved over itself: the blocks are read
// by their own layouts and the file is saved whole, or, where that cannot
// work (raw blocks), the file is refused and left as it was.
TEST_F(BrindlecutRun, DamagedSizeTableInPlace) {
    // This case needs a real mesh whose blocks have known layouts, and the raw test mesh has none.
    const std::string sample = fixture::ReadFile(std::string(NIF_SOURCE_DIR) + "/examples/sample.nif");
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(sample), 0);
    const NiHeader& header = doc.GetHeader();
    std::vector<uint32_t> sizes(header.GetNumBlocks());
    for (uint32_t i = 0; i < sizes.size(); ++i)
        sizes[i] = header.GetBlockSize(i);
    // The size table is found by searching the file for the block sizes laid out as consecutive
    // 4-byte values.
    const size_t tableAt = sample.find(std::string(reinterpret_cast<const char*>(sizes.data()), sizes.size() * 4));
    ASSERT_NE(tableAt, std::string::npos);
    // The index of the first largest entry; the four bytes of its table entry are zeroed in the
    // damaged copy.
    const size_t largest = size_t(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    std::string damaged = sample;
    std::memset(damaged.data() + tableAt + 4 * largest, 0, 4);

    fixture::WriteFile(dir / "sample.nif", sample);
    // The undamaged sample, sorted into expected.nif, is what the damaged file must become when
    // saved over itself.
    ASSERT_EQ(Brindlecut({"-i", dir / "sample.nif", "-o", dir / "expected.nif", "--pretty-sort-blocks"}).status, 0);
    fixture::WriteFile(input, damaged);
    const auto r = Brindlecut({"-i", input, "-o", input, "--pretty-sort-blocks"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fixture::ReadFile(input) == fixture::ReadFile(dir / "expected.nif")) << "saved whole";

    // The raw blocks of the run's own mesh have no layout to read by.
    fixture::File raw;
    raw.strings = {"Scene Root"};
    raw.Add("NiTestNode", Bytes().i32(0).u32(0).zeros(40));
    raw.Add("NiTestShape", Bytes().f32(1).f32(2).f32(3));
    // Same blocks as MeshBytes, with recordedSizes set to {{0, 0}} to damage the size table.
    raw.recordedSizes = {{0, 0}};
    fixture::WriteFile(input, raw.Data());
    const auto refused = Brindlecut({"-i", input, "-o", input, "--pretty-sort-blocks"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "file version not supported. aborting.\n");
    // The refused file is left exactly as it was written.
    EXPECT_EQ(fixture::ReadFile(input), raw.Data());
}

TEST(BrindlecutMeshes, RealMeshesRoundTripWithTrimmedPaths) {
    // Real meshes come from NIF_MESH_DIR, and the test is skipped when none are found.
    const auto meshes = fixture::RealMeshes();
    if (meshes.empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
    fixture::TempDir dir;
    for (const auto& mesh : meshes) {
        SCOPED_TRACE(mesh);
        // Every mesh writes to the same out.nif, each run replacing the previous one.
        const std::string out = dir / "out.nif";
        const auto r = Brindlecut({"--input", mesh, "--output", out, "--trim-textures-path"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "trimming texture paths...\n");
        // The result is judged by SameMesh, not by comparing bytes, since trimming may change the
        // texture paths.
        EXPECT_TRUE(fixture::SameMesh(fixture::ReadFile(mesh), fixture::ReadFile(out)));
    }
}

} // namespace
