/*
 * Converts between packed vertex records and PackedVertex values. The layout constructor places
 * each attribute the descriptor enables in a fixed order and drops any part that would overrun the
 * stride. Bytes left over at the end of the record become a trailing run. Decode and Encode then
 * copy field by field at those offsets: half floats for positions (unless full precision), UVs and
 * weights, and raw bytes for normals, tangents, colours and bone indices. ReadPackedVertices and
 * WritePackedVertices move whole arrays through one fixed stack buffer, a chunk of records per
 * stream call.
 */
#include "PackedVertex.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

uint8_t PackDirection(float c) {
    // Example: c = 0 gives round(127.5) = 128, c = -1 gives 0 and c = 1 gives 255.
    const float b = std::round((c + 1.0f) / 2.0f * 255.0f);
    if (!(b > 0.0f))  // also NaN
        return 0;
    // Values above 1 are clamped here before the cast, since a float past 255 does not fit a
    // uint8_t.
    if (b >= 255.0f)
        return 255;
    return uint8_t(b);
}

// Stream version 100 forces full-precision positions even when the descriptor's flag is clear.
PackedVertexLayout::PackedVertexLayout(const VertexDescriptor& desc, const NiFileVersion& version, uint32_t strideIn)
    : PackedVertexLayout(desc, desc.HasFlag(VF_FULLPREC) || version.GetStreamVersion() == 100, strideIn) {}

PackedVertexLayout::PackedVertexLayout(const VertexDescriptor& desc, bool fullPrec, uint32_t strideIn)
    : fullPrecision(fullPrec) {
    // The parts in layout order, each right behind the one before.
    struct Part {
        int* at;
        bool on;
        uint32_t size;
    };
    // The tangent part counts only when normals are also on, so a tangent flag without normals
    // takes no bytes.
    const Part parts[] = {
        {&position, desc.HasFlag(VF_VERTEX), fullPrecision ? 16u : 8u},
        {&uv, desc.HasFlag(VF_UV), 4},
        {&uv2, desc.HasFlag(VF_UV_2), 4},
        {&normal, desc.HasFlag(VF_NORMAL), 4},
        {&tangent, desc.HasFlag(VF_NORMAL) && desc.HasFlag(VF_TANGENT), 4},
        {&colors, desc.HasFlag(VF_COLORS), 4},
        {&skinning, desc.HasFlag(VF_SKINNED), 12},
        {&eyeData, desc.HasFlag(VF_EYEDATA), 4},
    };
    // partsSize sums every enabled part, including any that the placement loop below later drops
    // for overrunning the stride.
    for (const Part& p : parts)
        if (p.on)
            partsSize += p.size;

    // The stride comes from the explicit value first, then the descriptor's vertex size, then the
    // parts' total. Example: half positions 8 + UV 4 + normal 4 + tangent 4 + skinning 12 gives 32
    // when both sizes are zero.
    stride = strideIn != 0 ? strideIn : desc.GetVertexSize();
    if (stride == 0)
        stride = partsSize;

    // Example: with stride 12, half positions, UV and normal, position lands at 0 and UV at 8.
    // Normal would need bytes 12 to 15, so it stays Absent.
    uint32_t offset = 0;
    for (const Part& p : parts) {
        if (!p.on)
            continue;
        if (offset + p.size > stride)
            break;  // neither this part nor any later one fits
        *p.at = int(offset);
        offset += p.size;
    }
    // Whatever the placed parts leave of the record becomes the trailing run. For example, stride
    // 20 after 16 bytes of parts leaves 4 bytes at offset 16.
    trailingOffset = offset;
    trailingSize = stride - offset;
    // The second UV set fills extra[0..3], so trailing bytes are kept after it.
    trailingExtra = uv2 != Absent ? 4 : 0;
}

namespace {

// memcpy reads from the byte buffer without needing alignment or type punning.
template <class T> inline T Load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T> inline void Store(uint8_t* p, const T& v) { std::memcpy(p, &v, sizeof(T)); }

inline float LoadHalf(const uint8_t* p) { return float(HalfFloat::FromBits(Load<uint16_t>(p))); }
inline void StoreHalf(uint8_t* p, float f) { Store(p, HalfFloat(f).bits); }

} // namespace

void PackedVertexLayout::Decode(const uint8_t* r, PackedVertex& v) const {
    if (position != Absent) {
        const uint8_t* p = r + position;
        if (fullPrecision) {
            v.vert = Load<Vector3>(p);
            // The fourth component of the position slot carries bitangent x. The normal and
            // tangent slots carry y and z in their fourth byte.
            v.bitangentX = Load<float>(p + 12);
        } else {
            v.vert = {LoadHalf(p), LoadHalf(p + 2), LoadHalf(p + 4)};
            v.bitangentX = LoadHalf(p + 6);
        }
    }
    if (uv != Absent)
        v.uv = {LoadHalf(r + uv), LoadHalf(r + uv + 2)};
    if (uv2 != Absent)
        std::memcpy(v.extra, r + uv2, 4);
    if (normal != Absent) {
        std::memcpy(v.normal, r + normal, 3);
        v.bitangentY = r[normal + 3];
    }
    if (tangent != Absent) {
        std::memcpy(v.tangent, r + tangent, 3);
        v.bitangentZ = r[tangent + 3];
    }
    if (colors != Absent)
        std::memcpy(v.colors, r + colors, 4);
    if (skinning != Absent) {
        for (int i = 0; i < 4; ++i)
            v.weights[i] = LoadHalf(r + skinning + 2 * i);
        // Weights are four half floats at +0..7, and bone indices are four bytes at +8..11.
        std::memcpy(v.weightBones, r + skinning + 8, 4);
    }
    if (eyeData != Absent)
        v.eyeData = Load<float>(r + eyeData);
    // ReadPackedVertices checks KeepsAllBytes before any Decode, so this copy stays inside extra.
    if (trailingSize != 0)
        std::memcpy(v.extra + trailingExtra, r + trailingOffset, trailingSize);
}

void PackedVertexLayout::Encode(const PackedVertex& v, uint8_t* r) const {
    if (position != Absent) {
        uint8_t* p = r + position;
        if (fullPrecision) {
            Store(p, v.vert);
            Store(p + 12, v.bitangentX);
        } else {
            StoreHalf(p, v.vert.x);
            StoreHalf(p + 2, v.vert.y);
            StoreHalf(p + 4, v.vert.z);
            StoreHalf(p + 6, v.bitangentX);
        }
    }
    if (uv != Absent) {
        StoreHalf(r + uv, v.uv.u);
        StoreHalf(r + uv + 2, v.uv.v);
    }
    if (uv2 != Absent)
        std::memcpy(r + uv2, v.extra, 4);
    if (normal != Absent) {
        std::memcpy(r + normal, v.normal, 3);
        r[normal + 3] = v.bitangentY;
    }
    if (tangent != Absent) {
        std::memcpy(r + tangent, v.tangent, 3);
        r[tangent + 3] = v.bitangentZ;
    }
    if (colors != Absent)
        std::memcpy(r + colors, v.colors, 4);
    if (skinning != Absent) {
        for (int i = 0; i < 4; ++i)
            StoreHalf(r + skinning + 2 * i, v.weights[i]);
        std::memcpy(r + skinning + 8, v.weightBones, 4);
    }
    if (eyeData != Absent)
        Store(r + eyeData, v.eyeData);
    if (trailingSize == 0)
        return;
    // Bytes a vertex cannot keep are written as zero.
    const uint32_t kept = trailingExtra >= PackedVertex::ExtraCapacity
                              ? 0
                              : std::min<uint32_t>(trailingSize, PackedVertex::ExtraCapacity - trailingExtra);
    // Example: with trailingExtra 4 and trailingSize 8, kept = min(8, 8 - 4) = 4. Four bytes come
    // from extra[4..7] and the last four are zeroed.
    std::memcpy(r + trailingOffset, v.extra + trailingExtra, kept);
    std::memset(r + trailingOffset + kept, 0, trailingSize - kept);
}

namespace {

// Records move through a small buffer that stays in cache, a chunk per stream call.
constexpr size_t ChunkBytes = 16384;

} // namespace

bool ReadPackedVertices(NiBlockStream& stream, std::vector<PackedVertex>& vertices, uint64_t count,
                        const PackedVertexLayout& layout) {
    vertices.clear();
    // Records of no bytes cannot be counted against the stream; vertex
    // indices are 16-bit, so more of them than that is no real list.
    const bool countFits = layout.stride != 0 ? stream.CheckCount(count, layout.stride) : count <= 0xFFFF;
    // A count that overruns the remaining bytes, trailing bytes beyond what extra holds, or an
    // already failed stream all fail the stream and leave the list empty.
    if (!countFits || !layout.KeepsAllBytes() || stream.Failed()) {
        stream.Fail();
        return false;
    }
    // Records of zero bytes mean count default vertices with nothing read.
    if (layout.stride == 0) {
        vertices.resize(size_t(count));
        return true;
    }
    vertices.resize(size_t(count));
    uint8_t chunk[ChunkBytes];
    // Example: stride 32 gives 512 records per 16384-byte chunk.
    const size_t perChunk = ChunkBytes / layout.stride;
    for (size_t done = 0; done < vertices.size();) {
        const size_t n = std::min(perChunk, vertices.size() - done);
        // A short read discards everything decoded so far. This function does not call Fail itself
        // on this path.
        if (!stream.ReadBytes(chunk, n * layout.stride)) {
            vertices.clear();
            return false;
        }
        for (size_t i = 0; i < n; ++i)
            layout.Decode(chunk + i * layout.stride, vertices[done + i]);
        done += n;
    }
    return true;
}

void WritePackedVertices(NiBlockStream& stream, const std::vector<PackedVertex>& vertices, uint64_t count,
                         const PackedVertexLayout& layout) {
    // A zero stride writes nothing, matching the read side, which reads nothing.
    if (layout.stride == 0)
        return;
    // Encode fills every byte of a record, so the buffer needs no clearing.
    uint8_t chunk[ChunkBytes];
    const size_t perChunk = ChunkBytes / layout.stride;
    // A default PackedVertex is all zero, so records past the list's end encode as zeros.
    const PackedVertex zero;
    for (uint64_t done = 0; done < count;) {
        const size_t n = size_t(std::min<uint64_t>(perChunk, count - done));
        for (size_t i = 0; i < n; ++i) {
            const uint64_t at = done + i;
            layout.Encode(at < vertices.size() ? vertices[size_t(at)] : zero, chunk + i * layout.stride);
        }
        // The write's outcome is not checked here.
        stream.WriteBytes(chunk, n * layout.stride);
        done += n;
    }
}
