/*
 * Drives NifDocument end to end through LoadFromBytes, the stream and path loaders and the savers.
 * fixture::File builds whole files from a header, blocks, recorded sizes and a footer. Blocks of
 * unknown type load as NiUnknown and save unchanged, while typed blocks are read by their layouts.
 * A load returns 0 on success, 2 for a readable header of a refused version and 1 for anything
 * malformed, and a malformed load resets the version record. Saving writes a footer with one root,
 * and a failed save to a path leaves any existing file as it was and nothing new behind.
 */
#include "NiFactory.hpp"
#include "NifBytes.hpp"
#include "NifDocument.hpp"
#include "Nodes.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <sys/stat.h>

namespace {

using fixture::Bytes;

// Types that have no class in any build: these always load raw.
fixture::File RawFile() {
    fixture::File f;
    f.creator = "c";
    f.strings = {"Scene Root", "Other"};
    f.groups = {3};
    // B holds a float and three zero bytes, 7 in all; NiTestEmpty holds none.
    f.Add("NiTestTypeA", Bytes().i32(0).u32(1).u32(2).text("alpha"));
    f.Add("NiTestTypeB", Bytes().f32(1.5f).zeros(3));
    f.Add("NiTestTypeA", Bytes().i32(1).u32(0));
    f.Add("NiTestEmpty", "");
    return f;
}

TEST(NifDocument, RawBlocksRoundTripByteForByte) {
    const fixture::File f = RawFile();
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(f.Data()), 0);
    EXPECT_TRUE(doc.IsLoaded());
    EXPECT_TRUE(doc.HasUnknownBlocks());
    ASSERT_EQ(doc.GetBlocks().size(), 4u);
    EXPECT_STREQ(doc.GetBlocks()[0]->GetBlockTypeName(), "NiUnknown");
    EXPECT_EQ(doc.GetHeader().GetTypeNameOfBlock(1), "NiTestTypeB");
    // The header keeps the file's type name, while the block object is an NiUnknown of 7 bytes.
    EXPECT_EQ(doc.GetHeader().GetBlock<NiUnknown>(1)->GetSize(), 7u);

    const std::string first = doc.SaveToBytes();
    EXPECT_EQ(first, f.Data());
    EXPECT_EQ(doc.SaveToBytes(), first) << "saving twice gives identical files";
}

TEST(NifDocument, FooterIsAlwaysOneRootAndSizesArePatched) {
    fixture::File f = RawFile();
    f.footer = Bytes().u32(3).u32(0).u32(1).u32(2);
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(f.Data()), 0);
    // Three roots are read, but the save writes the single root 0.
    f.footer = Bytes().u32(1).u32(0);
    EXPECT_EQ(doc.SaveToBytes(), f.Data());

    // A block added since the load is measured on save, not written as 0.
    doc.GetHeader().AddBlock(std::make_unique<NiUnknown>(5));
    const std::string saved = doc.SaveToBytes();
    NifDocument again;
    ASSERT_EQ(again.LoadFromBytes(saved), 0);
    EXPECT_EQ(again.GetHeader().GetBlockSize(4), 5u);
    EXPECT_EQ(again.GetHeader().GetTypeNameOfBlock(4), "NiUnknown");
}

TEST(NifDocument, EmptyDocumentSavesHeaderAndFooter) {
    fixture::File f;
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(f.Data()), 0);
    EXPECT_FALSE(doc.HasUnknownBlocks());
    EXPECT_EQ(doc.SaveToBytes(), f.Data());
}

TEST(NifDocument, LoadResults) {
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        uint32_t fileVersion;  // kept after the load
    };
    fixture::File user11 = RawFile();
    user11.userVersion = 11;
    fixture::File user13 = RawFile();
    user13.userVersion = 13;
    const std::string old = Bytes().line("Gamebryo File Format, Version 20.0.0.4").u32(0x14000004).u8(1).u32(12)
                                .u32(0).u16(0).u32(0).u32(0).u32(0);
    const std::vector<Case> cases = {
        {"user version 11 loads", user11.Data(), 0, 0x14020007},
        {"user version 13 is refused", user13.Data(), 2, 0x14020007},
        {"older file version is refused", old, 2, 0x14000004},
        {"no magic", Bytes().line("Not a mesh").zeros(40), 1, 0xFFFFFFFF},
        {"empty", "", 1, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NifDocument doc;
        EXPECT_EQ(doc.LoadFromBytes(c.bytes), c.result);
        EXPECT_EQ(doc.GetHeader().Version().GetFileVersion(), c.fileVersion);
        EXPECT_EQ(doc.IsLoaded(), c.result == 0);
    }
}

// Every malformed input is refused cleanly, with the version record reset so
// that a caller testing the version refuses it too.
void ExpectRefused(const std::string& bytes, const std::string& what) {
    NifDocument doc;
    EXPECT_EQ(doc.LoadFromBytes(bytes), 1) << what;
    EXPECT_FALSE(doc.IsLoaded()) << what;
    EXPECT_TRUE(doc.GetBlocks().empty()) << what;
    EXPECT_EQ(doc.GetHeader().Version().GetFileVersion(), 0xFFFFFFFFu) << what;
    EXPECT_EQ(doc.GetHeader().Version().GetUserVersion(), 0u) << what;
}

TEST(NifDocument, MalformedInputIsRefused) {
    const fixture::File f = RawFile();
    const std::string good = f.Data();
    // Any cut: without their footer the recorded sizes account for nothing,
    // and raw blocks have no layout of their own to read by.
    for (size_t len = 0; len < good.size(); ++len)
        ExpectRefused(good.substr(0, len), "truncated at " + std::to_string(len));

    const std::string header = f.Header();
    // The line is 38 characters plus its newline, then come the 4-byte version, one byte and the
    // 4-byte user version; the block count follows.
    const size_t countsAt = header.find("Gamebryo File Format, Version 20.2.0.7\n") + 39 + 4 + 1 + 4;
    auto patched = [&](size_t at, uint32_t value) {
        std::string b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    ExpectRefused(patched(countsAt, 0xFFFFFFFF), "huge block count");
    ExpectRefused(patched(countsAt, 0x7FFFFFF0), "large block count");

    // Offsets inside the header, found from the fixture's layout.
    const size_t typeCountAt = header.find("NiTestTypeA") - 4 - 2;
    std::string badTypeCount = good;
    badTypeCount[typeCountAt] = char(0xFF);
    badTypeCount[typeCountAt + 1] = char(0xFF);
    ExpectRefused(badTypeCount, "block type count past the file");

    // The block type indices start right after the last type name, whose 11 characters end the
    // type table.
    const size_t typeIndicesAt = header.find("NiTestEmpty") + 11;
    std::string badIndex = good;
    // Index 9 is used against only three types.
    badIndex[typeIndicesAt] = 9;
    ExpectRefused(badIndex, "type index past the table");

    // Four 2-byte type indices lead to the 4-byte sizes. Four sizes lead to the string count, and
    // 8 more bytes skip the count and the maximum length to reach the first string's length.
    const size_t sizesAt = typeIndicesAt + 4 * 2;
    ExpectRefused(patched(sizesAt, 0xFFFFFFFF), "block size past the file");
    // 0x80000000 is negative as a signed 32-bit size.
    ExpectRefused(patched(sizesAt, 0x80000000), "negative block size");

    const size_t stringsAt = sizesAt + 4 * 4;
    ExpectRefused(patched(stringsAt, 0xFFFFFFFF), "huge string count");
    ExpectRefused(patched(stringsAt + 8, 2049), "string length past 2048 and past the file");
    // This overwrites the length of the first type name.
    ExpectRefused(patched(typeCountAt + 2, 0xFFFFFFFF), "type name length past the file");

    // The header ends with the group count and its one group, 4 bytes each.
    const size_t groupsAt = header.size() - 8;
    ExpectRefused(patched(groupsAt, 0x40000000), "huge group count");
}

// Typed blocks of fixed layouts: BSXFlags (name, flags), NiStringExtraData
// (name, string), BSXFlags.
fixture::File TypedFile() {
    fixture::File f;
    f.strings = {"BSX", "Note", "text"};
    // Both BSXFlags name string 0; the extra data names string 1 and holds string 2.
    f.Add("BSXFlags", Bytes().i32(0).u32(0xC2));
    f.Add("NiStringExtraData", Bytes().i32(1).i32(2));
    f.Add("BSXFlags", Bytes().i32(0).u32(0x01));
    return f;
}

// A raw block holding `misplaced`, a typed block of `type` holding `bytes`
// (as long), then BSXFlags, with the first and last recorded sizes swapped:
// the typed block's window falls on `misplaced`, the last block reads short,
// and the sizes still add up to the file.
fixture::File MisplacedBlock(const std::string& type, const std::string& bytes, const std::string& misplaced) {
    fixture::File f;
    f.strings = {"Scene Root"};
    f.Add("NiTestTypeA", Bytes().zeros(8).text(misplaced));
    f.Add(type, bytes);
    f.Add("BSXFlags", Bytes().i32(0).u32(1));
    // Block 0 truly spans 8 plus the misplaced bytes, and block 2 spans 8. Recorded as 8 and as 8
    // plus that length, the total stays the same while block 1's window starts inside block 0.
    f.recordedSizes = {{0, 8}, {2, uint32_t(8 + misplaced.size())}};
    return f;
}

// The recorded sizes are trusted when they end where a footer fits (stale
// bytes after it only behind a typed last block) and every typed block fills
// its window exactly. Otherwise the blocks are read by their own layouts up
// to a footer that closes the file, or, failing that, by sizes that account
// for every byte, misread or misplaced blocks kept raw. Anything else is
// refused. Whatever loads saves every byte it was given but stale ones.
TEST(NifDocument, DamagedSizeTables) {
    const std::string footer = Bytes().u32(1).u32(0);
    // Eight bytes follow a complete footer.
    const std::string stale = footer + Bytes().u32(7).u32(9).str();
    // Returns a copy of f whose listed blocks record the given sizes and whose footer is end.
    auto damaged = [](fixture::File f, std::map<size_t, uint32_t> sizes, std::string end) {
        f.recordedSizes = std::move(sizes);
        f.footer = std::move(end);
        return f;
    };
    const fixture::File typed = TypedFile();
    fixture::File longer = TypedFile();
    // Block 2 gets 4 zero bytes its layout doesn't read.
    longer.blocks[2].second += std::string(4, '\0');
    fixture::File dangling = TypedFile();
    dangling.Add("bhkCollisionObject", Bytes().i32(-1).u16(1).i32(9));
    const fixture::File raw = RawFile();
    fixture::File rawThenTyped = RawFile();
    rawThenTyped.Add("BSXFlags", Bytes().i32(0).u32(1));
    fixture::File rawThenLonger = RawFile();
    rawThenLonger.Add("BSXFlags", Bytes().i32(0).u32(1).zeros(4));
    struct Case {
        const char* what;
        fixture::File file;
        int result;
        bool typed;
    };
    const std::vector<Case> cases = {
        {"sizes as written", damaged(typed, {}, footer), 0, true},
        {"a size of 0", damaged(typed, {{1, 0}}, footer), 0, true},
        {"a size past the file", damaged(typed, {{0, 0xFFFFFFF0}}, footer), 0, true},
        {"a size one too small", damaged(typed, {{2, 7}}, footer), 0, true},
        {"a size lowered onto bytes that read as a footer", damaged(typed, {{2, 4}}, footer), 0, true},
        {"two sizes swapped", damaged(typed, {{0, 12}, {1, 4}}, footer), 0, true},
        {"stale bytes after the footer", damaged(typed, {}, stale), 0, true},
        {"a footer naming no block", damaged(typed, {}, Bytes().u32(1).i32(-1)), 0, true},
        {"a dangling reference", damaged(dangling, {}, footer), 0, true},
        {"a block longer than its layout", damaged(longer, {}, footer), 0, false},
        {"raw blocks", damaged(raw, {}, footer), 0, false},
        {"a typed last block behind raw ones, then stale bytes", damaged(rawThenTyped, {}, stale), 0, false},
        {"a block longer than its layout among raw ones", damaged(rawThenLonger, {}, footer), 0, false},
        {"a misplaced block that would write back other bytes",
         MisplacedBlock("NiStringsExtraData", Bytes().i32(0).u32(1).str4("abc"),
                        Bytes().i32(0).u32(1).str4(std::string("a\0b", 3))),
         0, false},
        {"a misplaced block naming a string past the table",
         MisplacedBlock("BSXFlags", Bytes().i32(0).u32(0xC2), Bytes().i32(3).u32(0xC2)), 0, false},
        {"a size of 0, then stale bytes", damaged(typed, {{1, 0}}, stale), 1, false},
        {"two sizes swapped, then stale bytes", damaged(typed, {{0, 12}, {1, 4}}, stale), 1, false},
        {"a block longer than its layout, then stale bytes", damaged(longer, {}, stale), 1, false},
        {"a size of 0 and a dangling reference", damaged(dangling, {{1, 0}}, footer), 1, false},
        {"no footer", damaged(typed, {}, ""), 1, false},
        {"a footer without roots", damaged(typed, {}, Bytes().u32(0).u32(0)), 1, false},
        {"a footer root past the blocks", damaged(typed, {}, Bytes().u32(1).u32(3)), 1, false},
        {"a damaged table with raw blocks", damaged(raw, {{1, 0}}, footer), 1, false},
        {"raw blocks, then stale bytes", damaged(raw, {}, stale), 1, false},
        {"a block longer than its layout among raw ones, then stale bytes", damaged(rawThenLonger, {}, stale), 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NifDocument doc;
        const int result = doc.LoadFromBytes(c.file.Data());
        EXPECT_EQ(result, c.result);
        // Only loads that were expected to succeed, and did, are checked further.
        if (result != 0 || c.result != 0)
            continue;
        EXPECT_EQ(doc.HasUnknownBlocks(), !c.typed);
        // Typed blocks are saved whole with their true sizes; raw ones as they
        // were found. Stale bytes go either way.
        fixture::File expected = c.file;
        // Every save ends in the one-root footer, whatever the input ended with.
        expected.footer = footer;
        // Typed blocks are saved with their true sizes, so the damaged recorded sizes are not
        // expected back.
        if (c.typed)
            expected.recordedSizes.clear();
        EXPECT_EQ(doc.SaveToBytes(), expected.Data());
    }
}

// A load owes nothing to what the document held before: each input loads
// into a document that already loaded a file (of either stream version), by
// every way in, exactly as it loads into a new one.
TEST(NifDocument, ReloadGivesWhatAFreshDocumentGives) {
    fixture::TempDir dir;
    const std::string good = TypedFile().Data();
    const std::string empty = fixture::File().Data();
    fixture::File user13 = RawFile();
    user13.userVersion = 13;
    fixture::File stream83 = TypedFile();
    stream83.streamVersion = 83;
    const struct {
        const char* what;
        std::string bytes;
    } inputs[] = {
        {"garbage", Bytes().line("Not a mesh").zeros(40)},
        {"empty", ""},
        {"a header cut before its group count", empty.substr(0, empty.size() - 8 - 4)},
        {"a valid file", RawFile().Data()},
        {"a refused user version", user13.Data()},
        // Too old to record a user or stream version of its own.
        {"a refused file version", Bytes().line("Gamebryo File Format, Version 10.0.1.0").u32(0x0A000100).u32(0)
                                        .u16(0).u32(0)},
    };
    const struct {
        const char* way;
        std::function<int(NifDocument&, const std::string&)> load;
    } ways[] = {
        {"bytes", [](NifDocument& doc, const std::string& bytes) { return doc.LoadFromBytes(bytes); }},
        {"stream",
         [](NifDocument& doc, const std::string& bytes) {
             std::istringstream stream(bytes);
             return doc.LoadFromStream(stream);
         }},
        {"path",
         [&dir](NifDocument& doc, const std::string& bytes) {
             // The file is rewritten on every call, since each input goes through every way.
             fixture::WriteFile(dir / "in.nif", bytes);
             return doc.LoadFromPath(dir / "in.nif");
         }},
    };
    // The fresh document's result, version and saved bytes are what every reused document must
    // match.
    for (const auto& input : inputs) {
        NifDocument fresh;
        const int result = fresh.LoadFromBytes(input.bytes);
        const NiFileVersion& version = fresh.GetHeader().Version();
        const std::string saved = fresh.SaveToBytes();
        // Each reused document first loads the typed file, either as built or with stream version
        // 83.
        for (const std::string& earlier : {good, stream83.Data()}) {
            for (const auto& way : ways) {
                SCOPED_TRACE(std::string(input.what) + " by " + way.way);
                NifDocument reused;
                ASSERT_EQ(reused.LoadFromBytes(earlier), 0);
                EXPECT_EQ(way.load(reused, input.bytes), result);
                EXPECT_EQ(reused.IsLoaded(), fresh.IsLoaded());
                EXPECT_EQ(reused.GetBlocks().size(), fresh.GetBlocks().size());
                const NiFileVersion& v = reused.GetHeader().Version();
                EXPECT_EQ(v.GetFileVersion(), version.GetFileVersion());
                EXPECT_EQ(v.GetUserVersion(), version.GetUserVersion());
                EXPECT_EQ(v.GetStreamVersion(), version.GetStreamVersion());
                EXPECT_EQ(reused.SaveToBytes(), saved);
            }
        }
    }
}

TEST(NifDocument, SaveToPathWritesBesideThenRenames) {
    fixture::TempDir dir;
    const fixture::File f = RawFile();
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(f.Data()), 0);

    const std::string out = dir / "out.nif";
    ASSERT_EQ(doc.SaveToPath(out), 0);
    EXPECT_EQ(fixture::ReadFile(out), f.Data());
    // Only out.nif is in the directory, so the save left nothing else behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";

    // A save into a missing directory fails with 1.
    EXPECT_EQ(doc.SaveToPath(dir / "missing/out.nif"), 1);

    // A save into a directory it cannot write leaves the existing output untouched.
    if (::geteuid() != 0) {
        fixture::WriteFile(dir / "keep.nif", "old");
        // The directory becomes read-only for its owner, and write permission is restored right
        // after the save.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(doc.SaveToPath(dir / "keep.nif"), 1);
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(fixture::ReadFile(dir / "keep.nif"), "old");
    }
}

// Runs out of memory while the file's bytes are built.
class OutOfMemoryBlock : public NiObject {
public:
    static constexpr const char* BlockTypeName = "NiTestOutOfMemory";
    const char* GetBlockTypeName() const override { return BlockTypeName; }
    // Every write throws, so the file's bytes can never be completed.
    void Write(NiBlockStream&) override { throw std::bad_alloc(); }
    std::unique_ptr<NiObject> Clone() const override { return std::make_unique<OutOfMemoryBlock>(*this); }
};

TEST(NifDocument, SaveToPathTouchesNothingWhenTheBytesCannotBeBuilt) {
    fixture::TempDir dir;
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(RawFile().Data()), 0);
    doc.GetHeader().AddBlock(std::make_unique<OutOfMemoryBlock>());
    fixture::WriteFile(dir / "old.nif", "old");
    // One target exists and one doesn't. In both cases the exception escapes and only old.nif
    // remains, unchanged.
    for (const std::string name : {"old.nif", "new.nif"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(doc.SaveToPath(dir / name), std::bad_alloc);
        EXPECT_EQ(fixture::ReadFile(dir / "old.nif"), "old");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing created";
    }
}

TEST(NifDocument, SaveToStreamReportsAStreamThatIsNotGood) {
    const fixture::File f = RawFile();
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(f.Data()), 0);
    std::stringstream bad;
    // A stream that has already failed before the save gives 1.
    bad.setstate(std::ios::failbit);
    EXPECT_EQ(doc.SaveToStream(bad), 1);
    std::stringstream good;
    EXPECT_EQ(doc.SaveToStream(good), 0);
    EXPECT_EQ(good.str(), f.Data());
}

TEST(NifDocument, CreateNewHoldsOneNamedRoot) {
    NifDocument doc;
    NiFileVersion v;
    v.SetFileVersion(NiVersion::V20_2_0_7);
    v.SetUserVersion(12);
    v.SetStreamVersion(100);
    EXPECT_EQ(doc.CreateNew(v), 0);
    EXPECT_TRUE(doc.IsLoaded());
    // A NiNode is block 0; after a save and reload its name, "Scene Root", is string entry 0.
    EXPECT_EQ(doc.GetHeader().GetTypeNameOfBlock(0), "NiNode");
    NifDocument again;
    ASSERT_EQ(again.LoadFromBytes(doc.SaveToBytes()), 0);
    ASSERT_NE(again.GetHeader().GetBlock<NiNode>(0), nullptr);
    EXPECT_EQ(again.GetHeader().GetBlock<NiNode>(0)->GetName(), "Scene Root");
    EXPECT_EQ(again.GetHeader().GetString(0), "Scene Root");
}

TEST(NifDocument, CopyFromClonesEveryBlock) {
    const fixture::File f = RawFile();
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(f.Data()), 0);
    NifDocument copy;
    copy.CopyFrom(doc);
    // The copy holds its own block objects yet saves the same bytes.
    EXPECT_NE(copy.GetBlocks()[0].get(), doc.GetBlocks()[0].get());
    EXPECT_EQ(copy.SaveToBytes(), f.Data());
}

} // namespace
