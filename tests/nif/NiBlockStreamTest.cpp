/*
 * NiSizedString is read and written with 1-, 2- and 4-byte length prefixes, and NiBlockStream is
 * tested for its read window, failure that sticks, count checks, line reads, byte counting and
 * in-place patching. Each test builds its input with fixture::Bytes and reads it through a stream
 * over that buffer, or writes through a stream into a string.
 */
#include "NiBlockStream.hpp"
#include "NifBytes.hpp"

#include <gtest/gtest.h>

namespace {

struct SizedCase {
    const char* name;
    std::string bytes;
    // Byte width of the length prefix: 1, 2 or 4.
    int width;
    std::string text;     // after reading
    size_t consumed;      // bytes the read takes
    std::string written;  // after writing it back zero-terminated (width 1) or plain
};

TEST(NiSizedString, ReadsAndWritesEachPrefixForm) {
    using fixture::Bytes;
    // The embedded-zero case consumes all 4 + 5 = 9 bytes yet keeps only "ab", and texts over 2048
    // bytes come back empty with every byte still consumed.
    const std::vector<SizedCase> cases = {
        {"terminated byte prefix", Bytes().u8(3).text("ab").u8(0), 1, "ab", 4, Bytes().u8(3).text("ab").u8(0)},
        {"unterminated byte prefix gains a terminator", Bytes().u8(2).text("ab"), 1, "ab", 3,
         Bytes().u8(3).text("ab").u8(0)},
        {"embedded zero ends the text", Bytes().u32(5).text("ab").u8(0).text("cd"), 4, "ab", 9, Bytes().u32(2).text("ab")},
        {"two-byte prefix", Bytes().u16(3).text("xyz"), 2, "xyz", 5, Bytes().u16(3).text("xyz")},
        {"2048 bytes read whole", Bytes().u32(2048).text(std::string(2048, 'q')), 4, std::string(2048, 'q'), 2052,
         Bytes().u32(2048).text(std::string(2048, 'q'))},
        // Longer texts are skipped whole so what follows stays aligned.
        {"2049 bytes skipped", Bytes().u32(2049).text(std::string(2049, 'q')), 4, "", 2053, Bytes().u32(0)},
        {"long two-byte text skipped", Bytes().u16(3000).text(std::string(3000, 'q')), 2, "", 3002, Bytes().u16(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NiFileVersion v;
        const std::string& in = c.bytes;
        NiBlockStream reader(in.data(), in.size(), &v);
        NiSizedString s;
        s.Read(reader, c.width);
        EXPECT_FALSE(reader.Failed());
        EXPECT_EQ(s.GetString(), c.text);
        EXPECT_EQ(reader.Tell(), c.consumed);

        std::string out;
        NiBlockStream writer(&out, &v);
        // Only the 1-byte form is written with a terminator, and its prefix then counts that byte.
        s.Write(writer, c.width, c.width == 1);
        EXPECT_EQ(out, c.written);
        // GetByteCount must account for every byte written.
        EXPECT_EQ(writer.GetByteCount(), out.size());
    }
}

TEST(NiSizedString, ShortAndOverlongReadsFailTheStream) {
    NiFileVersion v;
    // Prefix 10 with three bytes after it, prefix 5000 with none, and a 2-byte input too short for
    // a 4-byte prefix.
    for (const std::string& in : {fixture::Bytes().u32(10).text("abc").str(), fixture::Bytes().u32(5000).str(),
                                  fixture::Bytes().u16(1).str()}) {
        NiBlockStream reader(in.data(), in.size(), &v);
        NiSizedString s("keep");
        s.Read(reader, 4);
        EXPECT_TRUE(reader.Failed());
    }
}

TEST(NiSizedString, TooLongTextIsCutToWhatThePrefixCounts) {
    NiFileVersion v;
    struct Case {
        int width;
        bool terminated;
        size_t length;
        size_t kept;
    };
    // A terminated 1-byte prefix tops out at 255 including the terminator, so 254 characters
    // remain; unterminated keeps 255; the 4-byte prefix cuts nothing at 70000.
    for (const Case c : {Case{1, true, 300, 254}, Case{1, false, 300, 255}, Case{1, true, 255, 254},
                         Case{2, true, 70000, 65534}, Case{2, false, 65535, 65535}, Case{4, false, 70000, 70000}}) {
        NiSizedString s(std::string(c.length, 'a'));
        std::string out;
        NiBlockStream writer(&out, &v);
        s.Write(writer, c.width, c.terminated);
        EXPECT_EQ(s.Length(), c.kept);
        EXPECT_EQ(out.size(), size_t(c.width) + c.kept + (c.terminated ? 1 : 0));
        uint32_t prefix = 0;
        std::memcpy(&prefix, out.data(), size_t(c.width));
        // The prefix includes the terminator whenever one is written.
        EXPECT_EQ(prefix, c.kept + (c.terminated ? 1 : 0));
    }
}

TEST(NiBlockStream, ReadsStopAtTheWindowAndFailureSticks) {
    NiFileVersion v;
    const std::string in = fixture::Bytes().u32(7).u32(9).u32(11);
    NiBlockStream s(in.data(), in.size(), &v);
    // The window covers bytes 4 to 8, so the read takes the second value, 9, and leaves nothing in
    // the window.
    s.SetWindow(4, 8);
    uint32_t a = 0;
    s.ReadValue(a);
    EXPECT_EQ(a, 9u);
    EXPECT_EQ(s.Remaining(), 0u);
    uint32_t b = 123;
    s.ReadValue(b);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(b, 123u) << "a short read leaves the value alone";
    // Widening the window again does not clear the failure.
    s.SetWindow(0, 12);
    s.ReadValue(b);
    EXPECT_EQ(b, 123u) << "a failed stream reads nothing more";
}

TEST(NiBlockStream, CountsAreCheckedAgainstTheBytesLeft) {
    NiFileVersion v;
    const std::string in(16, '\0');
    NiBlockStream s(in.data(), in.size(), &v);
    // 4 items of 4 bytes fill the 16 bytes exactly; a zero count passes whatever the item size; 5
    // items need 20 bytes, which fails the stream.
    EXPECT_TRUE(s.CheckCount(4, 4));
    EXPECT_TRUE(s.CheckCount(0, 1000));
    EXPECT_FALSE(s.CheckCount(5, 4));
    EXPECT_TRUE(s.Failed());
    NiBlockStream t(in.data(), in.size(), &v);
    // This count times 2 does not fit in 64 bits, and the check must still refuse it.
    EXPECT_FALSE(t.CheckCount(0xFFFFFFFFFFFFFFFFull, 2)) << "no overflow in the product";
}

TEST(NiBlockStream, ReadLineTakesAtMostTheBufferAndTheLineFeed) {
    NiFileVersion v;
    const std::string in = std::string("hello\n") + std::string(200, 'x') + "\n";
    NiBlockStream s(in.data(), in.size(), &v);
    char buf[128];
    ASSERT_TRUE(s.ReadLine(buf, sizeof buf));
    EXPECT_STREQ(buf, "hello");
    // The line feed is consumed too: five letters plus one.
    EXPECT_EQ(s.Tell(), 6u);
    // The 200-character line does not fit the 128-byte buffer.
    EXPECT_FALSE(s.ReadLine(buf, sizeof buf));
    EXPECT_TRUE(s.Failed());
}

TEST(NiBlockStream, WritingCountsBytesAndPatchesInPlace) {
    NiFileVersion v;
    std::string out;
    NiBlockStream s(&out, &v);
    s.WriteValue(uint32_t(1));
    s.WriteLine("ab", 2);
    // 4 bytes of value, 2 of text and the line feed that WriteLine adds make 7.
    EXPECT_EQ(s.GetByteCount(), 7u);
    s.ResetByteCount();
    EXPECT_EQ(s.GetByteCount(), 0u);
    const uint32_t patch = 0xAABBCCDD;
    // The reset only zeros the count; the written bytes stay, and the first four are patched in
    // place.
    s.Overwrite(0, &patch, 4);
    EXPECT_EQ(out, fixture::Bytes().u32(0xAABBCCDD).text("ab\n").str());
}

} // namespace
