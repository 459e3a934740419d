/*
 * Reads, writes and edits the triangle-list, triangle-strip, line and screen-element geometry
 * blocks, plus the additional geometry data blocks. Each Fields template serves both directions,
 * and IO::Reading marks the steps that run only on load. Create fills the vertices first, then the
 * 16-bit triangle count, then calls the virtual StoreTriangles, and only then the tangents, so the
 * tangents are built from the new triangles. Each DeleteVertices builds a CollapseMap, erases the
 * vertices with it, then renumbers or drops whatever held the old indices.
 */
#include "GeometryData.hpp"

#include "Normals.hpp"

#include <algorithm>

// --- NiTriBasedGeomData

template <class IO> void NiTriBasedGeomData::Fields(IO& io) {
    // The base geometry fields come first; numTriangles then gives NiTriShapeData the length of
    // its triangle array.
    NiGeometryData::Fields(io);
    io.Value(numTriangles);
}
NI_FIELDS_IMPL(NiTriBasedGeomData)

void NiTriBasedGeomData::Create(const std::vector<Vector3>* verts, const std::vector<Triangle>* tris,
                                const std::vector<Vector2>* uvs, const std::vector<Vector3>* norms) {
    // The result is kept until the end, because tangents can only be built after StoreTriangles
    // has put the new triangles in place.
    const bool withNormals = CreateVertices(verts, uvs, norms);
    // With a list, a count above 65,535 or a vertex count of zero stores 0. For example, 70,000
    // triangles give 0, and StoreTriangles then copies none. Without a list, the count is left as
    // it was.
    if (tris)
        numTriangles = tris->size() <= 0xFFFF && numVertices != 0 ? uint16_t(tris->size()) : 0;
    // The base version does nothing. NiTriShapeData copies only the first numTriangles entries, so
    // this call must come after the count is set.
    StoreTriangles(tris);
    if (withNormals)
        CalcTangentSpace();
}

void NiTriBasedGeomData::RecalcNormals(bool smooth, float smoothingAngle) {
    if (!HasNormals())
        return;
    // The base step runs first; its normals are then replaced by ones built from this block's own
    // triangles.
    NiGeometryData::RecalcNormals(smooth, smoothingAngle);
    std::vector<Triangle> tris;
    GetTriangles(tris);
    normals = CalcVertexNormals(vertices, tris, smooth, smoothingAngle);
    // This keeps exactly one normal per vertex, whatever length CalcVertexNormals returns.
    normals.resize(numVertices);
}

void NiTriBasedGeomData::CalcTangentSpace() {
    if (!HasNormals() || !HasUVs())
        return;
    NiGeometryData::CalcTangentSpace();
    std::vector<Triangle> tris;
    GetTriangles(tris);
    // The empty list is static so the conditional below can bind a reference to it when there is
    // no UV set.
    static const std::vector<Vector2> noUvs;
    CalcTangentFrame(vertices, uvSets.empty() ? noUvs : uvSets[0], normals, tris, tangents, bitangents);
}

// --- NiTriShapeData

template <class IO> void NiTriShapeData::Fields(IO& io) {
    NiTriBasedGeomData::Fields(io);
    io.Value(numTriPoints);
    io.Value(hasTriangles);
    // The triangle count comes from the base fields. The triangles themselves are on disk only
    // when the flag is set.
    if (hasTriangles)
        io.Array(triangles, numTriangles);
    io.Value(numMatchGroups);
    // Each group is a 16-bit count and then that many indices. The 2 matches the count, which is
    // the least space a group can take.
    io.List(matchGroups, numMatchGroups, 2, [&](VertexMatchGroup& g) {
        io.Value(g.count);
        io.Array(g.vertexIndices, g.count);
    });
    // Match groups are consumed and dropped: the system never uses them.
    if constexpr (IO::Reading) {
        matchGroups.clear();
        numMatchGroups = 0;
    }
}
NI_FIELDS_IMPL(NiTriShapeData)

bool NiTriShapeData::GetTriangles(std::vector<Triangle>& out) const {
    // The list is copied even when the flag is clear; the return value tells whether it counts.
    out = triangles;
    return hasTriangles != 0;
}

void NiTriShapeData::SetTriangles(const std::vector<Triangle>& list) {
    // The flag is set even for an empty or oversized list.
    hasTriangles = 1;
    // A list whose count does not fit 16 bits is not stored cut short.
    if (list.size() <= 0xFFFF)
        triangles = list;
    else
        triangles.clear();
    // A list of 70,000 triangles is cleared, so the count becomes 0 and so does numTriPoints.
    numTriangles = uint16_t(triangles.size());
    // Three corners per triangle: 100 triangles give 300 points.
    numTriPoints = 3u * numTriangles;
}

void NiTriShapeData::StoreTriangles(const std::vector<Triangle>* list) {
    // Without a list the new geometry has no triangles: the old ones named the old vertices.
    if (!list)
        numTriangles = 0;
    // numTriangles was already set by Create, capped to 0 when the list was too long.
    hasTriangles = numTriangles != 0;
    numTriPoints = 3u * numTriangles;
    // Only the first numTriangles entries are copied. Create never sets a count above the list's
    // size, so the range stays inside the list.
    if (list)
        triangles.assign(list->begin(), list->begin() + numTriangles);
    else
        triangles.clear();
    // Match groups name old vertex indices, so they are dropped with the old geometry.
    numMatchGroups = 0;
    matchGroups.clear();
}

void NiTriShapeData::DeleteVertices(const std::vector<uint16_t>& indices) {
    // Each entry of the map either renumbers an old vertex or marks it as removed. RemapCorner
    // reports false for a removed one.
    const std::vector<int> map = CollapseMap(indices);
    EraseVertices(map);
    const size_t before = triangles.size();
    std::erase_if(triangles, [&](Triangle& t) {
        // A triangle is kept only if all three corners survive. The && stops at the first removed
        // corner, but that triangle is erased anyway.
        return !(RemapCorner(t.i0, map) && RemapCorner(t.i1, map) && RemapCorner(t.i2, map));
    });
    const size_t erased = before - triangles.size();
    // Both counts shrink by the number of erased triangles, floored at 0. For example, 10
    // triangles and 30 points with 3 erased become 7 and 21.
    numTriangles = uint16_t(numTriangles > erased ? numTriangles - erased : 0);
    numTriPoints = numTriPoints > 3 * erased ? uint32_t(numTriPoints - 3 * erased) : 0;
}

// --- NiTriStripsData

template <class IO> void NiTriStripsData::Fields(IO& io) {
    NiTriBasedGeomData::Fields(io);
    // All strip lengths are read before any points, because each strip's array size comes from its
    // length.
    io.Value(numStrips);
    io.Array(stripLengths, numStrips);
    io.Value(hasPoints);
    if (hasPoints) {
        size_t strip = 0;
        // The 0 lets a strip take no bytes. A length list shorter than numStrips reads the extra
        // strips as empty.
        io.List(points, numStrips, 0, [&](std::vector<uint16_t>& p) {
            io.Array(p, strip < stripLengths.size() ? stripLengths[strip] : 0);
            ++strip;
        });
    }
}
NI_FIELDS_IMPL(NiTriStripsData)

template <class F> void NiTriStripsData::ForEachTriangle(F&& each) const {
    // Points that are not there (none on disk, or a strip shorter than its length) give nothing.
    if (!hasPoints)
        return;
    // Only strips present in all three of numStrips, the lengths and the points are walked.
    const size_t strips = std::min({size_t(numStrips), stripLengths.size(), points.size()});
    for (size_t i = 0; i < strips; ++i)
        ForEachStripTriangle(points[i], stripLengths[i], each);
}

void NiTriStripsData::StripsToTriangles(std::vector<Triangle>& out) const {
    ForEachTriangle([&](const Triangle& t) { out.push_back(t); });
}

// This counts what the walk yields rather than returning the stored numTriangles, which
// UpdateTriangleCount derives from the lengths.
uint32_t NiTriStripsData::GetNumTriangles() const {
    uint32_t n = 0;
    ForEachTriangle([&](const Triangle&) { ++n; });
    return n;
}

bool NiTriStripsData::GetTriangles(std::vector<Triangle>& out) const {
    // This appends to out without clearing it first, unlike NiTriShapeData, which overwrites out.
    StripsToTriangles(out);
    return hasPoints != 0;
}

template <class F> bool NiTriStripsData::FilterPoints(F&& keep) {
    if (!hasPoints)
        return false;
    bool dropped = false;
    // Every stored strip is filtered, but only strips that have a length entry get their length
    // updated.
    for (size_t i = 0; i < points.size(); ++i) {
        std::vector<uint16_t>& p = points[i];
        const size_t before = p.size();
        std::erase_if(p, [&](uint16_t& point) { return !keep(point); });
        dropped = dropped || p.size() != before;
        if (i < stripLengths.size())
            stripLengths[i] = uint16_t(p.size());
    }
    return dropped;
}

void NiTriStripsData::UpdateTriangleCount() {
    uint32_t count = 0;
    for (uint16_t length : stripLengths)
        count += length > 2 ? length - 2u : 0u;
    numTriangles = uint16_t(std::min(count, 0xFFFFu));
}

void NiTriStripsData::DeleteVertices(const std::vector<uint16_t>& indices) {
    const std::vector<int> map = CollapseMap(indices);
    EraseVertices(map);
    // Points are renumbered in place, and points of removed vertices are taken out of their
    // strips.
    FilterPoints([&](uint16_t& point) { return RemapCorner(point, map); });
    UpdateTriangleCount();
}

bool NiTriStripsData::RemoveInvalidPoints() {
    constexpr size_t kMost = 0xFFFF; // strip lengths and the strip count are 16 bits on disk
    // A point is valid only if it indexes an existing vertex.
    auto valid = [&](uint16_t point) { return point < numVertices; };
    auto whole = [&](const std::vector<uint16_t>& strip) { return std::all_of(strip.begin(), strip.end(), valid); };
    const size_t strips = std::min(points.size(), stripLengths.size());
    // When no kept strip has an invalid point, nothing changes. When rebuilding, strips past the
    // shorter of the points and lengths lists are not carried over.
    if (!hasPoints || std::all_of(points.begin(), points.begin() + std::ptrdiff_t(strips), whole))
        return true;
    std::vector<std::vector<uint16_t>> kept;
    for (size_t i = 0; i < strips; ++i) {
        const std::vector<uint16_t>& strip = points[i];
        if (whole(strip)) {
            kept.push_back(strip);
            continue;
        }
        // The runs of valid points are joined into one strip by degenerate
        // steps. Each run must start at a step of the parity it had, so that
        // its triangles keep their winding. Runs of fewer than three points
        // draw nothing; a strip that would grow past the limit goes on anew.
        std::vector<uint16_t> out;
        size_t start = 0;
        // j runs one past the end, so the last run is closed as if an invalid point followed it.
        for (size_t j = 0; j <= strip.size(); ++j) {
            if (j < strip.size() && valid(strip[j]))
                continue;
            // The run is strip[start, j).
            const size_t length = j - start;
            if (length >= 3) {
                const uint16_t first = strip[start];
                if (!out.empty()) {
                    // The last point and the run's first, then the first
                    // once more when the run would start at the wrong parity.
                    const size_t join = 2 + (out.size() % 2 != start % 2 ? 1 : 0);
                    // The strip is flushed first, and the run opens a new strip instead of
                    // overflowing 16 bits.
                    if (out.size() + join + length > kMost) {
                        kept.push_back(std::move(out));
                        out.clear();
                    } else {
                        out.push_back(out.back());
                        out.insert(out.end(), join - 1, first);
                    }
                }
                // A fresh strip that would start an odd-indexed run gets first once in front, so
                // the run sits at position 1. For example, a run from index 1 starts at position
                // 1.
                if (out.empty() && start % 2 == 1)
                    out.push_back(first);
                out.insert(out.end(), strip.begin() + std::ptrdiff_t(start), strip.begin() + std::ptrdiff_t(j));
            }
            // The invalid point at j is skipped.
            start = j + 1;
        }
        if (!out.empty())
            kept.push_back(std::move(out));
    }
    // points is not yet replaced, so returning here leaves the block as it was.
    if (kept.size() > kMost)
        return false;
    points = std::move(kept);
    // The strip count, lengths and triangle count are rebuilt from the new strips.
    numStrips = uint16_t(points.size());
    stripLengths.clear();
    for (const auto& strip : points)
        stripLengths.push_back(uint16_t(strip.size()));
    UpdateTriangleCount();
    return true;
}

void NiTriStripsData::ReverseWinding() {
    if (!hasPoints)
        return;
    for (size_t i = 0; i < points.size() && i < stripLengths.size(); ++i) {
        // The strip can change length, so its length is read back afterwards.
        ReverseStripWinding(points[i]);
        stripLengths[i] = uint16_t(points[i].size());
    }
    // Taken from the strips, a count that was right comes back after a second
    // mirror, and one that was wrong is put right.
    UpdateTriangleCount();
}

// --- NiLinesData

template <class IO> void NiLinesData::Fields(IO& io) {
    NiGeometryData::Fields(io);
    // The flag count is numVertices, as read by the base fields.
    io.Array(lineFlags, numVertices);
}
NI_FIELDS_IMPL(NiLinesData)

void NiLinesData::Create(const std::vector<Vector3>* verts, const std::vector<Triangle>* tris,
                         const std::vector<Vector2>* uvs, const std::vector<Vector3>* norms) {
    // The base Create sets numVertices, which sizes the flags.
    NiGeometryData::Create(verts, tris, uvs, norms);
    // One line flag per vertex, so the flags stay in step with the new count.
    lineFlags.assign(numVertices, 0);
}

void NiLinesData::DeleteVertices(const std::vector<uint16_t>& indices) {
    const std::vector<int> map = CollapseMap(indices);
    EraseVertices(map);
    // The same map erases the flags, so each flag stays with its vertex.
    EraseMarked(lineFlags, map);
}

// --- NiScreenElementsData

template <class IO> void NiScreenElementsData::Fields(IO& io) {
    // The whole triangle-shape layout comes first, then the screen-element tables.
    NiTriShapeData::Fields(io);
    io.Value(maxPolygons);
    // Both tables hold maxPolygons entries.
    io.Array(polygons, maxPolygons);
    io.Array(polygonIndices, maxPolygons);
    io.Value(trailer);
}
NI_FIELDS_IMPL(NiScreenElementsData)

void NiScreenElementsData::DeleteVertices(const std::vector<uint16_t>& indices) {
    NiTriShapeData::DeleteVertices(indices);
    // The polygon tables are dropped rather than renumbered. Trailer entries 1, 2 and 4 go back to
    // their default of 0; entries 0, 3 and 5 keep their values.
    maxPolygons = 0;
    polygons.clear();
    polygonIndices.clear();
    trailer[1] = 0;
    trailer[2] = 0;
    trailer[4] = 0;
}

// --- Additional geometry data

namespace {

// Six 4-byte fields and one byte make 25 bytes, the figure passed to List below.
template <class IO> void ChannelFields(IO& io, AdditionalDataInfo& c) {
    io.Value(c.dataType);
    io.Value(c.unitSize);
    io.Value(c.totalSize);
    io.Value(c.stride);
    io.Value(c.blockIndex);
    io.Value(c.blockOffset);
    io.Value(c.flags);
}

// The data runs: one of blockSize bytes per data entry, or a single one (packed).
template <class IO> void DataBlockFields(IO& io, AdditionalDataBlock& b, bool singleRun) {
    io.Value(b.hasData);
    if (!b.hasData)
        return;
    io.Value(b.blockSize);
    io.Value(b.numBlocks);
    io.Array(b.blockOffsets, b.numBlocks);
    io.Value(b.numData);
    io.Array(b.dataSizes, b.numData);
    // Example: blockSize 16 and numData 3 give 48 bytes unpacked, or 16 packed. The 64-bit product
    // keeps values like 65,536 × 65,536 from wrapping in 32 bits.
    io.Array(b.data, singleRun ? uint64_t(b.blockSize) : uint64_t(b.numData) * b.blockSize);
}

template <class IO, class Block, class F>
void AdditionalGeomFields(IO& io, AdditionalGeomLayout<Block>& d, F&& blockFields) {
    io.Value(d.numVertices);
    io.Value(d.numChannels);
    io.List(d.channels, d.numChannels, 25, [&](AdditionalDataInfo& c) { ChannelFields(io, c); });
    io.Value(d.numBlocks);
    io.List(d.blocks, d.numBlocks, 1, blockFields);
}

} // namespace

template <class IO> void NiAdditionalGeometryData::Fields(IO& io) {
    // Unpacked, with one run per data entry.
    AdditionalGeomFields(io, *this, [&](AdditionalDataBlock& b) { DataBlockFields(io, b, false); });
}
NI_FIELDS_IMPL(NiAdditionalGeometryData)

template <class IO> void BSPackedAdditionalGeometryData::Fields(IO& io) {
    AdditionalGeomFields(io, *this, [&](BSPackedAdditionalDataBlock& b) {
        // Packed: a single run, then two extra fields after the data.
        DataBlockFields(io, b, true);
        io.Value(b.shaderIndex);
        io.Value(b.totalSize);
    });
}
NI_FIELDS_IMPL(BSPackedAdditionalGeometryData)
