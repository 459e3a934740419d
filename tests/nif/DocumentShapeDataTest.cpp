/*
 * Exercises the document's shape-data accessors: positions, UVs, triangles, normals, vertex
 * colours, skin bone records, bone lists and weights. They run on both shape families: classic
 * shapes that point at a separate data block, and packed shapes that keep everything in per-vertex
 * records. Every test builds a Scene fixture and adds a unit quad through AddQuad, which attaches
 * it and resolves geometry data before any accessor runs. Parameterised suites repeat each case
 * per family, per stream layout or per skin kind. Rig builds a two-bone skinned quad, and its
 * Records lets tests prove that a refused call left the skin data untouched.
 */
#include "SceneBuilder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace {

using fixture::Scene;

// A unit quad of two triangles; every family gets the same one.
const std::vector<Vector3> QuadPositions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
// The two triangles share the edge between vertices 1 and 2 and together cover the quad.
const std::vector<Triangle> QuadTriangles = {{0, 1, 2}, {2, 1, 3}};
const std::vector<Vector2> QuadUvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// Every normal points along +Z, the true face normal of a quad lying in the z = 0 plane, so a
// recalculation is expected to give this value back.
const std::vector<Vector3> QuadNormals(4, Vector3{0, 0, 1});

// Packed shapes take all four arrays and have UVs switched off afterwards when withUvs is false;
// classic shapes get a data block created with null UVs instead. The data block is added first so
// its id can go into the shape's data reference. Geometry data is resolved only after both blocks
// exist, so the accessors see the shape's arrays. Returns the shape's block id.
int AddQuad(Scene& s, bool packed, bool withUvs = true, const std::string& name = "Body") {
    int id = -1;
    if (packed) {
        auto shape = std::make_unique<BSTriShape>();
        shape->SetName(name);
        shape->Create(&QuadPositions, &QuadTriangles, &QuadUvs, &QuadNormals);
        if (!withUvs)
            shape->SetUVs(false);
        id = s.Add(std::move(shape));
    } else {
        auto data = std::make_unique<NiTriShapeData>();
        data->Create(&QuadPositions, &QuadTriangles, withUvs ? &QuadUvs : nullptr, &QuadNormals);
        auto shape = std::make_unique<NiTriShape>();
        shape->SetName(name);
        shape->SetDataRef(s.Add(std::move(data)));
        id = s.Add(std::move(shape));
    }
    // Attaches the new shape under block 0 of the scene.
    s.Attach(0, id);
    s.doc.ResolveGeometryData();
    return id;
}

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
    // Each component must differ by strictly less than the tolerance; on failure both vectors go
    // into the message.
    if (std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// The Flat overloads turn library structs into std::array or float vectors, so EXPECT_EQ can
// compare them with == and print every element on a mismatch.
std::vector<std::array<float, 3>> Flat(const std::vector<Vector3>& list) {
    std::vector<std::array<float, 3>> out;
    for (const Vector3& v : list)
        out.push_back({v.x, v.y, v.z});
    return out;
}

std::vector<std::array<float, 2>> Flat(const std::vector<Vector2>& list) {
    std::vector<std::array<float, 2>> out;
    for (const Vector2& v : list)
        out.push_back({v.u, v.v});
    return out;
}

std::vector<std::array<uint16_t, 3>> Flat(const std::vector<Triangle>& list) {
    std::vector<std::array<uint16_t, 3>> out;
    for (const Triangle& t : list)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

// Thirteen floats: translation, the three rotation rows in order, then scale, all compared
// exactly.
std::vector<float> Flat(const MatTransform& t) {
    std::vector<float> out;
    for (const Vector3& v : {t.translation, t.rotation[0], t.rotation[1], t.rotation[2]})
        out.insert(out.end(), {v.x, v.y, v.z});
    out.push_back(t.scale);
    return out;
}

// Centre x, y, z followed by the radius.
std::vector<float> Flat(const BoundingSphere& b) {
    return {b.center.x, b.center.y, b.center.z, b.radius};
}

// ------------------------------------------------------------ geometry arrays

class ShapeDataFamily : public ::testing::TestWithParam<bool> {
protected:
    // GetParam() is true for the packed family; every test instance gets its own Scene with one
    // fresh quad.
    ShapeDataFamily() : id(AddQuad(s, GetParam())) {}

    NiShape* shape() { return s.at<NiShape>(id); }
    // Uses EXPECT rather than ASSERT because the helper returns a value.
    std::vector<Vector3> Positions() {
        std::vector<Vector3> out;
        EXPECT_TRUE(s.doc.CopyShapePositions(shape(), out));
        return out;
    }

    Scene s;
    int id;
};

// Only a list whose length equals the vertex count (4) replaces the positions; 3, 5 and 0 leave
// the quad as it was. Each case uses a fresh scene, so a list that was taken cannot affect later
// cases. GetShapePositions must agree with what CopyShapePositions returns.
TEST_P(ShapeDataFamily, PositionsAreReplacedOnlyAtTheVertexCount) {
    struct Case {
        size_t length;
        bool taken;
    };
    for (const Case c : {Case{3, false}, Case{4, true}, Case{5, false}, Case{0, false}}) {
        Scene fresh;
        const int shapeId = AddQuad(fresh, GetParam());
        NiShape* shape = fresh.at<NiShape>(shapeId);
        std::vector<Vector3> list;
        // Values start at 10, so a list that was taken can never match the quad by chance.
        for (size_t i = 0; i < c.length; ++i)
            list.push_back({float(i) + 10, 0, 0});

        fresh.doc.SetShapePositions(shape, list);

        std::vector<Vector3> now;
        ASSERT_TRUE(fresh.doc.CopyShapePositions(shape, now));
        EXPECT_EQ(Flat(now), Flat(c.taken ? list : QuadPositions)) << c.length << " positions";
        EXPECT_EQ(Flat(*fresh.doc.GetShapePositions(shape)), Flat(now));
    }

    // One position: only indices inside the vertex list.
    const Vector3 moved{7, 8, 9};
    // Index -1 and index 4 (the vertex count) fall outside the list and are ignored; 0 and 3 move
    // those vertices to (7, 8, 9).
    for (const int index : {-1, 4, 0, 3})
        s.doc.SetShapeVertexPosition(shape(), moved, index);
    std::vector<Vector3> expected = QuadPositions;
    expected[0] = expected[3] = moved;
    EXPECT_EQ(Flat(Positions()), Flat(expected));

    // The output starts with two entries to show that a null shape empties it and returns false.
    std::vector<Vector3> out(2);
    EXPECT_FALSE(s.doc.CopyShapePositions(nullptr, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(s.doc.GetShapePositions(nullptr), nullptr);
    // Setting positions on a null shape must simply do nothing.
    s.doc.SetShapePositions(nullptr, QuadPositions);
}

// Lists of 3 and 5 UVs are both refused before the list of exactly 4 is accepted.
TEST_P(ShapeDataFamily, UvsAreSetInvertedAndCopied) {
    const std::vector<Vector2> given = {{0.25f, 0.75f}, {0.5f, 0.5f}, {1, 0}, {0, 1}};
    s.doc.SetShapeUvs(shape(), {given.begin(), given.begin() + 3});
    s.doc.SetShapeUvs(shape(), {given[0], given[1], given[2], given[3], given[0]});
    EXPECT_EQ(Flat(*s.doc.GetShapeUvs(shape())), Flat(QuadUvs)) << "a list of another length is refused";
    s.doc.SetShapeUvs(shape(), given);
    EXPECT_EQ(Flat(*s.doc.GetShapeUvs(shape())), Flat(given));

    struct Case {
        bool u;
        bool v;
        std::array<float, 2> first;
    };
    // The UVs are reset before each case, so inversions never stack. Taking given[0] = (0.25,
    // 0.75): inverting u gives 1 - 0.25 = 0.75, so (0.75, 0.75); inverting v gives (0.25, 0.25);
    // inverting both gives (0.75, 0.25); inverting neither leaves it as it was.
    for (const Case c : {Case{true, false, {0.75f, 0.75f}}, Case{false, true, {0.25f, 0.25f}},
                         Case{true, true, {0.75f, 0.25f}}, Case{false, false, {0.25f, 0.75f}}}) {
        s.doc.SetShapeUvs(shape(), given);
        s.doc.InvertShapeUvs(shape(), c.u, c.v);
        std::vector<Vector2> copy;
        ASSERT_TRUE(s.doc.CopyShapeUvs(shape(), copy));
        ASSERT_EQ(copy.size(), 4u);
        EXPECT_EQ(Flat(copy)[0], c.first) << "u " << c.u << ", v " << c.v;
    }
}

// A shape without UVs yields null from Get, false from Copy, and inverting must not fail. Setting
// UVs then splits by family.
TEST_P(ShapeDataFamily, ShapeWithoutUvs) {
    Scene bare;
    NiShape* shape = bare.at<NiShape>(AddQuad(bare, GetParam(), false));
    std::vector<Vector2> copy;
    EXPECT_EQ(bare.doc.GetShapeUvs(shape), nullptr);
    EXPECT_FALSE(bare.doc.CopyShapeUvs(shape, copy));
    bare.doc.InvertShapeUvs(shape, true, true);

    bare.doc.SetShapeUvs(shape, QuadUvs);
    if (GetParam()) {
        // The vertices take the UVs, but the attribute stays off.
        EXPECT_FALSE(shape->HasUVs());
        // Vertex 3 holds u = 1 from QuadUvs[3], so the packed vertex records did take the list.
        EXPECT_EQ(dynamic_cast<BSTriShape*>(shape)->vertexData[3].uv.u, 1.0f);
        EXPECT_EQ(bare.doc.GetShapeUvs(shape), nullptr);
    } else {
        ASSERT_NE(bare.doc.GetShapeUvs(shape), nullptr) << "UV set 0 is created";
        EXPECT_EQ(Flat(*bare.doc.GetShapeUvs(shape)), Flat(QuadUvs));
    }
}

// Per the cases, an order is taken only when its length equals the triangle count and every index
// is in range; a repeated index is allowed and duplicates that triangle. Short, long, out-of-range
// or empty orders return false and leave the triangles unchanged. Each case gets its own scene.
TEST_P(ShapeDataFamily, TrianglesAreTakenInTheListsOrder) {
    struct Case {
        std::vector<uint32_t> order;
        bool reordered;
        std::vector<Triangle> result;
    };
    const Triangle t0 = QuadTriangles[0];
    const Triangle t1 = QuadTriangles[1];
    const std::vector<Case> cases = {
        {{1, 0}, true, {t1, t0}},
        {{0, 0}, true, {t0, t0}},
        {{0}, false, QuadTriangles},
        {{0, 1, 0}, false, QuadTriangles},
        {{0, 2}, false, QuadTriangles},
        {{}, false, QuadTriangles},
    };
    for (const Case& c : cases) {
        Scene fresh;
        NiShape* shape = fresh.at<NiShape>(AddQuad(fresh, GetParam()));
        EXPECT_EQ(fresh.doc.ReorderShapeTriangles(shape, c.order), c.reordered) << ::testing::PrintToString(c.order);
        std::vector<Triangle> now;
        shape->GetTriangles(now);
        EXPECT_EQ(Flat(now), Flat(c.result)) << ::testing::PrintToString(c.order);
        // The triangle count has to follow the new list as well as the contents.
        EXPECT_EQ(shape->GetNumTriangles(), c.result.size());
    }
    // A null shape is refused even with an empty order.
    EXPECT_FALSE(s.doc.ReorderShapeTriangles(nullptr, {}));
}

TEST_P(ShapeDataFamily, PositionAndUvDifferences) {
    using Map = std::map<uint16_t, std::array<float, 3>>;
    // Copies the unordered result into a std::map so results compare in index order and print in a
    // stable order.
    auto sorted = [](const std::unordered_map<uint16_t, Vector3>& m) {
        Map out;
        for (const auto& [i, v] : m)
            out[i] = {v.x, v.y, v.z};
        return out;
    };
    std::unordered_map<uint16_t, Vector3> out;
    // Before every call the output is given a leftover entry at index 7, so each check also proves
    // that the call cleared it, whatever the outcome.
    auto stale = [&] { out = {{7, Vector3{1, 1, 1}}}; };

    struct PositionCase {
        const char* name;
        std::vector<Vector3> target;
        float scale;
        int code;
        Map entries;
    };
    // Offsets of 5e-5 still count as no change. Return codes in these cases: 0 done, 1 no shape or
    // no UVs, 2 no target, 3 length differs from the vertex count.
    const Vector3 e{5e-5f, -5e-5f, 0};
    const std::vector<PositionCase> positions = {
        {"OneShort", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, 3, {}},
        {"OneLong", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}}, 1, 3, {}},
        {"SameWithinTolerance", {QuadPositions[0] + e, QuadPositions[1] - e, QuadPositions[2], QuadPositions[3] + e},
         1, 0, {}},
        // The target is scaled, the shape's own positions are not.
        {"ScaledTarget", {{0, 0, 0}, {2, 0, 0}, {0, 0.5f, 0}, {1, 1, 1}}, 2, 0, {{1, {3, 0, 0}}, {3, {1, 1, 2}}}},
    };
    // ScaledTarget, traced: the target is multiplied by the scale and the shape's own position is
    // then subtracted. Vertex 1 gives (2,0,0)*2 - (1,0,0) = (3,0,0). Vertex 2 gives (0,0.5,0)*2 -
    // (0,1,0) = 0, which leaves no entry. Vertex 3 gives (1,1,1)*2 - (1,1,0) = (1,1,2).
    for (const PositionCase& c : positions) {
        stale();
        EXPECT_EQ(s.doc.ComputePositionDiff(shape(), &c.target, out, c.scale), c.code) << c.name;
        EXPECT_EQ(sorted(out), c.entries) << c.name;
    }
    stale();
    EXPECT_EQ(s.doc.ComputePositionDiff(shape(), nullptr, out), 2);
    EXPECT_TRUE(out.empty());
    stale();
    // With a null shape the call returns 1 and still clears the output.
    EXPECT_EQ(s.doc.ComputePositionDiff(nullptr, &QuadPositions, out), 1);
    EXPECT_TRUE(out.empty());

    struct UvCase {
        const char* name;
        std::vector<Vector2> target;
        float scale;
        int code;
        Map entries;
    };
    // For UVs the difference is target minus own, times the scale, stored in x and y with z = 0.
    // Vertex 1: (1.5 - 1) * 4 = 2; vertex 3: (0.75 - 1) * 4 = -1. Vertex 2 shows that the
    // near-zero check applies after scaling.
    const std::vector<UvCase> uvs = {
        {"OneShort", {{0, 0}, {1, 0}, {0, 1}}, 1, 3, {}},
        {"SameWithinTolerance", {{5e-5f, 0}, {1, -5e-5f}, {0, 1}, {1, 1}}, 1, 0, {}},
        // 4e-5 alone would be near zero; scaled by 4 it is not.
        {"Scaled", {{0, 0}, {1.5f, 0}, {0, 1.00004f}, {1, 0.75f}}, 4, 0,
         {{1, {2, 0, 0}}, {2, {0, (1.00004f - 1.0f) * 4, 0}}, {3, {0, -1, 0}}}},
    };
    for (const UvCase& c : uvs) {
        stale();
        EXPECT_EQ(s.doc.ComputeUvDiff(shape(), &c.target, out, c.scale), c.code) << c.name;
        EXPECT_EQ(sorted(out), c.entries) << c.name;
    }
    stale();
    EXPECT_EQ(s.doc.ComputeUvDiff(shape(), nullptr, out), 2);
    EXPECT_TRUE(out.empty());

    // A shape built without UVs returns 1 for a UV diff and leaves the output empty.
    Scene bare;
    NiShape* withoutUvs = bare.at<NiShape>(AddQuad(bare, GetParam(), false));
    stale();
    EXPECT_EQ(bare.doc.ComputeUvDiff(withoutUvs, &QuadUvs, out), 1);
    EXPECT_TRUE(out.empty());
}

TEST_P(ShapeDataFamily, NormalsAreReplaced) {
    const std::vector<Vector3> sideways(4, Vector3{1, 0, 0});
    // Three normals for a four-vertex quad: the two families treat this differently.
    s.doc.SetShapeNormals(shape(), {sideways.begin(), sideways.begin() + 3});
    std::vector<Vector3> normals = *s.doc.GetShapeNormals(shape());
    ASSERT_EQ(normals.size(), 4u);
    // A classic shape refuses a list that lacks a normal for some vertex; a
    // packed one takes what there is and keeps the rest.
    EXPECT_TRUE(Near(normals[0], GetParam() ? Vector3{1, 0, 0} : Vector3{0, 0, 1}, 0.01f));
    EXPECT_TRUE(Near(normals[3], {0, 0, 1}, 0.01f));

    // A full list is accepted by both families; the loose 0.01 tolerance is used for every normal
    // check in this file.
    s.doc.SetShapeNormals(shape(), sideways);
    for (const Vector3& n : *s.doc.GetShapeNormals(shape()))
        EXPECT_TRUE(Near(n, {1, 0, 0}, 0.01f));
}

// Bool() gives false then true; the name generator labels them Classic and Packed in test names.
INSTANTIATE_TEST_SUITE_P(Families, ShapeDataFamily, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Packed" : "Classic"); });

// A strip shape is filled by hand: one strip of four points, which makes two triangles. Reordering
// must be refused and the strip points must stay exactly as they were.
TEST(ShapeDataTriangles, StripsAreNotReordered) {
    Scene s;
    auto data = std::make_unique<NiTriStripsData>();
    // No triangles, UVs or normals go in here; the strip fields below supply the faces.
    data->Create(&QuadPositions, nullptr, nullptr, nullptr);
    data->numStrips = 1;
    data->stripLengths = {4};
    data->hasPoints = 1;
    data->points = {{0, 1, 2, 3}};
    auto strips = std::make_unique<NiTriStrips>();
    strips->SetName("Strips");
    strips->SetDataRef(s.Add(std::move(data)));
    const int id = s.Add(std::move(strips));
    s.doc.ResolveGeometryData();
    ASSERT_EQ(s.at<NiShape>(id)->GetNumTriangles(), 2u);

    EXPECT_FALSE(s.doc.ReorderShapeTriangles(s.at<NiShape>(id), {1, 0}));
    EXPECT_EQ(s.at<NiTriStripsData>(s.at<NiShape>(id)->GetDataRef())->points[0], (std::vector<uint16_t>{0, 1, 2, 3}));
}

// ------------------------------------------------------------ vertex colours

TEST(ShapeDataColors, PackedChannelsBecomeBytes) {
    // Each channel becomes a byte after clamping to [0, 1] and rounding to nearest: 0.5*255 =
    // 127.5 gives 128, 0.25*255 = 63.75 gives 64, 0.999*255 = 254.745 gives 255, 1.7 clamps to 255
    // and -0.3 to 0.
    struct Case {
        float value;
        uint8_t byte;
    };
    for (const Case c : {Case{0.5f, 128}, Case{1.0f, 255}, Case{1.7f, 255}, Case{-0.3f, 0}, Case{0.0f, 0},
                         Case{0.999f, 255}, Case{0.25f, 64}}) {
        // Colours are addressed by shape name; the packed quad starts with no colour attribute,
        // and a full list turns it on for every vertex.
        Scene s(100);
        auto* shape = s.at<BSTriShape>(AddQuad(s, true));
        ASSERT_FALSE(shape->HasVertexColors());

        s.doc.SetShapeColors("Body", std::vector<Color4>(4, Color4(c.value, c.value, c.value, c.value)));

        EXPECT_TRUE(shape->HasVertexColors());
        for (const PackedVertex& v : shape->vertexData)
            EXPECT_EQ(std::vector<uint8_t>(v.colors, v.colors + 4), std::vector<uint8_t>(4, c.byte)) << c.value;
    }
}

// Lists of 3 and 5 colours are refused for both families. Before any colour is set, a packed shape
// reports null while a classic one reports an empty list.
TEST(ShapeDataColors, OnlyOneColourPerVertexIsTaken) {
    const std::vector<Color4> given = {{1.7f, 0, 0, 1}, {0, -0.3f, 0, 1}, {0, 0, 0.5f, 1}, {1, 1, 1, 0}};
    for (const bool packed : {false, true}) {
        Scene s(100);
        NiShape* shape = s.at<NiShape>(AddQuad(s, packed));
        if (packed)
            EXPECT_EQ(s.doc.GetShapeColors("Body"), nullptr) << "no colour attribute";
        else
            EXPECT_TRUE(s.doc.GetShapeColors("Body")->empty());

        s.doc.SetShapeColors("Body", {given.begin(), given.begin() + 3});
        s.doc.SetShapeColors("Body", {given[0], given[1], given[2], given[3], given[0]});
        EXPECT_FALSE(shape->HasVertexColors()) << "packed " << packed;

        s.doc.SetShapeColors("Body", given);
        ASSERT_TRUE(shape->HasVertexColors());
        const std::vector<Color4>& now = *s.doc.GetShapeColors("Body");
        ASSERT_EQ(now.size(), 4u);
        // Read back from bytes, packed colours come out clamped and quantised: 1.7 becomes 1, -0.3
        // becomes 0, and 0.5 becomes 128/255.
        if (packed) {
            EXPECT_EQ(now[0], Color4(1, 0, 0, 1));
            EXPECT_EQ(now[1], Color4(0, 0, 0, 1));
            EXPECT_EQ(now[2], Color4(0, 0, 128 / 255.0f, 1));
        } else {
            EXPECT_EQ(now, given) << "a classic shape keeps the floats as given";
        }
        // An unknown shape name is ignored without failing.
        s.doc.SetShapeColors("Missing", given);
    }
}

// ------------------------------------------------------------ normals

struct RecalcCase {
    const char* name;
    uint32_t stream;
    bool packed;
    bool shader;
    bool modelSpace;
    bool recomputed;

    // Lets gtest print a case by its name in failure messages.
    friend void PrintTo(const RecalcCase& c, std::ostream* os) { *os << c.name; }
};

class ShapeDataRecalcNormals : public ::testing::TestWithParam<RecalcCase> {};

// Normals are first forced to +X and then recalculated. Recalculation gives the quad's real +Z
// normal unless the case expects the forced ones to stay.
TEST_P(ShapeDataRecalcNormals, ModelSpaceNormalsAreKeptOnlyInStreams83And100) {
    const RecalcCase& c = GetParam();
    Scene s(c.stream);
    const int id = AddQuad(s, c.packed);
    // AddShader returns the shader block's id; the model-space flag is set or cleared according to
    // the case.
    if (c.shader)
        s.at<BSLightingShaderProperty>(s.AddShader(id))->SetFlag(ShaderFlags1::ModelSpaceNormals, c.modelSpace);
    NiShape* shape = s.at<NiShape>(id);
    s.doc.SetShapeNormals(shape, std::vector<Vector3>(4, Vector3{1, 0, 0}));

    s.doc.RecalcShapeNormals(shape);

    const Vector3 expected = c.recomputed ? Vector3{0, 0, 1} : Vector3{1, 0, 0};
    const std::vector<Vector3>& normals = *s.doc.GetShapeNormals(shape);
    ASSERT_EQ(normals.size(), 4u);
    for (const Vector3& n : normals)
        EXPECT_TRUE(Near(n, expected, 0.01f));
}

// Per the table, forced normals survive only in streams 83 and 100 with a lighting shader that has
// the model-space flag. Streams 130 and 34 recalculate even with the flag, and so do tangent-space
// shaders or a missing shader. Streams 100 and 130 use packed shapes; 83 and 34 use classic ones.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ShapeDataRecalcNormals,
    ::testing::Values(RecalcCase{"Stream100ModelSpace", 100, true, true, true, false},
                      RecalcCase{"Stream83ModelSpace", 83, false, true, true, false},
                      RecalcCase{"Stream100Tangent", 100, true, true, false, true},
                      RecalcCase{"Stream83Tangent", 83, false, true, false, true},
                      RecalcCase{"Stream100NoShader", 100, true, false, false, true},
                      RecalcCase{"Stream130ModelSpace", 130, true, true, true, true},
                      RecalcCase{"Stream34ModelSpace", 34, false, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ skin

enum class SkinKind { Classic, Dismember, Packed };

// Translation x is bone + 1, rotation rows 0 and 1 are swapped axes, row 2 keeps its default, and
// scale is bone + 2. Each bone thus differs from the other and from a default MatTransform, which
// is what the reset checks compare against.
MatTransform BoneTransform(int bone) {
    MatTransform t;
    t.translation = {float(bone) + 1, 2, 3};
    t.rotation[0] = {0, 1, 0};
    t.rotation[1] = {-1, 0, 0};
    t.scale = float(bone) + 2;
    return t;
}

// Centre y and radius are both bone + 1, never zero, so a reset to BoundingSphere{} can be
// detected.
BoundingSphere BoneBounds(int bone) {
    BoundingSphere b;
    b.center = {0, float(bone) + 1, 0};
    b.radius = float(bone) + 1;
    return b;
}

// Only a z translation of 9, for the whole-skin transform of classic skins.
MatTransform SkinTransform() {
    MatTransform t;
    t.translation = {0, 0, 9};
    return t;
}

// A quad skinned to two named bones whose records all differ.
struct Rig {
    // Packed rigs use stream 130 and classic ones stream 83. Both bone nodes are added before the
    // shape, so their ids are fixed before the skin refers to them. In both branches the
    // container's bone list ends as bone0 then bone1, and the shape is linked to the skin and
    // marked skinned.
    explicit Rig(SkinKind skinKind) : s(skinKind == SkinKind::Packed ? 130 : 83), kind(skinKind) {
        bone0 = s.AddNode("Bone0");
        bone1 = s.AddNode("Bone1");
        shapeId = AddQuad(s, kind == SkinKind::Packed);
        if (kind == SkinKind::Packed) {
            auto data = std::make_unique<BSSkinBoneData>();
            for (int b = 0; b < 2; ++b)
                data->bones.push_back({BoneBounds(b), BoneTransform(b)});
            data->numBones = 2;
            dataId = s.Add(std::move(data));
            auto instance = std::make_unique<BSSkinInstance>();
            instance->SetBoneDataRef(dataId);
            instance->SetSkeletonRootRef(0);
            skinId = s.Add(std::move(instance));
            // Vertex 1 names bone 1 twice; vertex 2 names bone 0 with no weight.
            const std::vector<std::pair<VertexBoneIndices, VertexBoneWeights>> weights = {
                {{0, 1, 0, 0}, {0.7f, 0.3f, 0, 0}},
                {{1, 1, 0, 0}, {0.6f, 0.4f, 0, 0}},
                {{0, 0, 0, 0}, {0, 0, 0, 0}},
                {{1, 0, 0, 0}, {1, 0, 0, 0}},
            };
            // Copies the four bone slots and four weights of each row into the matching packed
            // vertex.
            auto& vertices = s.at<BSTriShape>(shapeId)->vertexData;
            for (size_t i = 0; i < vertices.size(); ++i)
                for (size_t j = 0; j < 4; ++j) {
                    vertices[i].weightBones[j] = weights[i].first[j];
                    vertices[i].weights[j] = weights[i].second[j];
                }
        } else {
            // Bone 0 holds a weight below 1e-4 and names vertex 0 twice.
            skinId = s.AddSkin(shapeId, {{{0, 0.5f}, {1, 0.00009f}, {2, 0.0002f}, {0, 0.7f}}, {{1, 1.0f}}},
                               kind == SkinKind::Dismember);
            // The classic records built by AddSkin are then overwritten with distinct transforms
            // and bounds, so every record can be told apart.
            dataId = s.at<NiSkinInstance>(skinId)->GetSkinDataRef();
            NiSkinData* data = classicData();
            data->skinTransform = SkinTransform();
            for (int b = 0; b < 2; ++b) {
                data->bones[b].boneTransform = BoneTransform(b);
                data->bones[b].bounds = BoneBounds(b);
            }
        }
        // The skin instance block is read through NiBoneContainer, so both skin kinds share this
        // bone-list access.
        container()->bones.AddBlockRef(bone0);
        container()->bones.AddBlockRef(bone1);
        shape()->SetSkinInstanceRef(skinId);
        shape()->SetSkinned(true);
    }

    NifDocument& doc() { return s.doc; }
    NiShape* shape() { return s.at<NiShape>(shapeId); }
    NiBoneContainer* container() { return s.at<NiBoneContainer>(skinId); }
    NiSkinData* classicData() { return s.at<NiSkinData>(dataId); }
    BSSkinBoneData* packedData() { return s.at<BSSkinBoneData>(dataId); }
    bool classic() const { return kind != SkinKind::Packed; }

    // BoneCount reads the stored count field and RecordCount the record vector's size; the
    // bone-list test checks that the two move together.
    uint32_t BoneCount() { return classic() ? classicData()->numBones : packedData()->numBones; }
    size_t RecordCount() { return classic() ? classicData()->bones.size() : packedData()->bones.size(); }
    MatTransform TransformOf(size_t b) {
        return classic() ? classicData()->bones[b].boneTransform : packedData()->bones[b].transform;
    }
    BoundingSphere BoundsOf(size_t b) { return classic() ? classicData()->bones[b].bounds : packedData()->bones[b].bounds; }
    // Packed records hold no weights, since packed weights live in the vertices, so this is 0 for
    // them.
    size_t WeightCount(size_t b) { return classic() ? classicData()->bones[b].vertexWeights.size() : 0; }

    // Every value of the skin data, to see that nothing changed.
    std::vector<float> Records() {
        // Flattened in a fixed order: the classic skin transform, the bone count, then per record
        // its transform and bounds and, for classic skins, the vertex count and each index/weight
        // pair. Any change anywhere shows up as an unequal vector.
        std::vector<float> out;
        auto put = [&](const std::vector<float>& values) { out.insert(out.end(), values.begin(), values.end()); };
        if (classic())
            put(Flat(classicData()->skinTransform));
        out.push_back(float(BoneCount()));
        for (size_t b = 0; b < RecordCount(); ++b) {
            put(Flat(TransformOf(b)));
            put(Flat(BoundsOf(b)));
            if (classic()) {
                out.push_back(classicData()->bones[b].numVertices);
                for (const SkinVertexWeight& w : classicData()->bones[b].vertexWeights)
                    out.insert(out.end(), {float(w.index), w.weight});
            }
        }
        return out;
    }

    Scene s;
    SkinKind kind;
    int bone0 = -1;
    int bone1 = -1;
    int shapeId = -1;
    int skinId = -1;
    int dataId = -1;
};

const char* KindName(SkinKind kind) {
    switch (kind) {
    case SkinKind::Classic:
        return "Classic";
    case SkinKind::Dismember:
        return "Dismember";
    case SkinKind::Packed:
        return "Packed";
    }
    // Reached only for a value outside the enum's three cases.
    return "";
}

// Lets gtest print a skin kind by name.
void PrintTo(SkinKind kind, std::ostream* os) {
    *os << KindName(kind);
}

class ShapeDataSkin : public ::testing::TestWithParam<SkinKind> {};

// Bone 2 is the bone count; -1 is the whole skin, which only a classic skin
// has, and only as a transform.
TEST_P(ShapeDataSkin, BoneRecordsWithinTheBoneCount) {
    // Cases: -2 is refused; -1 gives a transform only for classic skins and never bounds; 0 and 1
    // give both; 2 is refused. Each case builds a fresh Rig because the setters change the
    // records.
    const bool classic = GetParam() != SkinKind::Packed;
    struct Case {
        int bone;
        bool transform;
        bool bounds;
    };
    for (const Case c : {Case{-2, false, false}, Case{-1, classic, false}, Case{0, true, true}, Case{1, true, true},
                         Case{2, false, false}}) {
        Rig r(GetParam());
        MatTransform transform;
        EXPECT_EQ(r.doc().GetShapeBoneTransform(r.shape(), c.bone, transform), c.transform) << "bone " << c.bone;
        if (c.transform) {
            EXPECT_EQ(Flat(transform), Flat(c.bone == -1 ? SkinTransform() : BoneTransform(c.bone)));
        }
        BoundingSphere bounds;
        EXPECT_EQ(r.doc().GetShapeBoneBounds(r.shape(), c.bone, bounds), c.bounds) << "bone " << c.bone;
        if (c.bounds) {
            EXPECT_EQ(Flat(bounds), Flat(BoneBounds(c.bone)));
        }

        const std::vector<float> before = r.Records();
        MatTransform newTransform;
        newTransform.translation = {40, 50, 60};
        newTransform.scale = 0.5f;
        BoundingSphere newBounds;
        newBounds.center = {4, 5, 6};
        newBounds.radius = 7;
        EXPECT_EQ(r.doc().SetShapeBoneTransform(r.shape(), c.bone, newTransform), c.transform) << "bone " << c.bone;
        // The bounds setter takes the shape's name instead of a pointer.
        EXPECT_EQ(r.doc().SetShapeBoneBounds("Body", c.bone, newBounds), c.bounds) << "bone " << c.bone;
        // When both setters refuse, every skin value must be exactly as before.
        if (!c.transform && !c.bounds) {
            EXPECT_EQ(r.Records(), before) << "bone " << c.bone;
        }
        if (c.transform) {
            ASSERT_TRUE(r.doc().GetShapeBoneTransform(r.shape(), c.bone, transform));
            EXPECT_EQ(Flat(transform), Flat(newTransform));
        }
        if (c.bounds) {
            ASSERT_TRUE(r.doc().GetShapeBoneBounds(r.shape(), c.bone, bounds));
            EXPECT_EQ(Flat(bounds), Flat(newBounds));
        }
    }

    Rig r(GetParam());
    MatTransform transform;
    // The name is found through the container's bone list, where Bone1 is entry 1, so this yields
    // record 1.
    ASSERT_TRUE(r.doc().GetBoneTransformByName(r.shape(), "Bone1", transform));
    EXPECT_EQ(Flat(transform), Flat(BoneTransform(1)));
    // No name, or one the bone list lacks, asks for the whole skin.
    for (const char* name : {"", "Missing"}) {
        EXPECT_EQ(r.doc().GetBoneTransformByName(r.shape(), name, transform), classic) << name;
        if (classic) {
            EXPECT_EQ(Flat(transform), Flat(SkinTransform()));
        }
    }
    // A null shape yields false for any name.
    EXPECT_FALSE(r.doc().GetBoneTransformByName(nullptr, "Bone1", transform));
}

TEST_P(ShapeDataSkin, WeightsOfOneBone) {
    using Weights = std::map<uint16_t, float>;
    // Classic: the bone's own list without weights below 1e-4, the first of a
    // vertex named twice. Packed: each vertex's first slot naming the bone
    // with a weight.
    const std::map<int, Weights> expected = GetParam() == SkinKind::Packed
                                                ? std::map<int, Weights>{{0, {{0, 0.7f}}},
                                                                         {1, {{0, 0.3f}, {1, 0.6f}, {3, 1.0f}}}}
                                                : std::map<int, Weights>{{0, {{0, 0.5f}, {2, 0.0002f}}},
                                                                         {1, {{1, 1.0f}}}};
    // Bones -1 and 2 return 0 and an empty map. Before each call the output holds a leftover entry
    // at vertex 9, so every call must clear it. The return value equals the number of entries.
    // Packed, traced: vertex 0 gives 0.7 to bone 0 and 0.3 to bone 1; vertex 1 gives bone 1 its
    // first slot, 0.6; vertex 2 has no weight; vertex 3 gives bone 1 a weight of 1.
    Rig r(GetParam());
    for (const int bone : {-1, 0, 1, 2}) {
        std::unordered_map<uint16_t, float> out = {{9, 1.0f}};
        const auto it = expected.find(bone);
        const Weights want = it == expected.end() ? Weights{} : it->second;
        EXPECT_EQ(r.doc().GetBoneVertexWeights(r.shape(), bone, out), int(want.size())) << "bone " << bone;
        EXPECT_EQ(Weights(out.begin(), out.end()), want) << "bone " << bone;
    }
}

// Two bones replace two: only the order of the list changes, and the records stay as they were,
// without being reordered.
TEST_P(ShapeDataSkin, BoneListIsReplaced) {
    Rig r(GetParam());
    const int bone2 = r.s.AddNode("Bone2");
    const std::vector<float> before = r.Records();
    std::vector<int> indices;

    r.doc().SetShapeBoneIndices(r.shape(), {r.bone1, r.bone0});
    EXPECT_EQ(r.doc().GetShapeBoneIndices(r.shape(), indices), 2);
    EXPECT_EQ(indices, (std::vector<int>{r.bone1, r.bone0}));
    EXPECT_EQ(r.Records(), before) << "as many bones as records: the records stay";

    // A different count, here 3 with an empty -1 entry, resizes the count and the records to 3 and
    // resets each to default values with no weights; the classic whole-skin transform stays as it
    // was.
    r.doc().SetShapeBoneIndices(r.shape(), {r.bone0, -1, bone2});
    EXPECT_EQ(r.doc().GetShapeBoneIndices(r.shape(), indices), 3);
    EXPECT_EQ(indices, (std::vector<int>{r.bone0, -1, bone2}));
    ASSERT_EQ(r.BoneCount(), 3u);
    ASSERT_EQ(r.RecordCount(), 3u);
    for (size_t b = 0; b < 3; ++b) {
        EXPECT_EQ(Flat(r.TransformOf(b)), Flat(MatTransform{})) << "bone " << b;
        EXPECT_EQ(Flat(r.BoundsOf(b)), Flat(BoundingSphere{})) << "bone " << b;
        EXPECT_EQ(r.WeightCount(b), 0u) << "bone " << b;
    }
    if (r.classic()) {
        EXPECT_EQ(Flat(r.classicData()->skinTransform), Flat(SkinTransform()));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShapeDataSkin,
                         ::testing::Values(SkinKind::Classic, SkinKind::Dismember, SkinKind::Packed),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// Each case removes one link on the way from the shape to its skin records: the shape itself, the
// shape's skin reference, a classic instance's skin data, or a packed instance's bone data. Every
// record accessor must then report failure.
TEST(ShapeDataSkinAccess, NeutralWithoutAWholeSkin) {
    struct Case {
        const char* name;
        SkinKind kind;
        // Breaks the rig; returns the shape to ask about.
        std::function<NiShape*(Rig&)> breakRig;
    };
    const std::vector<Case> cases = {
        {"NullShape", SkinKind::Classic, [](Rig&) -> NiShape* { return nullptr; }},
        {"NoSkin", SkinKind::Classic,
         [](Rig& r) {
             r.shape()->SetSkinInstanceRef(-1);
             return r.shape();
         }},
        {"NoSkinData", SkinKind::Dismember,
         [](Rig& r) {
             r.s.at<NiSkinInstance>(r.skinId)->SetSkinDataRef(-1);
             return r.shape();
         }},
        {"NoBoneData", SkinKind::Packed,
         [](Rig& r) {
             r.s.at<BSSkinInstance>(r.skinId)->SetBoneDataRef(-1);
             return r.shape();
         }},
    };
    for (const Case& c : cases) {
        Rig r(c.kind);
        NiShape* shape = c.breakRig(r);
        MatTransform transform;
        BoundingSphere bounds;
        std::unordered_map<uint16_t, float> weights = {{9, 1.0f}};
        for (const int bone : {-1, 0}) {
            EXPECT_FALSE(r.doc().GetShapeBoneTransform(shape, bone, transform)) << c.name;
            EXPECT_FALSE(r.doc().SetShapeBoneTransform(shape, bone, transform)) << c.name;
            EXPECT_FALSE(r.doc().GetShapeBoneBounds(shape, bone, bounds)) << c.name;
        }
        // These calls go by the name "Body", so they are skipped when the case has no shape.
        if (shape) {
            EXPECT_FALSE(r.doc().SetShapeBoneBounds("Body", 0, bounds)) << c.name;
            EXPECT_EQ(r.doc().SetBoneVertexWeights("Body", 0, {{0, 1.0f}}), 0) << c.name;
        }
        // The weight getter is checked only for the two classic cases here.
        if (c.kind != SkinKind::Packed) {
            EXPECT_EQ(r.doc().GetBoneVertexWeights(shape, 0, weights), 0) << c.name;
            EXPECT_TRUE(weights.empty()) << c.name;
        }
    }
}

TEST(ShapeDataSkinAccess, BoneNamesAndIndices) {
    Rig r(SkinKind::Classic);
    NiBoneContainer* container = r.container();
    // The bone list is rebuilt from scratch so it can hold entries that are not bone nodes.
    container->bones.Clear();
    // A node, an empty entry, a block that is no node, another node.
    for (const int id : {r.bone0, -1, r.shapeId, r.bone1})
        container->bones.AddBlockRef(id);

    std::vector<std::string> names = {"stale"};
    std::vector<int> indices = {99};
    // Only entries that are nodes give names, so 2. The index list returns all 4 entries as
    // stored, including -1 and the shape's id. Both outputs start with a leftover value and are
    // fully replaced.
    EXPECT_EQ(r.doc().GetShapeBoneNames(r.shape(), names), 2);
    EXPECT_EQ(names, (std::vector<std::string>{"Bone0", "Bone1"}));
    EXPECT_EQ(r.doc().GetShapeBoneIndices(r.shape(), indices), 4);
    EXPECT_EQ(indices, (std::vector<int>{r.bone0, -1, r.shapeId, r.bone1}));

    Scene bare;
    NiShape* unskinned = bare.at<NiShape>(AddQuad(bare, false));
    // A shape with no skin gives no names, and a null shape gives no indices; both outputs end up
    // empty.
    EXPECT_EQ(bare.doc.GetShapeBoneNames(unskinned, names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(bare.doc.GetShapeBoneIndices(nullptr, indices), 0);
    EXPECT_TRUE(indices.empty());
}

TEST(ShapeDataSkinAccess, ReplaceTakesOnlyTheFirstMatch) {
    Rig r(SkinKind::Packed);
    // The list becomes bone0, bone1, bone0, so bone0 appears twice.
    r.container()->bones.AddBlockRef(r.bone0);
    // Only the first bone0 becomes 42, and an id the list lacks (99) changes nothing.
    r.doc().ReplaceShapeBoneRef("Body", r.bone0, 42);
    r.doc().ReplaceShapeBoneRef("Body", 99, 43);
    EXPECT_EQ(r.container()->bones.GetIndices(), (std::vector<int>{42, r.bone1, r.bone0}));
}

TEST(ShapeDataSkinAccess, BoneListWithoutBoneData) {
    // With the bone data reference cleared, the bone list is still replaced, but the former data
    // block keeps its two records.
    Rig r(SkinKind::Packed);
    r.s.at<BSSkinInstance>(r.skinId)->SetBoneDataRef(-1);
    r.doc().SetShapeBoneIndices(r.shape(), {r.bone1});
    EXPECT_EQ(r.container()->bones.GetIndices(), (std::vector<int>{r.bone1}));
    EXPECT_EQ(r.packedData()->numBones, 2u) << "the unreferenced bone data is not touched";

    // A null shape, or a shape without a skin instance, leaves the existing list alone.
    r.doc().SetShapeBoneIndices(nullptr, {});
    r.shape()->SetSkinInstanceRef(-1);
    r.doc().SetShapeBoneIndices(r.shape(), {});
    EXPECT_EQ(r.container()->bones.GetIndices(), (std::vector<int>{r.bone1}));
}

TEST(ShapeDataSkinAccess, BoneWeightListOfAClassicSkin) {
    for (const SkinKind kind : {SkinKind::Classic, SkinKind::Dismember}) {
        Rig r(kind);
        // The 0.00005 weight is below 1e-4 and is dropped, so 2 of 3 are stored and the record's
        // vertex count becomes 2.
        EXPECT_EQ(r.doc().SetBoneVertexWeights("Body", 1, {{0, 0.5f}, {1, 0.00005f}, {3, 0.25f}}), 2);
        const SkinBoneRecord& record = r.classicData()->bones[1];
        EXPECT_EQ(record.numVertices, 2);
        EXPECT_EQ(record.vertexWeights.size(), 2u);
        std::unordered_map<uint16_t, float> out;
        EXPECT_EQ(r.doc().GetBoneVertexWeights(r.shape(), 1, out), 2);
        EXPECT_EQ((std::map<uint16_t, float>(out.begin(), out.end())),
                  (std::map<uint16_t, float>{{0, 0.5f}, {3, 0.25f}}));

        const std::vector<float> before = r.Records();
        // Bone 2 equals the bone count and, like -1, is refused with 0, leaving every record
        // unchanged.
        EXPECT_EQ(r.doc().SetBoneVertexWeights("Body", 2, {{0, 1.0f}}), 0) << "bone count";
        EXPECT_EQ(r.doc().SetBoneVertexWeights("Body", -1, {{0, 1.0f}}), 0);
        EXPECT_EQ(r.Records(), before);
    }
    Rig packed(SkinKind::Packed);
    // A packed skin has no per-bone weight list, so it stores nothing.
    EXPECT_EQ(packed.doc().SetBoneVertexWeights("Body", 0, {{0, 1.0f}}), 0) << "classic skins only";
}

TEST(ShapeDataSkinAccess, FourWeightsOfOnePackedVertex) {
    struct Case {
        const char* name;
        uint16_t vertex;
        std::vector<uint8_t> bones;
        std::vector<float> weights;
        int stored;
        VertexBoneIndices wantBones;
        VertexBoneWeights wantWeights;
    };
    const VertexBoneIndices oldBones = {9, 9, 9, 9};
    const VertexBoneWeights oldWeights = {0.25f, 0.25f, 0.25f, 0.25f};
    // Weights are divided by the sum of all given weights, including those past the fourth or
    // without a bone. For six: 1+2+3+4+5+5 = 20, so the first four become 1/20 to 4/20. In
    // FewerBonesThanWeights the single stored weight is 0.5 / (0.5 + 0.5) = 0.5. Only the named
    // vertex changes; a vertex index past the end stores nothing.
    const std::vector<Case> cases = {
        {"SixKeepTheFirstFourOverTheSumOfAll", 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 5}, 4, {1, 2, 3, 4},
         {1 / 20.0f, 2 / 20.0f, 3 / 20.0f, 4 / 20.0f}},
        {"TwoClearTheOtherSlots", 0, {3, 7}, {0.25f, 0.25f}, 2, {3, 7, 0, 0}, {0.5f, 0.5f, 0, 0}},
        {"NoneClearTheVertex", 2, {}, {}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"VertexPastTheEnd", 4, {1}, {1}, 0, oldBones, oldWeights},
        // Weights that sum to 0 stay 0 rather than being divided by it.
        {"ZeroSum", 2, {1, 2}, {0, 0}, 2, {1, 2, 0, 0}, {0, 0, 0, 0}},
        // A weight without a bone index is not stored.
        {"FewerBonesThanWeights", 3, {5}, {0.5f, 0.5f}, 1, {5, 0, 0, 0}, {0.5f, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Scene s(130);
        auto* shape = s.at<BSTriShape>(AddQuad(s, true));
        // Every vertex starts with bone 9 in each slot and weights of 0.25, so any write, wanted
        // or not, is visible.
        for (PackedVertex& v : shape->vertexData) {
            std::copy(oldBones.begin(), oldBones.end(), v.weightBones);
            std::copy(oldWeights.begin(), oldWeights.end(), v.weights);
        }

        EXPECT_EQ(s.doc.SetVertexBoneWeights("Body", c.vertex, c.bones, c.weights), c.stored) << c.name;

        for (uint16_t i = 0; i < 4; ++i) {
            const PackedVertex& v = shape->vertexData[i];
            VertexBoneIndices bones;
            VertexBoneWeights weights;
            std::copy(v.weightBones, v.weightBones + 4, bones.begin());
            std::copy(v.weights, v.weights + 4, weights.begin());
            // Vertices other than the named one must keep the old bones and weights.
            EXPECT_EQ(bones, i == c.vertex ? c.wantBones : oldBones) << c.name << ", vertex " << i;
            for (size_t j = 0; j < 4; ++j)
                EXPECT_FLOAT_EQ(weights[j], i == c.vertex ? c.wantWeights[j] : oldWeights[j])
                    << c.name << ", vertex " << i;
        }
    }

    Scene s(130);
    // A classic quad named "Body" is refused with 0; only packed shapes hold per-vertex weights.
    AddQuad(s, false);
    EXPECT_EQ(s.doc.SetVertexBoneWeights("Body", 0, {1}, {1}), 0) << "packed shapes only";
    auto* packed = s.at<BSTriShape>(AddQuad(s, true, true, "Packed"));
    for (PackedVertex& v : packed->vertexData) {
        std::copy(oldBones.begin(), oldBones.end(), v.weightBones);
        std::copy(oldWeights.begin(), oldWeights.end(), v.weights);
    }
    // Clearing zeroes all four weights and bone slots of every vertex of the named packed shape.
    s.doc.ClearVertexBoneWeights("Packed");
    for (const PackedVertex& v : packed->vertexData) {
        EXPECT_EQ(std::vector<float>(v.weights, v.weights + 4), std::vector<float>(4, 0.0f));
        EXPECT_EQ(std::vector<uint8_t>(v.weightBones, v.weightBones + 4), std::vector<uint8_t>(4, 0));
    }
}

} // namespace
