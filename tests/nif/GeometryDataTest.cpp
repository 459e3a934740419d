/*
 * Tests the geometry-data blocks: NiTriShapeData, NiTriStripsData, NiLinesData and
 * NiScreenElementsData with their shared geometry part, and the two additional-geometry-data
 * classes. Byte images built by GeometryPart and TriShapeBytes follow the layout for a given
 * stream version. The BlockTest fixtures read them, write them back and compare, or check fields
 * after reading. The in-memory edits are tested without files: Create from lists, the setters,
 * DeleteVertices, strip-to-triangle conversion, RemoveInvalidPoints and ReverseWinding. Triangle
 * lists taken before and after an edit are compared through Corners, ValidTriangles and
 * winding-preserving sorts.
 */
#include "BlockTest.hpp"
#include "GeometryData.hpp"
#include "NifBytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using fixture::Bytes;

// What the shared geometry-data part of a fixture holds; three vertices by default.
struct DataPart {
    uint16_t numVertices = 3;
    uint8_t hasVertices = 1;
    // 0x1001 sets bit 0, one UV set from stream 34 on, and bit 12, a tangent bit within the 0xF000
    // mask that GeometryPart tests.
    uint16_t dataFlags = 0x1001;
    uint8_t hasNormals = 1;
    uint8_t hasColors = 1;
    // Particle images keep every flag and count but leave out all per-vertex arrays.
    bool particle = false;
};

// The geometry-data part as the given layout stores it, with distinct values per array.
Bytes GeometryPart(const NiFileVersion& v, const DataPart& d = {}) {
    Bytes b;
    // groupId -7, the vertex count, keepFlags 1, compressFlags 2 and hasVertices, the values the
    // field test reads back.
    b.i32(-7).u16(d.numVertices).u8(1).u8(2).u8(d.hasVertices);
    const bool arrays = !d.particle;
    // Vertex i is (i, 10+i, 20+i), so vertices[2].y is 12.
    for (int i = 0; d.hasVertices && arrays && i < d.numVertices; ++i)
        b.floats({float(i), 10.0f + i, 20.0f + i});
    b.u16(d.dataFlags);
    // The material CRC is present only above stream 34: stream 35 has it, stream 34 does not.
    if (v.GetStreamVersion() > 34)
        b.u32(0xC0FFEE);
    b.u8(d.hasNormals);
    for (int i = 0; d.hasNormals && arrays && i < d.numVertices; ++i)
        b.floats({0, 0, 1});
    // Tangents on pass 0, then bitangents on pass 1, each numVertices entries with the pass as x,
    // so bitangents[0].x is 1; they are written only with normals and a bit of 0xF000 set.
    for (int pass = 0; pass < 2 && d.hasNormals && (d.dataFlags & 0xF000) && arrays; ++pass)
        for (int i = 0; i < d.numVertices; ++i)
            b.floats({float(pass), 1, 0});
    // Bounds are the center (1, 2, 3) and radius 4.
    b.floats({1, 2, 3, 4}); // bounds
    b.u8(d.hasColors);
    for (int i = 0; d.hasColors && arrays && i < d.numVertices; ++i)
        b.floats({0.5f, 0.25f, 1, 1});
    // With flags 0x0003, stream 34 and later count 3 & 1 = 1 UV set while stream 33 counts 3 &
    // 0x3F = 3.
    const int uvSets = v.GetStreamVersion() >= 34 ? (d.dataFlags & 1) : (d.dataFlags & 0x3F);
    // UV entry i of set s is (s, i), so uvSets[0][2].v is 2.
    for (int s = 0; arrays && s < uvSets; ++s)
        for (int i = 0; i < d.numVertices; ++i)
            b.floats({float(s), float(i)});
    b.u16(9).i32(4); // consistency flags, additional data
    return b;
}

// NiTriShapeData: the geometry part, then the given triangles and match groups.
Bytes TriShapeBytes(const NiFileVersion& v, const DataPart& d, const std::vector<Triangle>& tris,
                    uint16_t matchGroups = 0) {
    Bytes b = GeometryPart(v, d);
    // The point count is three per triangle, 6 for Two, and hasTriangles is 0 only for an empty
    // list.
    b.u16(uint16_t(tris.size())).u32(uint32_t(3 * tris.size())).u8(tris.empty() ? 0 : 1);
    for (const auto& t : tris)
        b.u16(t.i0).u16(t.i1).u16(t.i2);
    b.u16(matchGroups);
    // Each match group is a count of 2 followed by the indices 0 and g.
    for (uint16_t g = 0; g < matchGroups; ++g)
        b.u16(2).u16(0).u16(g);
    return b;
}

const std::vector<Triangle> Two = {{0, 1, 2}, {2, 1, 0}};

// Reads a block of class T that is told it holds particle data.
template <class T> std::unique_ptr<T> ReadParticle(const std::string& bytes, NiFileVersion v) {
    auto block = std::make_unique<T>();
    // Set before Read because it decides whether the per-vertex arrays are read; the image must be
    // consumed exactly and written back byte for byte.
    block->isParticleData = true;
    NiBlockStream s(bytes.data(), bytes.size(), &v);
    block->Read(s);
    EXPECT_EQ(s.Tell(), bytes.size());
    EXPECT_EQ(fixture::Write(*block, v), bytes);
    return block;
}

TEST(GeometryData, TriShapeDataFieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(83);
    auto data = fixture::Read<NiTriShapeData>(TriShapeBytes(v, {}, Two), v);
    EXPECT_EQ(data->groupId, -7);
    EXPECT_EQ(data->numVertices, 3);
    EXPECT_EQ(data->keepFlags, 1);
    EXPECT_EQ(data->compressFlags, 2);
    ASSERT_EQ(data->vertices.size(), 3u);
    EXPECT_EQ(data->vertices[2].y, 12.0f);
    EXPECT_EQ(data->materialCRC, 0xC0FFEEu);
    EXPECT_EQ(data->normals[1].z, 1.0f);
    // Three tangents because 0x1001 carries bit 12 and normals are present.
    EXPECT_EQ(data->tangents.size(), 3u);
    EXPECT_EQ(data->bitangents[0].x, 1.0f);
    EXPECT_EQ(data->bounds.radius, 4.0f);
    EXPECT_EQ(data->vertexColors[2].g, 0.25f);
    ASSERT_EQ(data->uvSets.size(), 1u);
    EXPECT_EQ(data->uvSets[0][2].v, 2.0f);
    EXPECT_EQ(data->consistencyFlags, 9);
    EXPECT_EQ(data->GetAdditionalDataRef(), 4);
    EXPECT_EQ(data->numTriangles, 2);
    EXPECT_EQ(data->numTriPoints, 6u);
    EXPECT_EQ(data->triangles[1].i0, 2);
    EXPECT_TRUE(data->HasUVs());
    EXPECT_TRUE(data->HasTangents());
}

TEST(GeometryData, TriShapeDataLayoutsRoundTrip) {
    struct Case {
        const char* name;
        NiFileVersion v;
        DataPart d;
    };
    // Stream 33 counts UV sets from six flag bits; later streams count only bit 0. With normals
    // absent, no tangent arrays are stored whatever the flags say.
    const std::vector<Case> cases = {
        {"stream 83", fixture::Skyrim(83), {}},
        {"stream 100", fixture::Skyrim(100), {}},
        {"stream 35: CRC, one UV set", fixture::Skyrim(35), {.dataFlags = 0x0003}},
        {"stream 34: no CRC, one UV set", fixture::Skyrim(34), {.dataFlags = 0x0003}},
        {"stream 33: UV sets counted in bits 0-5", fixture::Skyrim(33), {.dataFlags = 0x0003}},
        {"bit 13 alone still carries tangents", fixture::Skyrim(83), {.dataFlags = 0x2000}},
        {"tangent bits without normals", fixture::Skyrim(83), {.dataFlags = 0x1000, .hasNormals = 0}},
        {"no arrays at all", fixture::Skyrim(83), {.hasVertices = 0, .dataFlags = 0, .hasNormals = 0, .hasColors = 0}},
        {"no vertices", fixture::Skyrim(83), {.numVertices = 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::RoundTrip<NiTriShapeData>(TriShapeBytes(c.v, c.d, Two), c.v);
    }
    const NiFileVersion v = fixture::Skyrim(83);
    // With only bit 13 set, the tangent arrays round-trip in the table above, yet HasTangents
    // reports false.
    EXPECT_FALSE(fixture::Read<NiTriShapeData>(TriShapeBytes(v, {.dataFlags = 0x2000}, Two), v)->HasTangents());
    EXPECT_EQ(fixture::Read<NiTriShapeData>(TriShapeBytes(fixture::Skyrim(33), {.dataFlags = 3}, Two),
                                            fixture::Skyrim(33))->uvSets.size(), 3u);

    // Particle data keeps flags and counts but no per-vertex list.
    auto particle = ReadParticle<NiTriShapeData>(TriShapeBytes(v, {.particle = true}, Two), v);
    EXPECT_TRUE(particle->vertices.empty());
    EXPECT_EQ(particle->numVertices, 3);
}

TEST(GeometryData, MatchGroupsAreReadAndDropped) {
    const NiFileVersion v = fixture::Skyrim(83);
    // Three groups are read but none are kept, so the rewritten bytes equal the image built with
    // zero groups.
    auto data = fixture::Read<NiTriShapeData>(TriShapeBytes(v, {}, Two, 3), v);
    EXPECT_EQ(data->numMatchGroups, 0);
    EXPECT_TRUE(data->matchGroups.empty());
    EXPECT_EQ(fixture::Write(*data, v), TriShapeBytes(v, {}, Two, 0).str());
}

TEST(GeometryData, WriteNeverReadsPastAList) {
    const NiFileVersion v = fixture::Skyrim(83);
    NiTriShapeData data;
    data.numVertices = 2;
    data.hasNormals = 1;
    // The tangent bits plus one UV set, with every vector left empty while the counts say
    // otherwise.
    data.dataFlags = 0xF001;
    data.numTriangles = 1;
    data.hasTriangles = 1;
    const std::string bytes = fixture::Write(data, v);
    // Every list is written at its count, the missing entries as zeros.
    auto back = fixture::Read<NiTriShapeData>(bytes, v);
    // Each list comes back at its count, so writing padded the empty vectors with zeros.
    EXPECT_EQ(back->vertices.size(), 2u);
    EXPECT_EQ(back->tangents.size(), 2u);
    EXPECT_EQ(back->uvSets.at(0).size(), 2u);
    EXPECT_EQ(back->triangles.size(), 1u);
}

TEST(GeometryData, OtherDataClassesRoundTrip) {
    const NiFileVersion v = fixture::Skyrim(83);
    // Triangle count, three strips (lengths 4, 3, 0), then their points.
    const Bytes threeStrips = Bytes(GeometryPart(v)).u16(3).u16(3).u16(4).u16(3).u16(0).u8(1)
                                  .u16(0).u16(1).u16(2).u16(0).u16(2).u16(1).u16(0);
    auto s = fixture::RoundTrip<NiTriStripsData>(threeStrips, v);
    EXPECT_EQ(s->numTriangles, 3);
    EXPECT_EQ(s->stripLengths, (std::vector<uint16_t>{4, 3, 0}));
    EXPECT_EQ(s->points[1], (std::vector<uint16_t>{2, 1, 0}));
    // One strip of length 3 with the has-points byte 0: lengths are stored but no points follow.
    fixture::RoundTrip<NiTriStripsData>(Bytes(GeometryPart(v)).u16(0).u16(1).u16(3).u8(0), v);

    // One line flag per vertex of the three-vertex geometry part.
    auto lines = fixture::RoundTrip<NiLinesData>(Bytes(GeometryPart(v)).u8(1).u8(0).u8(1), v);
    EXPECT_EQ(lines->lineFlags, (std::vector<uint8_t>{1, 0, 1}));

    // Two 8-byte polygon records, the polygon indices 5 and 6, then six trailer values 1 to 6.
    const Bytes elements = Bytes(TriShapeBytes(v, {}, Two)).u16(2).text("ABCDEFGHabcdefgh").u16(5).u16(6)
                               .u16(1).u16(2).u16(3).u16(4).u16(5).u16(6);
    auto screen = fixture::RoundTrip<NiScreenElementsData>(elements, v);
    EXPECT_EQ(screen->polygons[1][0], 'a');
    EXPECT_EQ(screen->polygonIndices[1], 6);
    EXPECT_EQ(screen->trailer[5], 6);
    // A default-constructed block starts with this fixed trailer.
    EXPECT_EQ((NiScreenElementsData().trailer), (std::array<uint16_t, 6>{1, 0, 0, 1, 0, 1}));
}

Bytes Channels() {
    // A count of 3 and one channel record, whose stride 16 and flags 2 the test reads back.
    return Bytes().u16(3).u32(1).i32(5).u32(4).u32(12).u32(16).u32(0).u32(8).u8(2);
}

TEST(GeometryData, AdditionalGeometryDataRoundTrip) {
    const NiFileVersion v = fixture::Skyrim(83);
    // Two data blocks: one with two runs of 3 bytes, one without data.
    const Bytes plain = Bytes(Channels()).u32(2).u8(1).u32(3).u32(1).u32(0).u32(2).u32(3).u32(3).text("abcdef").u8(0);
    auto add = fixture::RoundTrip<NiAdditionalGeometryData>(plain, v);
    EXPECT_EQ(add->channels[0].stride, 16u);
    EXPECT_EQ(add->channels[0].flags, 2);
    EXPECT_EQ(add->blocks[0].data.size(), 6u);
    EXPECT_EQ(add->blocks[1].hasData, 0);

    // The packed kind has one run, and shader index and total size even without data.
    const Bytes packed = Bytes(Channels()).u32(2).u8(1).u32(3).u32(1).u32(0).u32(2).u32(3).u32(3).text("abc")
                             .u32(7).u32(8).u8(0).u32(9).u32(10);
    auto bs = fixture::RoundTrip<BSPackedAdditionalGeometryData>(packed, v);
    EXPECT_EQ(bs->blocks[0].data.size(), 3u);
    EXPECT_EQ(bs->blocks[0].totalSize, 8u);
    EXPECT_EQ(bs->blocks[1].shaderIndex, 9u);
    EXPECT_EQ(bs->blocks[1].totalSize, 10u);
    // A default channel record has flags 2.
    EXPECT_EQ(AdditionalDataInfo().flags, 2);
}

TEST(GeometryData, ReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(83);
    NiTriShapeData tri;
    NiTriStripsData strips;
    NiLinesData lines;
    NiScreenElementsData screen;
    for (NiGeometryData* d : std::initializer_list<NiGeometryData*>{&tri, &strips, &lines, &screen}) {
        // Every geometry class reports exactly one child reference, the additional-data index, and
        // no pointers or strings.
        EXPECT_EQ(fixture::ChildRefs(*d, v), (std::set<int*>{&d->additionalData.index}));
        EXPECT_TRUE(fixture::PointerRefs(*d, v).empty());
        EXPECT_TRUE(fixture::StringRefs(*d, v).empty());
    }
    NiAdditionalGeometryData add;
    BSPackedAdditionalGeometryData packed;
    for (NiObject* o : std::initializer_list<NiObject*>{&add, &packed}) {
        EXPECT_TRUE(fixture::ChildRefs(*o, v).empty());
        EXPECT_TRUE(fixture::PointerRefs(*o, v).empty());
    }
}

// Counts and lengths are set to agree with the given strips; numTriangles stays at its default
// unless a test sets it.
NiTriStripsData Strips(std::vector<std::vector<uint16_t>> strips, uint16_t numVertices = 5) {
    NiTriStripsData d;
    d.numVertices = numVertices;
    d.vertices.resize(numVertices);
    d.numStrips = uint16_t(strips.size());
    for (const auto& s : strips)
        d.stripLengths.push_back(uint16_t(s.size()));
    d.hasPoints = 1;
    d.points = std::move(strips);
    return d;
}

std::vector<Triangle> TrianglesOf(const NiGeometryData& d) {
    std::vector<Triangle> out;
    // GetTriangles appends to out, which starts empty here.
    d.GetTriangles(out);
    return out;
}

using T3 = std::vector<std::array<int, 3>>;

T3 Corners(const std::vector<Triangle>& tris) {
    T3 out;
    for (const auto& t : tris)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

TEST(GeometryData, StripsToTriangles) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint16_t>> strips;
        T3 triangles;
    };
    const std::vector<Case> cases = {
        {"alternating winding", {{0, 1, 2, 3, 4}}, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}},
        {"degenerate corners skipped", {{0, 1, 1, 2}}, {}},
        {"short strips give nothing", {{}, {0}, {0, 1}}, {}},
        {"strips one after the other", {{0, 1, 2}, {2, 3, 4, 1}}, {{0, 1, 2}, {2, 3, 4}, {3, 1, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NiTriStripsData d = Strips(c.strips);
        EXPECT_EQ(Corners(TrianglesOf(d)), c.triangles);
        // The count equals the triangles actually produced, degenerate ones excluded.
        EXPECT_EQ(d.GetNumTriangles(), c.triangles.size());
    }
    // Appends, never clears; and with no points on disk there is nothing to read.
    std::vector<Triangle> out = {{7, 8, 9}};
    NiTriStripsData d = Strips({{0, 1, 2}});
    d.StripsToTriangles(out);
    EXPECT_EQ(out.size(), 2u);
    d.hasPoints = 0;
    d.stripLengths = {40};
    // With no points stored, a length alone yields no triangles: the call fails and the count is
    // 0.
    EXPECT_FALSE(d.GetTriangles(out));
    EXPECT_EQ(d.GetNumTriangles(), 0u);
}

TEST(GeometryData, CreateFromLists) {
    // Too many vertices: count 0 and no arrays, but the bounds enclose every point.
    std::vector<Vector3> many(70000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = Vector3(float(i), 0, 0);
    std::vector<Vector2> manyUVs(70000);
    NiTriShapeData big;
    big.Create(&many, nullptr, &manyUVs, &many);
    // 70000 vertices exceed a 16-bit count, so none are kept, yet the bounds span x from 0 to
    // 69999, centered near 34999.5.
    EXPECT_EQ(big.numVertices, 0);
    EXPECT_TRUE(big.vertices.empty());
    EXPECT_TRUE(big.uvSets.empty());
    EXPECT_FALSE(big.HasNormals());
    EXPECT_NEAR(big.bounds.center.x, 34999.5f, 0.5f);
    EXPECT_GE(big.bounds.radius, 34999.5f);

    const std::vector<Vector3> verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vector2> uvs = {{0, 0}, {1, 0}, {0, 1}};
    const std::vector<Vector3> normals(3, Vector3(0, 0, 1));
    const std::vector<Triangle> tris = {{0, 1, 2}};
    NiTriShapeData d;
    d.Create(&verts, &tris, &uvs, &normals);
    EXPECT_EQ(d.numVertices, 3);
    // One UV set plus tangent bit 12, since both UVs and normals were given.
    EXPECT_EQ(d.dataFlags, 0x1001);
    EXPECT_EQ(d.uvSets.at(0).size(), 3u);
    EXPECT_EQ(d.normals[2].z, 1.0f);
    EXPECT_EQ(d.tangents.size(), 3u);
    EXPECT_EQ(d.numTriangles, 1);
    EXPECT_EQ(d.numTriPoints, 3u);
    EXPECT_EQ(d.hasTriangles, 1);
    EXPECT_TRUE(d.HasVertices());

    // UVs and normals of the wrong length are not taken, and nor are tangents then.
    const std::vector<Vector2> twoUVs(2);
    // Two UVs for three vertices are refused, and with no normals no tangent bit remains:
    // dataFlags 0.
    d.Create(&verts, &tris, &twoUVs, nullptr);
    EXPECT_EQ(d.dataFlags, 0);
    EXPECT_TRUE(d.uvSets.empty());
    EXPECT_FALSE(d.HasNormals());
    EXPECT_TRUE(d.tangents.empty());

    // Without a triangle list the old triangles (of the old vertices) go.
    d.Create(&verts, nullptr, nullptr, nullptr);
    EXPECT_EQ(d.numTriangles, 0);
    EXPECT_TRUE(d.triangles.empty());
    EXPECT_EQ(d.hasTriangles, 0);

    // More triangles than fit: none.
    const std::vector<Triangle> tooMany(70000, Triangle(0, 1, 2));
    // 70000 triangles exceed the 16-bit triangle count, so the list is cleared instead of cut
    // short.
    d.Create(&verts, &tooMany, nullptr, nullptr);
    EXPECT_EQ(d.numTriangles, 0);
    EXPECT_TRUE(d.triangles.empty());

    NiLinesData lines;
    lines.Create(&verts, nullptr, nullptr, nullptr);
    // Create gives a lines block one flag per vertex.
    EXPECT_EQ(lines.lineFlags.size(), 3u);
}

// Records what the tangent step sees when Create runs it.
class WatchedTriShapeData : public NiTriShapeData {
public:
    void CalcTangentSpace() override {
        seenTriangles = triangles.size();
        NiTriShapeData::CalcTangentSpace();
    }
    // 99 stays if CalcTangentSpace was never called.
    size_t seenTriangles = 99;
};

TEST(GeometryData, CreateStoresTrianglesBeforeTangents) {
    const std::vector<Vector3> verts(3);
    const std::vector<Vector3> normals(3, Vector3(0, 0, 1));
    const std::vector<Vector2> uvs(3);
    const std::vector<Triangle> tris = {{0, 1, 2}, {0, 2, 1}};
    WatchedTriShapeData d;
    d.Create(&verts, &tris, &uvs, &normals);
    // Two means the triangles were already stored when the tangents were computed.
    EXPECT_EQ(d.seenTriangles, 2u);
}

TEST(GeometryData, Setters) {
    NiTriShapeData d;
    d.numVertices = 2;
    d.SetVertexColors(true);
    // New vertex colors are opaque white.
    EXPECT_EQ(d.vertexColors.at(1), Color4(1, 1, 1, 1));
    d.SetUVs(true);
    EXPECT_EQ(d.uvSets.at(0).size(), 2u);
    // Sets bits 13–15 beside the bit 12 left unset so far, so clearing must remove every tangent
    // bit.
    d.dataFlags |= 0xE000;
    d.SetTangents(true);
    EXPECT_EQ(d.bitangents.size(), 2u);
    d.SetTangents(false);
    EXPECT_EQ(d.dataFlags, 0x0001) << "no tangent bit may stay set without its arrays";
    d.SetNormals(true);
    d.SetVertices(false);
    EXPECT_EQ(d.numVertices, 0);
    EXPECT_FALSE(d.HasVertices() || d.HasNormals() || d.HasVertexColors() || d.HasUVs());

    d.SetTriangles({});
    // An empty list keeps hasTriangles set with zero counts.
    EXPECT_EQ(d.hasTriangles, 1);
    EXPECT_EQ(d.numTriangles, 0);
    EXPECT_EQ(d.numTriPoints, 0u);
    d.SetTriangles(Two);
    EXPECT_EQ(d.numTriPoints, 6u);
    // 65536 triangles do not fit the 16-bit count, so the list is emptied.
    d.SetTriangles(std::vector<Triangle>(65536));
    EXPECT_EQ(d.numTriangles, 0);
    EXPECT_TRUE(d.triangles.empty());

    d.vertices = {{0, 0, 0}, {2, 0, 0}};
    d.UpdateBounds();
    // Points (0,0,0) and (2,0,0) give center (1,0,0) and radius 1.
    EXPECT_EQ(d.bounds.radius, 1.0f);
}

TEST(GeometryData, DeleteVertices) {
    const NiFileVersion v = fixture::Skyrim(83);
    // Four vertices with triangles (0,1,2) and (1,2,3); deleting vertex 0 drops the first and
    // renumbers the second to (0,1,2).
    auto d = fixture::Read<NiTriShapeData>(TriShapeBytes(v, {.numVertices = 4}, {{0, 1, 2}, {1, 2, 3}}), v);
    d->DeleteVertices({0});
    EXPECT_EQ(d->numVertices, 3);
    EXPECT_EQ(d->vertices[0].x, 1.0f);
    for (size_t n : {d->normals.size(), d->tangents.size(), d->bitangents.size(), d->vertexColors.size(),
                     d->uvSets[0].size()})
        EXPECT_EQ(n, 3u);
    // Old vertex 1 becomes vertex 0, so its UV v of 1 moves down with it.
    EXPECT_EQ(d->uvSets[0][0].v, 1.0f);
    EXPECT_EQ(Corners(d->triangles), (T3{{0, 1, 2}}));
    EXPECT_EQ(d->numTriangles, 1);
    EXPECT_EQ(d->numTriPoints, 3u);
    // Entries that match no vertex (out of range or out of order) are ignored.
    d->DeleteVertices({2, 1, 9});
    EXPECT_EQ(d->numVertices, 2);
    EXPECT_TRUE(d->triangles.empty());

    NiTriStripsData s = Strips({{0, 1, 2, 3, 4}});
    // Points 1 and 2 leave the strip and 3, 4 are renumbered to 1, 2, leaving one triangle.
    s.DeleteVertices({1, 2});
    EXPECT_EQ(s.points[0], (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(s.stripLengths[0], 3);
    EXPECT_EQ(s.numTriangles, 1);
    EXPECT_EQ(s.numVertices, 3);

    NiLinesData lines;
    lines.numVertices = 3;
    lines.lineFlags = {1, 2, 3};
    // The flag of the deleted vertex goes with it.
    lines.DeleteVertices({1});
    EXPECT_EQ(lines.lineFlags, (std::vector<uint8_t>{1, 3}));

    NiScreenElementsData screen;
    screen.numVertices = 3;
    screen.maxPolygons = 1;
    screen.polygons.resize(1);
    screen.polygonIndices = {0};
    screen.trailer = {7, 7, 7, 7, 7, 7};
    // Deleting the vertex empties the polygon list; trailer entries 1, 2 and 4 are zeroed while 0,
    // 3 and 5 keep their value.
    screen.DeleteVertices({0});
    EXPECT_EQ(screen.maxPolygons, 0);
    EXPECT_TRUE(screen.polygons.empty() && screen.polygonIndices.empty());
    EXPECT_EQ(screen.trailer, (std::array<uint16_t, 6>{7, 0, 0, 7, 0, 7}));
}

// The strips' triangles without those that use a point not below the vertex count.
T3 ValidTriangles(const NiTriStripsData& d) {
    // Corners are checked against numVertices, not the length of the vertex array.
    T3 out;
    for (const auto& t : Corners(TrianglesOf(d)))
        if (t[0] < d.numVertices && t[1] < d.numVertices && t[2] < d.numVertices)
            out.push_back(t);
    return out;
}

TEST(GeometryData, InvalidStripPointsGoWithTheirTrianglesOnly) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint16_t>> strips;
        std::vector<std::vector<uint16_t>> kept;
    };
    // Five vertices: 9 is out of range. Runs of valid points are joined by
    // the last point and the next run's first, the first doubled once more
    // when the run would otherwise start at the other parity.
    const std::vector<Case> cases = {
        {"the triangles beside the point go", {{0, 1, 2, 9, 3, 4}}, {{0, 1, 2}}},
        {"a run at an odd step", {{0, 1, 2, 3, 9, 4, 3, 2}}, {{0, 1, 2, 3, 3, 4, 4, 4, 3, 2}}},
        {"a run at an even step", {{0, 1, 2, 9, 2, 3, 4}}, {{0, 1, 2, 2, 2, 2, 2, 3, 4}}},
        {"first point", {{9, 0, 1, 2}}, {{0, 0, 1, 2}}},
        {"last point", {{0, 1, 2, 3, 9}}, {{0, 1, 2, 3}}},
        {"two points in a row", {{0, 1, 2, 9, 9, 3, 4, 0}}, {{0, 1, 2, 2, 3, 3, 4, 0}}},
        {"other strips stay as they were", {{0, 1}, {1, 9, 2}, {4, 3, 2}}, {{0, 1}, {4, 3, 2}}},
    };
    // The expected triangles are taken before the mend, so the comparison shows no triangle was
    // added, lost or turned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NiTriStripsData s = Strips(c.strips);
        const T3 expected = ValidTriangles(s);
        EXPECT_TRUE(s.RemoveInvalidPoints());
        EXPECT_EQ(s.points, c.kept);
        // A strip left with no valid run is removed, as {1, 9, 2} is, while {0, 1}, which had no
        // invalid point, stays.
        EXPECT_EQ(s.numStrips, c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(s.stripLengths[i], c.kept[i].size());
        EXPECT_EQ(Corners(TrianglesOf(s)), expected) << "only triangles that were there, in their winding";
    }

    // Random strips: never a triangle that was not there, never one lost.
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::vector<std::vector<uint16_t>> strips(1 + random() % 3);
        for (auto& strip : strips)
            for (size_t i = random() % 12; i > 0; --i)
                strip.push_back(uint16_t(random() % 8));
        NiTriStripsData s = Strips(strips, 6);
        const T3 expected = ValidTriangles(s);
        ASSERT_TRUE(s.RemoveInvalidPoints());
        ASSERT_EQ(Corners(TrianglesOf(s)), expected) << "round " << round;
    }

    // Nothing to drop: the stored count is carried as it was.
    NiTriStripsData s = Strips({{0, 1, 2, 3}, {1, 2}});
    // A count that disagrees with the strips is still kept when no point is removed.
    s.numTriangles = 77;
    EXPECT_TRUE(s.RemoveInvalidPoints());
    EXPECT_EQ(s.numTriangles, 77);
}

// Joining the runs of a strip near the 16-bit length makes it longer than
// that: it goes on as a new strip. When the strips then outnumber their
// 16-bit count, nothing is changed and the mend reports it.
TEST(GeometryData, MendedStripsStayWithinTheirLimits) {
    std::vector<uint16_t> dense;
    // Groups of 0,1,2,9 while they fit in 0xFFFF: 16383 groups, 65532 points, every group broken
    // by a 9, so the joining points push the mended strip past 0xFFFF and it is split into two.
    while (dense.size() + 4 <= 0xFFFF)
        dense.insert(dense.end(), {0, 1, 2, 9});
    NiTriStripsData s = Strips({dense, {3, 4, 2}}, 5);
    const T3 expected = ValidTriangles(s);
    ASSERT_TRUE(s.RemoveInvalidPoints());
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_EQ(s.points.back(), (std::vector<uint16_t>{3, 4, 2})) << "a whole strip is never dropped";
    for (size_t i = 0; i < s.points.size(); ++i) {
        EXPECT_LE(s.points[i].size(), 0xFFFFu);
        EXPECT_EQ(s.stripLengths[i], s.points[i].size());
    }
    EXPECT_EQ(s.numStrips, 3);
    EXPECT_EQ(Corners(TrianglesOf(s)), expected);

    // 0xFFFE strips plus dense make 0xFFFF, the most a 16-bit count holds; splitting dense would
    // need one more, so the mend returns false with the points untouched.
    std::vector<std::vector<uint16_t>> many(0xFFFE, std::vector<uint16_t>{0, 1, 2});
    many.push_back(dense);
    NiTriStripsData full = Strips(many, 5);
    const std::vector<std::vector<uint16_t>> before = full.points;
    EXPECT_FALSE(full.RemoveInvalidPoints());
    EXPECT_TRUE(full.points == before);
    EXPECT_EQ(full.numStrips, 0xFFFF);
}

TEST(GeometryData, StripsReverseTheirWinding) {
    // Odd strips are read backwards; even ones gain or lose a doubled first point.
    const std::vector<std::vector<uint16_t>> strips = {
        {0, 1, 2},          {0, 1, 2, 3},       {0, 1, 2, 3, 4},    {0, 0, 1, 2},       {0, 0, 1, 2, 3},
        {0, 1, 2, 3, 3},    {0, 1, 1, 2, 3, 4}, {0, 0, 0, 1, 2, 3}, {2, 2, 2},          {0, 1},
        {4, 3, 2, 1, 0, 1}, {1},                {1, 1, 2, 3, 3},    {0, 1, 2, 0, 1, 2}, {3, 2, 2, 2, 1, 0},
    };
    auto reversed = [](T3 triangles) {
        for (auto& t : triangles)
            std::swap(t[0], t[2]);
        return triangles;
    };
    // Sorting ignores triangle order, which reversal may change.
    auto sorted = [](T3 triangles) {
        // The same triangle with its corners turned (same winding) compares equal.
        for (auto& t : triangles)
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        std::sort(triangles.begin(), triangles.end());
        return triangles;
    };
    for (const auto& strip : strips) {
        SCOPED_TRACE(::testing::PrintToString(strip));
        NiTriStripsData s = Strips({strip});
        // A strip of n points has n - 2 steps, 0 below three points.
        const uint16_t steps = uint16_t(strip.size() > 2 ? strip.size() - 2 : 0);
        s.numTriangles = steps;
        const T3 before = Corners(TrianglesOf(s));
        s.ReverseWinding();
        EXPECT_EQ(sorted(Corners(TrianglesOf(s))), sorted(reversed(before)));
        EXPECT_EQ(s.stripLengths[0], s.points[0].size());
        // The count is recomputed from the new length, which may have gained or lost a doubled
        // point.
        EXPECT_EQ(s.numTriangles, s.points[0].size() > 2 ? s.points[0].size() - 2 : 0);
        s.ReverseWinding();
        EXPECT_EQ(s.points[0], strip) << "twice gives the strip back";
        EXPECT_EQ(s.numTriangles, steps);
    }
    // A stored count that disagrees with the strips is taken from them, never
    // wrapped around.
    for (const uint16_t stored : {0, 7, 0xFFFF}) {
        NiTriStripsData s = Strips({{0, 1, 2, 3}, {4, 3, 2}});
        s.numTriangles = stored;
        s.ReverseWinding();
        // {0, 1, 2, 3} is even, gains a doubled point and has 3 steps; {4, 3, 2} is odd and has 1:
        // 4 in all, whatever was stored.
        EXPECT_EQ(s.numTriangles, 4) << stored;
    }
    // The longest strip a length can hold stays within it.
    std::vector<uint16_t> longest(0xFFFF);
    for (size_t i = 0; i < longest.size(); ++i)
        longest[i] = uint16_t(i % 5);
    // 0xFFFF points, odd, ending on a repeated point.
    longest.back() = longest[longest.size() - 2];
    NiTriStripsData s = Strips({longest});
    const T3 before = Corners(TrianglesOf(s));
    s.ReverseWinding();
    // The reversed strip keeps the full 0xFFFF length and no more.
    EXPECT_EQ(s.points[0].size(), 0xFFFFu);
    EXPECT_EQ(sorted(Corners(TrianglesOf(s))), sorted(reversed(before)));
    // The one exception to the round trip: a full strip ending on a doubled
    // point, which could not gain one in front, comes back read backwards
    // without that point, drawing the same faces.
    s.ReverseWinding();
    EXPECT_EQ(s.points[0], std::vector<uint16_t>(longest.rbegin() + 1, longest.rend()));
    EXPECT_EQ(sorted(Corners(TrianglesOf(s))), sorted(before));
}

} // namespace
