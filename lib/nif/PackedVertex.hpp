#pragma once

// Packed vertices of the newer geometry layout: the 64-bit layout word that
// says which attributes a vertex carries and where, the vertex as it is held
// in memory, and the bulk read and write of a vertex array. Shapes and skin
// partitions share all of it.

#include "HalfFloat.hpp"
#include "NiBlockStream.hpp"
#include "NiMath.hpp"

#include <cstdint>
#include <vector>

// Attribute flags of a vertex descriptor.
enum VertexFlags : uint16_t {
    VF_VERTEX = 0x1,
    VF_UV = 0x2,
    VF_UV_2 = 0x4,
    VF_NORMAL = 0x8,
    VF_TANGENT = 0x10,
    VF_COLORS = 0x20,
    VF_SKINNED = 0x40,
    VF_LAND_DATA = 0x80,
    VF_EYEDATA = 0x100,
    VF_FULLPREC = 0x400,
};

// Attribute slots of the offset fields, in layout order.
enum VertexAttribute : int {
    VA_POSITION = 0,
    VA_TEXCOORD0 = 1,
    VA_TEXCOORD1 = 2,
    VA_NORMAL = 3,
    VA_BINORMAL = 4,
    VA_COLOR = 5,
    VA_SKINNING = 6,
    VA_LANDDATA = 7,
    VA_EYEDATA = 8,
    VA_COUNT = 9,
};

// Bits 0-3: vertex size / 4; bits 4k+4..4k+7: offset / 4 of attribute k;
// flags from bit 44. Every shift is done on the 64-bit word.
struct VertexDescriptor {
    static constexpr int FlagShift = 44;
    static constexpr uint64_t OffsetBits = (uint64_t(1) << 40) - 1;

    uint64_t desc = 0;

    VertexDescriptor() = default;
    explicit constexpr VertexDescriptor(uint64_t d) : desc(d) {}

    uint16_t GetFlags() const { return uint16_t((desc & ~OffsetBits) >> FlagShift); }
    bool HasFlag(uint16_t f) const { return ((desc >> FlagShift) & f) != 0; }
    void SetFlag(uint16_t f) { desc |= uint64_t(f) << FlagShift; }
    void RemoveFlag(uint16_t f) { desc &= ~(uint64_t(f) << FlagShift); }
    // Adds the flags; bits already set stay set.
    void SetFlags(uint16_t f) { desc |= uint64_t(f) << FlagShift; }

    void ClearAttributeOffsets() { desc &= ~OffsetBits; }
    // Attribute 0 (position) has no offset field of its own.
    void SetAttributeOffset(int attribute, uint32_t offset) {
        if (attribute <= 0 || attribute >= VA_COUNT)
            return;
        const int shift = 4 * attribute + 4;
        desc &= ~(uint64_t(0xF) << shift);
        desc |= uint64_t((offset >> 2) & 0xF) << shift;
    }
    uint32_t GetAttributeOffset(int attribute) const {
        if (attribute <= 0 || attribute >= VA_COUNT)
            return 0;
        return uint32_t((desc >> (4 * attribute + 4)) & 0xF) * 4;
    }
    void SetVertexSize(uint32_t size) {
        desc &= ~uint64_t(0xF);
        desc |= uint64_t(size >> 2) & 0xF;
    }
    uint32_t GetVertexSize() const { return uint32_t(desc & 0xF) * 4; }
    // The position field of a shape whose positions live in its dynamic array.
    void MarkDynamic() {
        desc &= ~uint64_t(0xF0);
        desc |= 0x40;
    }

    bool operator==(const VertexDescriptor&) const = default;
};
static_assert(NiRecord<VertexDescriptor, 8>);

// One vertex in memory; a new one is all zero.
struct PackedVertex {
    // Bytes of a record that no attribute here decodes: the second UV set, and
    // whatever a record's stride holds beyond its known parts.
    static constexpr size_t ExtraCapacity = 8;

    Vector3 vert;
    float bitangentX = 0.0f;
    Vector2 uv;
    uint8_t normal[3] = {};
    uint8_t bitangentY = 0;
    uint8_t tangent[3] = {};
    uint8_t bitangentZ = 0;
    uint8_t colors[4] = {};
    float weights[4] = {};
    uint8_t weightBones[4] = {};
    float eyeData = 0.0f;
    uint8_t extra[ExtraCapacity] = {};
};

// Directions in [-1, 1] as bytes: round((c + 1) / 2 * 255), half away from
// zero; values outside the range (and NaN) are held at the nearest end.
uint8_t PackDirection(float c);
inline float UnpackDirection(uint8_t b) { return float(b) / 255.0f * 2.0f - 1.0f; }
inline float UnpackColor(uint8_t b) { return float(b) / 255.0f; }
// A colour channel as a byte: clamped to [0, 1]; exactly 1 is 255, anything
// else floor(c × 256), so 0.5 gives 128 and 0.999 gives 255.
inline uint8_t PackColor(float c) {
    c = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
    return c == 1.0f ? 255 : uint8_t(c * 256.0f);
}
inline void PackColor(const Color4& c, uint8_t out[4]) {
    out[0] = PackColor(c.r);
    out[1] = PackColor(c.g);
    out[2] = PackColor(c.b);
    out[3] = PackColor(c.a);
}

// Where each part of a vertex record lies for one descriptor and version.
// The parts follow one another in layout order; the record is as long as the
// descriptor's vertex size (the parts' own total when that is 0), so a record
// with parts nobody decodes still keeps its length. A part that does not fit
// wholly inside the record is not read or written.
struct PackedVertexLayout {
    static constexpr int Absent = -1;

    uint32_t stride = 0;
    bool fullPrecision = false;
    int position = Absent;
    int uv = Absent;
    int uv2 = Absent;
    int normal = Absent;
    int tangent = Absent;
    int colors = Absent;
    int skinning = Absent;
    int eyeData = Absent;
    // Bytes after the known parts, kept in PackedVertex::extra behind the second UV set.
    uint32_t trailingOffset = 0;
    uint32_t trailingSize = 0;
    // Where the trailing bytes go in `extra` (4 when the second UV set is there).
    uint32_t trailingExtra = 0;

    // Positions take 16 bytes when fullPrecision, else 8. A non-zero `stride`
    // replaces the descriptor's vertex size (a block that stores it apart).
    PackedVertexLayout(const VertexDescriptor& desc, bool fullPrecision, uint32_t stride = 0);
    // Full precision when the descriptor asks for it or the stream version is 100.
    PackedVertexLayout(const VertexDescriptor& desc, const NiFileVersion& version, uint32_t stride = 0);

    // The total of the known parts (the size CalcDataSizes lays out).
    uint32_t PartsSize() const { return partsSize; }
    // Whether the record's undecoded bytes fit into PackedVertex::extra.
    bool KeepsAllBytes() const { return trailingExtra + trailingSize <= PackedVertex::ExtraCapacity; }

    void Decode(const uint8_t* record, PackedVertex& v) const;
    void Encode(const PackedVertex& v, uint8_t* record) const;

private:
    uint32_t partsSize = 0;
};

// Reads `count` records into `vertices` (resized to count), many records per stream call.
// Fails the stream, leaving the list empty, when the records do not fit in the
// bytes that remain or hold more undecoded bytes than a vertex keeps.
bool ReadPackedVertices(NiBlockStream& stream, std::vector<PackedVertex>& vertices, uint64_t count,
                        const PackedVertexLayout& layout);
// Writes exactly `count` records (zero records past the end of a shorter list).
void WritePackedVertices(NiBlockStream& stream, const std::vector<PackedVertex>& vertices, uint64_t count,
                         const PackedVertexLayout& layout);

// The field-walk form: reads or writes, nothing to collect.
template <class IO>
void PackedVertices(IO& io, std::vector<PackedVertex>& vertices, uint64_t count, const PackedVertexLayout& layout) {
    if constexpr (IO::Reading)
        ReadPackedVertices(io.Stream(), vertices, count, layout);
    else if constexpr (IO::Writing)
        WritePackedVertices(io.Stream(), vertices, count, layout);
}
