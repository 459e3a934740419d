/*
 * A KeyGroup is read and written as a key count, then an interpolation type only when the count is
 * nonzero, then that many keys whose size depends on the type and the value type. RoundTripGroup
 * reads a hand-built sequence, requires no failure with every byte consumed, and requires that
 * writing reproduces the sequence exactly. Other tests cover each value type, an empty group,
 * writing with fewer keys than the count, and a count the bytes cannot hold.
 */
#include "BlockTest.hpp"
#include "Keys.hpp"
#include "NifBytes.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;

// Reads a key group that must take exactly the bytes, and writes it back.
template <class T> KeyGroup<T> RoundTripGroup(const std::string& bytes, KeyGroup<T> group = {}) {
    NiFileVersion v = fixture::Skyrim(100);
    NiBlockStream in(bytes.data(), bytes.size(), &v);
    group.Read(in);
    EXPECT_FALSE(in.Failed());
    // Consuming fewer bytes than given would mean some key was read too short.
    EXPECT_EQ(in.Tell(), bytes.size());
    std::string out;
    NiBlockStream w(&out, &v);
    group.Write(w);
    EXPECT_EQ(out, bytes);
    return group;
}

TEST(Keys, FloatKeysStoreWhatTheirInterpolationAsksFor) {
    struct Case {
        uint32_t interpolation;
        size_t keyBytes;
    };
    // 2 adds forward and backward, 3 adds TBC, any other value stores time and value.
    for (const Case& c : {Case{1, 8}, Case{2, 16}, Case{3, 20}, Case{5, 8}, Case{0, 8}}) {
        SCOPED_TRACE(c.interpolation);
        Bytes b;
        // Count 2 comes first, then the interpolation type.
        b.u32(2).u32(c.interpolation);
        for (int k = 0; k < 2; ++k) {
            // Key 1 gets time 1.5 and value 10, which the checks below read back.
            b.floats({k + 0.5f, k * 10.0f});
            if (c.interpolation == 2)
                b.floats({k + 100.0f, k + 200.0f});
            if (c.interpolation == 3)
                b.floats({k + 1.0f, k + 2.0f, k + 3.0f});
        }
        // 8 header bytes plus two keys of the expected size, for example 8 + 2 * 20 = 48 for type
        // 3.
        ASSERT_EQ(b.size(), 8 + 2 * c.keyBytes);
        const auto g = RoundTripGroup<float>(b);
        EXPECT_EQ(g.numKeys, 2u);
        EXPECT_EQ(uint32_t(g.interpolation), c.interpolation);
        ASSERT_EQ(g.keys.size(), 2u);
        EXPECT_EQ(g.keys[1].time, 1.5f);
        EXPECT_EQ(g.keys[1].value, 10.0f);
        // For type 2, key 1's extra pair is 101, 201, and backward is the second of them.
        EXPECT_EQ(g.keys[1].backward, c.interpolation == 2 ? 201.0f : 0.0f);
        // Key 1's TBC floats are 2, 3, 4, and continuity is the third.
        EXPECT_EQ(g.keys[1].tbc.continuity, c.interpolation == 3 ? 4.0f : 0.0f);
    }
}

TEST(Keys, EveryValueTypeUnderEveryLayout) {
    // uint8: 5, 7 and 17 bytes per key (no padding on disk).
    auto bools = RoundTripGroup<uint8_t>(Bytes().u32(2).u32(2).f32(0).u8(1).u8(2).u8(3).f32(1).u8(4).u8(5).u8(6));
    // Key 1 holds bytes 4, 5, 6, so its forward is the middle one.
    EXPECT_EQ(bools.keys[1].forward, 5);
    RoundTripGroup<uint8_t>(Bytes().u32(1).u32(3).f32(0).u8(9).floats({1, 2, 3}));
    RoundTripGroup<uint8_t>(Bytes().u32(1).u32(1).f32(0).u8(9));

    // Vector3 with tangents: 40 bytes per key.
    auto pos = RoundTripGroup<Vector3>(Bytes().u32(1).u32(2).f32(0.25f).floats({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Time and then nine floats, value, forward, backward in that order, so backward.z is the last
    // float, 9.
    EXPECT_EQ(pos.keys[0].backward.z, 9.0f);
    RoundTripGroup<Vector3>(Bytes().u32(1).u32(3).f32(0).floats({1, 2, 3, 4, 5, 6}));
    RoundTripGroup<Vector3>(Bytes().u32(1).u32(1).f32(0).floats({1, 2, 3}));

    // Color4: r, g, b, a.
    auto colors = RoundTripGroup<Color4>(Bytes().u32(1).u32(3).f32(0).floats({0.1f, 0.2f, 0.3f, 0.4f, 7, 8, 9}));
    // The three TBC floats follow the four color floats, starting with tension.
    EXPECT_EQ(colors.keys[0].value.a, 0.4f);
    EXPECT_EQ(colors.keys[0].tbc.tension, 7.0f);
    RoundTripGroup<Color4>(Bytes().u32(1).u32(2).f32(0).floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    RoundTripGroup<Color4>(Bytes().u32(1).u32(1).f32(0).floats({1, 2, 3, 4}));
}

TEST(Keys, EmptyGroupIsOnlyItsCount) {
    const auto g = RoundTripGroup<float>(Bytes().u32(0));
    // With a zero count the type is never read and stays at zero.
    EXPECT_EQ(uint32_t(g.interpolation), 0u);
    EXPECT_TRUE(g.keys.empty());

    // The type is not on disk, so reading keeps the one in memory.
    KeyGroup<Vector3> before;
    before.interpolation = TBC_KEY;
    before.keys.resize(3);
    const auto after = RoundTripGroup<Vector3>(Bytes().u32(0), before);
    EXPECT_EQ(after.interpolation, TBC_KEY);
    EXPECT_TRUE(after.keys.empty());
}

TEST(Keys, WritingFollowsTheCount) {
    NiFileVersion v = fixture::Skyrim(100);
    KeyGroup<float> g;
    // The count says three while one key exists; writing follows the count, so two default keys
    // with time 0 and value 0 go out after the real one.
    g.numKeys = 3;
    g.interpolation = KeyType(1);
    g.keys.resize(1);
    g.keys[0].time = 1;
    g.keys[0].value = 2;
    std::string out;
    NiBlockStream w(&out, &v);
    g.Write(w);
    EXPECT_EQ(out, Bytes().u32(3).u32(1).floats({1, 2, 0, 0, 0, 0}).str()) << "missing keys go out as defaults";

    // At zero the output is the count alone, even though the type is still 1.
    g.numKeys = 0;
    out.clear();
    NiBlockStream w0(&out, &v);
    g.Write(w0);
    EXPECT_EQ(out, Bytes().u32(0).str());
}

TEST(Keys, CountBeyondTheBytesFailsWithoutAllocating) {
    NiFileVersion v = fixture::Skyrim(100);
    // A count near the 32-bit maximum with only 16 bytes of keys after the type.
    const std::string bytes = Bytes().u32(0xFFFFFFF0).u32(2).floats({1, 2, 3, 4});
    NiBlockStream in(bytes.data(), bytes.size(), &v);
    KeyGroup<Vector3> g;
    g.Read(in);
    EXPECT_TRUE(in.Failed());
    // The failed read leaves keys empty, so no storage for the claimed count is kept.
    EXPECT_TRUE(g.keys.empty());
}

} // namespace
