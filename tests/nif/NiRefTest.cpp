#include "NiObject.hpp"
#include "NifBytes.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;

NiFileVersion Version(uint32_t file) {
    NiFileVersion v;
    v.SetFileVersion(file);
    return v;
}

// With no new count the array writes its current entries; otherwise the count written is newCount.
std::string Written(RefArray& a, int newCount = -1) {
    NiFileVersion v = Version(NiVersion::V20_2_0_7);
    std::string out;
    NiBlockStream s(&out, &v);
    if (newCount < 0)
        a.Write(s);
    else
        a.Write(s, newCount);
    return out;
}

TEST(BlockRefArray, WritingDropsEmptyEntries) {
    struct Case {
        std::vector<int> refs;
        int newCount;
        std::string written;
        std::vector<int> after;
    };
    // After the -1 entries are dropped, a new count pads with -1 (3, 5, -1, -1 for 4) or cuts (3
    // for 1), and the array keeps that result.
    const std::vector<Case> cases = {
        {{}, -1, Bytes().u32(0), {}},
        {{3, -1, 5}, -1, Bytes().u32(2).i32(3).i32(5), {3, 5}},
        {{3, -1, 5}, 4, Bytes().u32(4).i32(3).i32(5).i32(-1).i32(-1), {3, 5, -1, -1}},
        {{3, 5}, 1, Bytes().u32(1).i32(3), {3}},
        {{-1, -1}, -1, Bytes().u32(0), {}},
    };
    for (const auto& c : cases) {
        BlockRefArray<NiObject> a;
        a.SetIndices(c.refs);
        EXPECT_EQ(Written(a, c.newCount), c.written);
        EXPECT_EQ(a.GetIndices(), c.after);
        EXPECT_EQ(a.GetCount(), int(c.after.size()));
    }
}

TEST(BlockRefArray, ReadsTheCountItsFormSays) {
    NiFileVersion v = Version(NiVersion::V20_2_0_7);
    const std::string longForm = Bytes().u32(2).i32(7).i32(-1).u32(99);
    NiBlockStream s(longForm.data(), longForm.size(), &v);
    BlockRefArray<NiObject> a;
    a.Read(s);
    EXPECT_EQ(a.GetIndices(), (std::vector<int>{7, -1})) << "a stored -1 is kept until the next write";
    // That is 12 bytes, the count and two entries; the trailing 99 is not read.
    EXPECT_EQ(s.Tell(), 12u);

    // A 16-bit count of 0x0102 means 258 entries.
    std::string shortForm = Bytes().u16(0x0102);
    for (int i = 0; i < 258; ++i)
        shortForm += Bytes().i32(i).str();
    NiBlockStream t(shortForm.data(), shortForm.size(), &v);
    BlockRefShortArray<NiObject> b;
    b.Read(t);
    EXPECT_FALSE(t.Failed());
    EXPECT_EQ(b.GetCount(), 258);
    EXPECT_EQ(Written(b), shortForm);

    // A count that cannot fit in the bytes left is refused before anything is sized.
    const std::string huge = Bytes().u32(0x40000000).i32(1);
    NiBlockStream u(huge.data(), huge.size(), &v);
    BlockRefArray<NiObject> c;
    c.Read(u);
    EXPECT_TRUE(u.Failed());
    EXPECT_EQ(c.GetCount(), 0);
}

TEST(BlockRefArray, EditingOperations) {
    BlockRefArray<NiObject> a;
    a.SetIndices({3, 5});
    EXPECT_EQ(a.GetBlockRef(2), -1);
    EXPECT_EQ(a.GetBlockRef(-1), -1);
    // Out-of-range positions read as -1 and are ignored when set.
    a.SetBlockRef(-1, 9);
    a.SetBlockRef(2, 9);
    EXPECT_EQ(a.GetIndices(), (std::vector<int>{3, 5}));
    a.RemoveBlockRef(0);
    EXPECT_EQ(a.GetIndices(), (std::vector<int>{5}));
    EXPECT_EQ(a.GetCount(), 1);
    a.AddBlockRef(-1);
    EXPECT_EQ(a.GetCount(), 2);

    BlockRefArray<NiObject> copy = a;
    copy.SetBlockRef(0, 8);
    EXPECT_EQ(a.GetBlockRef(0), 5) << "a copy is independent";

    std::set<int*> refs;
    a.CollectRefs(refs);
    // CollectRefs gathers a pointer to each stored index, -1 entries included, so both entries of
    // 5, -1 are there.
    EXPECT_EQ(refs.size(), 2u) << "-1 entries are collected too";
    a.SetIndices({});
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(NiStringHandle, FormDependsOnTheFileVersion) {
    NiStringHandle h;
    h.SetIndex(4).SetString("Body");
    for (const auto& [file, bytes] : std::vector<std::pair<uint32_t, std::string>>{
             {NiVersion::V20_2_0_7, Bytes().i32(4)}, {PackVersion(20, 0, 0, 5), Bytes().str4("Body")}}) {
        NiFileVersion v = Version(file);
        std::string out;
        NiBlockStream w(&out, &v);
        h.Write(w);
        EXPECT_EQ(out, bytes);

        NiBlockStream r(out.data(), out.size(), &v);
        NiStringHandle back;
        back.Read(r);
        EXPECT_EQ(r.Tell(), out.size());
        const bool indexed = file == NiVersion::V20_2_0_7;
        // The indexed form carries no text, so a read-back indexed handle has its index but an
        // empty string.
        EXPECT_EQ(back.GetIndex(), indexed ? 4 : -1);
        EXPECT_EQ(back.GetString(), indexed ? "" : "Body");
    }
}

} // namespace
