/*
 * Reads and writes NiHeader against hand-built byte strings covering each header form: the 20.x
 * forms with and without export strings, the older text-line form, the NDS form and a form
 * carrying metadata. Every accepted header must consume all its bytes and write them back byte for
 * byte. Headers with a foreign magic, a cut or an overlong first line must read as not valid. The
 * Bytes fixture lays out integers, lines and length-prefixed strings in the order the header reads
 * them.
 */
#include "NiHeader.hpp"
#include "NifBytes.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;

std::string WriteHeader(NiHeader& h) {
    std::string out;
    // The header writes with its own version record, so the output form follows whatever was read.
    NiBlockStream s(&out, h.GetVersion());
    h.Write(s);
    return out;
}

struct HeaderRead {
    NiHeader header;
    size_t consumed = 0;
};

HeaderRead ReadHeader(const std::string& bytes) {
    HeaderRead r;
    // The stream is handed the header's own version record, the one the header fills as it reads.
    // consumed is how far the read got, whether or not it succeeded.
    NiBlockStream s(bytes.data(), bytes.size(), r.header.GetVersion());
    r.header.Read(s);
    r.consumed = s.Tell();
    return r;
}

// The tail shared by 20.x headers after the export part: types, sizes, strings, groups.
Bytes Tables(uint32_t numBlocks = 0) {
    Bytes b;
    // There is one type entry, named NiNode, when there are blocks, and none otherwise; every
    // block then points at type 0.
    b.u16(numBlocks ? 1 : 0);
    if (numBlocks)
        b.str4("NiNode");
    for (uint32_t i = 0; i < numBlocks; ++i)
        b.u16(0);
    // The recorded sizes are 10, 11 and so on, by block.
    for (uint32_t i = 0; i < numBlocks; ++i)
        b.u32(10 + i);
    // Two strings follow, with 5 as the length of the longer one, "Scene", then one group holding
    // 77.
    b.u32(2).u32(5).str4("Scene").str4("Root");
    b.u32(1).u32(77);
    return b;
}

struct FormCase {
    const char* name;
    std::string bytes;
    uint32_t fileVersion;
    uint32_t userVersion;
    uint32_t streamVersion;
};

TEST(NiHeader, EveryFormRoundTripsByteForByte) {
    const std::string line20207 = "Gamebryo File Format, Version 20.2.0.7";
    const std::vector<FormCase> cases = {
        {"skyrim stream 100",
         Bytes().line(line20207).u32(0x14020007).u8(1).u32(12).u32(2).u32(100).str1z("a").str1z("b").str1z("c").append(Tables(2)),
         0x14020007, 12, 100},
        {"stream 130 has a fourth export string",
         Bytes().line(line20207).u32(0x14020007).u8(1).u32(12).u32(0).u32(130).str1z("a").str1z("b").str1z("c").str1z("d").append(Tables()),
         0x14020007, 12, 130},
        {"stream 129 has three",
         Bytes().line(line20207).u32(0x14020007).u8(1).u32(12).u32(0).u32(129).str1z("a").str1z("b").str1z("c").append(Tables()),
         0x14020007, 12, 129},
        {"user 10 has no export part",
         Bytes().line(line20207).u32(0x14020007).u8(1).u32(10).u32(0).append(Tables()), 0x14020007, 10, 0},
        {"20.0.0.4 user 11 has the export part",
         Bytes().line("Gamebryo File Format, Version 20.0.0.4").u32(0x14000004).u8(1).u32(11).u32(0).u32(9)
             .str1z("x").str1z("").str1z("").u16(0).u32(0),
         0x14000004, 11, 9},
        {"20.0.0.4 user 12 has none",
         Bytes().line("Gamebryo File Format, Version 20.0.0.4").u32(0x14000004).u8(1).u32(12).u32(0).u16(0).u32(0),
         0x14000004, 12, 0},
        {"netimmerse 3.1 has three text lines and a block count",
         Bytes().line("NetImmerse File Format, Version 3.1").line("one").line("two").line("three").u32(0),
         PackVersion(3, 1, 0, 0), 0, 0},
        {"30.0.0.2 carries metadata",
         Bytes().line("Gamebryo File Format, Version 30.0.0.2").u32(0x1E000002).u8(1).u32(0).u32(0).u32(3)
             .text("xyz").u16(0).u32(0).u32(0).u32(0),
         0x1E000002, 0, 0},
    };
    // Each case must read as valid, end exactly at its last byte, report its three versions and
    // write back the same bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderRead r = ReadHeader(c.bytes);
        ASSERT_TRUE(r.header.IsValid());
        EXPECT_EQ(r.consumed, c.bytes.size());
        const NiFileVersion& v = r.header.Version();
        EXPECT_EQ(v.GetFileVersion(), c.fileVersion);
        EXPECT_EQ(v.GetUserVersion(), c.userVersion);
        EXPECT_EQ(v.GetStreamVersion(), c.streamVersion);
        EXPECT_EQ(WriteHeader(r.header), c.bytes);
    }
}

TEST(NiHeader, FieldsOfTheStandardForm) {
    const std::string bytes = Bytes()
                                  .line("Gamebryo File Format, Version 20.2.0.7")
                                  .u32(0x14020007).u8(1).u32(12).u32(2).u32(83)
                                  .str1z("me").str1z("b").str1z("c").append(Tables(2));
    HeaderRead r = ReadHeader(bytes);
    NiHeader& h = r.header;
    ASSERT_TRUE(h.IsValid());
    EXPECT_EQ(h.GetNumBlocks(), 2u);
    EXPECT_EQ(h.GetCreatorInfo(), "me");
    EXPECT_EQ(h.GetExportInfo(), "b\nc");
    EXPECT_EQ(h.GetTypeNameOfBlock(1), "NiNode");
    // Block 1 records 10 + 1 from Tables. Id 2 is past the two blocks and gives 0xFFFFFFFF, just
    // as id -1 gives type index 0xFFFF.
    EXPECT_EQ(h.GetBlockSize(1), 11u);
    EXPECT_EQ(h.GetBlockSize(2), 0xFFFFFFFFu);
    EXPECT_EQ(h.GetBlockTypeIndex(-1), 0xFFFF);
    EXPECT_EQ(h.GetTypeNameOfBlock(2), "");
    EXPECT_EQ(h.GetNumStringEntries(), 2);
    EXPECT_EQ(h.GetString(1), "Root");
    EXPECT_EQ(h.GetString(2), "");
    // Without a registered block list there is no block to return, even for id 0.
    EXPECT_EQ(h.GetBlock<NiObject>(0), nullptr) << "no block list registered";
}

TEST(NiHeader, LineFormsAndMagic) {
    // A line without ", Version " takes the binary version.
    HeaderRead noVersionText = ReadHeader(
        Bytes().line("Gamebryo File Format").u32(0x14020007).u8(1).u32(12).u32(0).u32(100)
            .str1z("").str1z("").str1z("").append(Tables()));
    EXPECT_TRUE(noVersionText.header.IsValid());
    EXPECT_EQ(noVersionText.header.Version().GetFileVersion(), 0x14020007u);
    EXPECT_EQ(noVersionText.header.Version().GetText(), "Gamebryo File Format, Version 20.2.0.7");

    // The NDS form keeps the text's version and reads the NDS version instead.
    const std::string nds = Bytes().line("NDSNIF....@....@...., Version 20.2.0.7").u32(0x77).u8(1).u32(12).u32(0)
                                .u32(100).str1z("").str1z("").str1z("").append(Tables());
    HeaderRead n = ReadHeader(nds);
    ASSERT_TRUE(n.header.IsValid());
    EXPECT_EQ(n.header.Version().GetNdsVersion(), 0x77u);
    EXPECT_EQ(n.header.Version().GetFileVersion(), 0x14020007u);
    // The NDS version is read from, and written back to, the four bytes after the line.
    EXPECT_EQ(WriteHeader(n.header), nds);

    // Numbers above 255 are taken as the regular expression finds them: 300 is 30, then 0.
    HeaderRead odd = ReadHeader(Bytes().line("NetImmerse File Format, Version 2.300").line("").line("").line("").u32(0));
    EXPECT_TRUE(odd.header.IsValid());
    EXPECT_EQ(odd.header.Version().GetFileVersion(), PackVersion(2, 30, 0, 0));
    EXPECT_EQ(odd.header.Version().GetText(), "NetImmerse File Format, Version 2.30");

    const std::string foreign = Bytes().line("Some Other Format, Version 20.2.0.7").u32(0x14020007);
    HeaderRead f = ReadHeader(foreign);
    EXPECT_FALSE(f.header.IsValid());
    // Only the line is read: the four bytes after it stay unread and the version stays at
    // 0xFFFFFFFF.
    EXPECT_EQ(f.consumed, foreign.size() - 4) << "nothing read after the line";
    EXPECT_EQ(f.header.Version().GetFileVersion(), 0xFFFFFFFFu);
}

TEST(NiHeader, TruncatedOrOversizedHeadersAreNotValid) {
    const std::string good = Bytes().line("Gamebryo File Format, Version 20.2.0.7").u32(0x14020007).u8(1).u32(12)
                                 .u32(2).u32(100).str1z("a").str1z("b").str1z("c").append(Tables(2));
    // Every proper prefix, the empty one included, must be refused.
    for (size_t len = 0; len < good.size(); ++len) {
        HeaderRead r = ReadHeader(good.substr(0, len));
        EXPECT_FALSE(r.header.IsValid()) << len;
    }
    // 150 characters precede the newline; the magic at the end of the line doesn't make it valid.
    const std::string longLine = std::string(130, 'G') + "Gamebryo File Format\n";
    EXPECT_FALSE(ReadHeader(longLine).header.IsValid());
}

} // namespace
