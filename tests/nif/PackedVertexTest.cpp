/*
 * Tests the packed vertex format: the 64-bit vertex descriptor, byte packing of unit directions,
 * the layout that turns descriptor flags and precision into attribute offsets, and the
 * ReadPackedVertices/WritePackedVertices pair. A layout built from a descriptor drives both the
 * reader and the writer, so most tests read hand-made bytes through it, check the decoded fields
 * and write them back to the exact same bytes. Strides that differ from the known parts, short
 * vertex lists and counts larger than the data cover the edge cases.
 */
#include "BlockTest.hpp"
#include "NifBytes.hpp"
#include "PackedVertex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using fixture::Bytes;

// The attribute set of a skinned vertex; it is the flag value the raw descriptor below must decode
// to, and the base of several layout cases.
constexpr uint16_t Skinned = VF_VERTEX | VF_UV | VF_NORMAL | VF_TANGENT | VF_SKINNED;

// Builds a descriptor from flags alone, with an optional vertex size; the layout cases pass no
// size, so their strides come only from the flags and the precision.
VertexDescriptor WithFlags(uint16_t flags, uint32_t size = 0) {
    VertexDescriptor d;
    d.SetFlags(flags);
    d.SetVertexSize(size);
    return d;
}

// The raw value must decode to the Skinned flags and a 40-byte vertex, and each attribute offset
// comes out of its own field of that value.
TEST(VertexDescriptor, FlagsLiveFromBit44InSixtyFourBits) {
    VertexDescriptor d(0x0005B0007065040A);
    EXPECT_EQ(d.GetFlags(), Skinned);
    EXPECT_EQ(d.GetVertexSize(), 40u);
    EXPECT_EQ(d.GetAttributeOffset(VA_TEXCOORD0), 16u);
    EXPECT_EQ(d.GetAttributeOffset(VA_NORMAL), 20u);
    EXPECT_EQ(d.GetAttributeOffset(VA_BINORMAL), 24u);
    EXPECT_EQ(d.GetAttributeOffset(VA_SKINNING), 28u);

    d.SetFlag(VF_FULLPREC);
    EXPECT_EQ(d.desc, 0x0045B0007065040Au) << "0x400 << 44 needs 64-bit arithmetic";
    EXPECT_TRUE(d.HasFlag(VF_FULLPREC));
    d.RemoveFlag(VF_FULLPREC | VF_UV);
    EXPECT_EQ(d.GetFlags(), Skinned & ~VF_UV);

    // The skinning, land and eye fields lie at bits 28-31, 32-35 and 36-39.
    d = VertexDescriptor(0x0005B0007065040A);
    // Offsets and the vertex size are kept in units of four bytes: offset 40 becomes 0xA in the
    // eye nibble and size 44 becomes 0xB in the low nibble, replacing the previous size 0xA.
    d.SetAttributeOffset(VA_EYEDATA, 40);
    d.SetVertexSize(44);
    EXPECT_EQ(d.desc, 0x0005B0A07065040Bu);
    // Offset 60 becomes 0xF in the land nibble, leaving every other field as it was.
    d.SetAttributeOffset(VA_LANDDATA, 60);
    EXPECT_EQ(d.desc, 0x0005B0AF7065040Bu);
    d.SetAttributeOffset(VA_POSITION, 60);
    EXPECT_EQ(d.desc, 0x0005B0AF7065040Bu) << "the position has no offset field";

    // Clearing the offsets zeroes everything below the flags, the vertex size included, so only
    // the bits from 44 upward survive.
    d.ClearAttributeOffsets();
    EXPECT_EQ(d.desc, 0x0005B00000000000u);
    // Sets the single 0x40 bit in the low word and changes nothing else.
    d.MarkDynamic();
    EXPECT_EQ(d.desc, 0x0005B00000000040u);
}

// PackDirection maps -1..1 onto 0..255 as (c + 1) * 127.5 and rounds: 0.5 gives 191.25, so 191;
// -0.5 gives 63.75, so 64. Values outside the range clamp to 0 or 255, and NaN packs to 0.
TEST(PackedVertex, DirectionBytesAtTheirLimits) {
    const struct {
        float c;
        uint8_t b;
    } cases[] = {
        {-1.0f, 0},   {1.0f, 255},  {0.0f, 128}, // 127.5 rounds away from zero
        {-2.0f, 0},   {3.0f, 255},  {std::numeric_limits<float>::quiet_NaN(), 0},
        {0.5f, 191},  {-0.5f, 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackDirection(c.c), c.b) << c.c;
    EXPECT_EQ(UnpackDirection(0), -1.0f);
    EXPECT_EQ(UnpackDirection(255), 1.0f);
    EXPECT_EQ(UnpackColor(255), 1.0f);
    // Every byte survives unpack-then-pack, so reading and writing normals never drifts.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(PackDirection(UnpackDirection(uint8_t(b))), b);
}

// Offsets follow the flag order, each part placed after the previous one. For "skinned with eyes,
// half": position 8 bytes, UV at 8, normal at 12, tangent at 16, skinning (four half weights plus
// four index bytes, 12 bytes) at 20, eye data at 32, stride 36. Full precision widens the position
// from 8 to 16 bytes.
TEST(PackedVertex, LayoutOfEachAttributeCombination) {
    struct Case {
        const char* name;
        uint16_t flags;
        bool full;
        uint32_t stride;
        int uv, uv2, normal, tangent, colors, skinning, eye;
    };
    const int no = PackedVertexLayout::Absent;
    const Case cases[] = {
        {"position only, half", VF_VERTEX, false, 8, no, no, no, no, no, no, no},
        {"position only, full", VF_VERTEX, true, 16, no, no, no, no, no, no, no},
        {"skinned, full", Skinned, true, 40, 16, no, 20, 24, no, 28, no},
        {"skinned with eyes, half", Skinned | VF_EYEDATA, false, 36, 8, no, 12, 16, no, 20, 32},
        {"tangent without normal", VF_VERTEX | VF_TANGENT | VF_COLORS, true, 20, no, no, no, no, 16, no, no},
        {"second UV set", VF_VERTEX | VF_UV | VF_UV_2 | VF_NORMAL, true, 28, 16, 20, 24, no, no, no, no},
        {"everything", 0x1FF | VF_FULLPREC, true, 52, 16, 20, 24, 28, 32, 36, 48},
        {"no position", VF_UV | VF_COLORS, true, 8, 0, no, no, no, 4, no, no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The descriptor carries no vertex size, so the stride equals the sum of the parts and
        // nothing is left as trailing bytes.
        const PackedVertexLayout l(WithFlags(c.flags), c.full);
        EXPECT_EQ(l.stride, c.stride);
        EXPECT_EQ(l.PartsSize(), c.stride);
        // The position, when present, always starts the record at offset 0.
        EXPECT_EQ(l.position, c.flags & VF_VERTEX ? 0 : no);
        EXPECT_EQ(l.uv, c.uv);
        EXPECT_EQ(l.uv2, c.uv2);
        EXPECT_EQ(l.normal, c.normal);
        EXPECT_EQ(l.tangent, c.tangent);
        EXPECT_EQ(l.colors, c.colors);
        EXPECT_EQ(l.skinning, c.skinning);
        EXPECT_EQ(l.eyeData, c.eye);
        EXPECT_EQ(l.trailingSize, 0u);
    }
    // Full precision follows the flag or stream 100.
    EXPECT_EQ(PackedVertexLayout(WithFlags(VF_VERTEX), fixture::Skyrim(100)).stride, 16u);
    EXPECT_EQ(PackedVertexLayout(WithFlags(VF_VERTEX), fixture::Skyrim(83)).stride, 8u);
    EXPECT_EQ(PackedVertexLayout(WithFlags(VF_VERTEX | VF_FULLPREC), fixture::Skyrim(83)).stride, 16u);
}

// One stream-100 skinned vertex with eye data and colours, by hand.
Bytes FullVertex() {
    // 16 + 4 + 4 + 4 + 4 + 12 + 4 = 48 bytes, which must match the stride of the full-precision
    // skinned layout with colours and eye data.
    Bytes b;
    b.floats({1.5f, -2.0f, 3.25f, 0.75f});          // position, bitangent x
    b.u16(0x3C00).u16(0x7BFF);                       // UV 1.0, 65504
    b.u8(0).u8(128).u8(255).u8(10);                  // normal, bitangent y
    b.u8(1).u8(2).u8(3).u8(20);                      // tangent, bitangent z
    b.u8(255).u8(0).u8(51).u8(102);                  // colour
    b.u16(0x3800).u16(0x0001).u16(0x8000).u16(0x3C00); // weights 0.5, smallest subnormal, -0, 1
    b.u8(4).u8(3).u8(2).u8(1);                       // bone indices
    b.f32(0.25f);                                    // eye data
    return b;
}

// Reads count vertices from the bytes under stream 100 and checks that the return value and the
// stream's failed state agree with expectOk; on success the whole buffer must have been consumed,
// so a wrong stride shows up as leftover or missing bytes.
std::vector<PackedVertex> ReadVertices(const std::string& bytes, uint64_t count, const PackedVertexLayout& l,
                                       bool expectOk = true) {
    NiFileVersion v = fixture::Skyrim(100);
    NiBlockStream s(bytes.data(), bytes.size(), &v);
    std::vector<PackedVertex> out;
    EXPECT_EQ(ReadPackedVertices(s, out, count, l), expectOk);
    EXPECT_EQ(s.Failed(), !expectOk);
    if (expectOk) {
        EXPECT_EQ(s.Tell(), bytes.size());
    }
    return out;
}

// Writes the vertices under stream 100 into a fresh string, so the result can be compared byte for
// byte with the input.
std::string WriteVertices(const std::vector<PackedVertex>& vertices, uint64_t count, const PackedVertexLayout& l) {
    NiFileVersion v = fixture::Skyrim(100);
    std::string out;
    NiBlockStream s(&out, &v);
    WritePackedVertices(s, vertices, count, l);
    return out;
}

TEST(PackedVertex, FullRecordFieldsAfterRead) {
    const uint16_t flags = Skinned | VF_COLORS | VF_EYEDATA;
    const PackedVertexLayout l(WithFlags(flags), true);
    const std::string bytes = FullVertex();
    ASSERT_EQ(l.stride, bytes.size());
    const auto v = ReadVertices(bytes, 1, l);
    ASSERT_EQ(v.size(), 1u);
    const PackedVertex& p = v[0];
    EXPECT_EQ(p.vert.x, 1.5f);
    EXPECT_EQ(p.vert.y, -2.0f);
    EXPECT_EQ(p.vert.z, 3.25f);
    EXPECT_EQ(p.bitangentX, 0.75f);
    EXPECT_EQ(p.uv.u, 1.0f);
    EXPECT_EQ(p.uv.v, 65504.0f);
    EXPECT_EQ(p.normal[0], 0);
    EXPECT_EQ(p.normal[2], 255);
    EXPECT_EQ(p.bitangentY, 10);
    EXPECT_EQ(p.tangent[1], 2);
    EXPECT_EQ(p.bitangentZ, 20);
    EXPECT_EQ(p.colors[3], 102);
    EXPECT_EQ(p.weights[0], 0.5f);
    EXPECT_EQ(p.weights[1], std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::signbit(p.weights[2]));
    EXPECT_EQ(p.weights[3], 1.0f);
    EXPECT_EQ(p.weightBones[0], 4);
    EXPECT_EQ(p.eyeData, 0.25f);
    // Writing must give the very same 48 bytes, subnormal and negative-zero weights included.
    EXPECT_EQ(WriteVertices(v, 1, l), bytes);
}

TEST(PackedVertex, HalfPositionsAndTheirLimits) {
    // A half-precision position is four halves (x, y, z and the bitangent x), then the two UV
    // halves, 12 bytes in all.
    const PackedVertexLayout l(WithFlags(VF_VERTEX | VF_UV), false);
    // Largest half, infinity, smallest subnormal, -0; then a NaN UV that must keep its bits.
    const std::string bytes = Bytes().u16(0x7BFF).u16(0x7C00).u16(0x0001).u16(0x8000).u16(0x7E01).u16(0xFBFF);
    const auto v = ReadVertices(bytes, 1, l);
    EXPECT_EQ(v[0].vert.x, 65504.0f);
    EXPECT_TRUE(std::isinf(v[0].vert.y));
    EXPECT_EQ(v[0].vert.z, std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isnan(v[0].uv.u));
    EXPECT_EQ(v[0].uv.v, -65504.0f);
    // The write must give the exact half bits back, so the NaN payload and the negative zero are
    // kept rather than normalised.
    EXPECT_EQ(WriteVertices(v, 1, l), bytes);
}

TEST(PackedVertex, StrideKeepsUndetailedBytesAndAlignment) {
    // A second UV set sits behind the first; every byte comes back and the
    // second vertex is read where it starts.
    const PackedVertexLayout uv2(WithFlags(VF_VERTEX | VF_UV | VF_UV_2 | VF_NORMAL, 28), true);
    Bytes one;
    one.floats({1, 2, 3, 0}).u16(0x3C00).u16(0x3C00).u8(0xA1).u8(0xA2).u8(0xA3).u8(0xA4).u8(9).u8(8).u8(7).u8(6);
    Bytes two;
    two.floats({4, 5, 6, 0}).u16(0).u16(0).u8(0xB1).u8(0xB2).u8(0xB3).u8(0xB4).u8(1).u8(2).u8(3).u8(4);
    const std::string both = Bytes(one).append(two);
    auto v = ReadVertices(both, 2, uv2);
    EXPECT_EQ(v[1].vert.x, 4.0f);
    EXPECT_EQ(v[1].normal[0], 1);
    EXPECT_EQ(v[0].extra[0], 0xA1);
    EXPECT_EQ(WriteVertices(v, 2, uv2), both);

    // A stride beyond the known parts (land data, say) keeps the trailing bytes.
    const PackedVertexLayout land(WithFlags(VF_VERTEX | VF_LAND_DATA, 24), true);
    // 16 bytes of position leave 8 of the 24-byte stride as trailing bytes kept per vertex.
    EXPECT_EQ(land.trailingSize, 8u);
    const std::string landBytes = Bytes().floats({1, 2, 3, 4}).u32(0xDEADBEEF).u32(0x01020304);
    EXPECT_EQ(WriteVertices(ReadVertices(landBytes, 1, land), 1, land), landBytes);

    // A stride shorter than the parts reads only the parts that fit and keeps the rest.
    const PackedVertexLayout shortStride(WithFlags(VF_VERTEX | VF_SKINNED, 20), true);
    // The 12-byte skinning part does not fit in the 4 bytes behind the 16-byte position, so it is
    // dropped from the layout and those bytes are kept instead.
    EXPECT_EQ(shortStride.skinning, PackedVertexLayout::Absent);
    EXPECT_EQ(shortStride.trailingSize, 4u);
    const std::string shortBytes = Bytes().floats({1, 2, 3, 4}).u16(0x3C00).u16(0x4000);
    EXPECT_EQ(WriteVertices(ReadVertices(shortBytes, 1, shortStride), 1, shortStride), shortBytes);

    // Undetailed bytes beyond what a vertex keeps: refused, not cut.
    const PackedVertexLayout huge(WithFlags(0, 60), true);
    // 60 bytes with no known parts are more than a vertex can keep, so reading must fail rather
    // than drop bytes.
    EXPECT_FALSE(huge.KeepsAllBytes());
    ReadVertices(std::string(60, '\x7'), 1, huge, false);
    // A count larger than the bytes behind it: refused before allocating.
    ReadVertices(one, 1000, uv2, false);
}

TEST(PackedVertex, WritingPadsAShortListWithZeroRecords) {
    const PackedVertexLayout l(WithFlags(VF_VERTEX | VF_COLORS), true);
    // One vertex is written as three: the missing records are all-zero strides.
    std::vector<PackedVertex> v(1);
    v[0].colors[0] = 7;
    const std::string out = WriteVertices(v, 3, l);
    // Three 20-byte records (16 position, 4 colours) make 60 bytes; byte 16 is the first record's
    // first colour, and the last two records are zeros.
    ASSERT_EQ(out.size(), 60u);
    EXPECT_EQ(out[16], 7);
    EXPECT_EQ(out.substr(20), std::string(40, '\0'));
}

} // namespace
