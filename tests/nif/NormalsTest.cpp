/*
 * Checks the normal and tangent functions and the geometry classes that call them.
 * CalcVertexNormals computes one normal per vertex from the triangles that use it. With smoothing
 * on, it also merges vertices at the same position when their faces meet at less than the given
 * angle. CalcTangentFrame builds per-vertex tangents and bitangents from the UVs. NiTriShapeData,
 * NiTriStripsData and BSTriShape are then driven through Create, RecalcNormals, CalcTangentSpace
 * and UpdateBounds, showing which flags must be set before each call has an effect and how
 * BSTriShape stores its results as packed vertex bytes.
 */
#include "GeometryData.hpp"
#include "Normals.hpp"
#include "PackedShapes.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each nonzero component of the unit vector halfway between +x and +z, (1, 0, 1) / sqrt 2.
const float Root2 = std::sqrt(0.5f);

// Compares each component within 1e-5, which is enough for unit vectors built from float sums.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Two faces of a unit cube meeting at 90 degrees along the edge x = 0, z = 0,
// each with vertices of its own: 0 and 4 share a position, so do 3 and 5.
struct SplitCorner {
    std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},   // floor, normal +z
                                   {0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};  // wall, normal +x
    std::vector<Triangle> tris = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
};

TEST(Normals, SmoothingAcrossSharedPositions) {
    const SplitCorner c;
    struct Case {
        const char* name;
        bool smooth;
        float angle;
        bool merged;
    };
    // The two faces meet at 90 degrees. Merging needs an angle strictly below the limit, so 100
    // merges, while 80 and 90 keep the face normals.
    const Case cases[] = {
        {"smoothing off", false, 100.0f, false},
        {"100 degrees: merged", true, 100.0f, true},
        {"80 degrees: kept apart", true, 80.0f, false},
        {"exactly 90 degrees: the test is strict", true, 90.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::vector<Vector3> n = CalcVertexNormals(c.points, c.tris, k.smooth, k.angle);
        // When merged, both vertices at a shared position get the same (Root2, 0, Root2).
        const Vector3 floor = k.merged ? Vector3(Root2, 0, Root2) : Vector3(0, 0, 1);
        const Vector3 wall = k.merged ? Vector3(Root2, 0, Root2) : Vector3(1, 0, 0);
        ExpectNear(n[0], floor);
        ExpectNear(n[3], floor);
        ExpectNear(n[4], wall);
        ExpectNear(n[5], wall);
        // Vertices 1 and 7 share no position, so they keep their own face normal in every case.
        ExpectNear(n[1], Vector3(0, 0, 1));
        ExpectNear(n[7], Vector3(1, 0, 0));
    }
}

TEST(Normals, SharedCornersOfAClosedCubePointOutwards) {
    std::vector<Vector3> p;
    // Bit 0 of i picks the sign of x, bit 1 of y, bit 2 of z; for example, vertex 5 is (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        p.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    // Each face as two triangles wound outwards.
    const std::vector<Triangle> tris = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                        {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    // No two vertices share a position, so the angle limit has nothing to merge, and each corner's
    // normal comes from the faces that use it.
    const std::vector<Vector3> n = CalcVertexNormals(p, tris, true, 60.0f);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Unit length, with every component carrying the sign of the corner's position, so each
        // normal points away from the centre on all three axes.
        EXPECT_NEAR(std::sqrt(n[i].Dot(n[i])), 1.0f, 1e-5f);
        EXPECT_GT(n[i].x * p[i].x, 0.0f);
        EXPECT_GT(n[i].y * p[i].y, 0.0f);
        EXPECT_GT(n[i].z * p[i].z, 0.0f);
    }
}

TEST(Normals, DegenerateAndOutOfRangeTrianglesAddNothing) {
    const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    // A flat quad, a triangle with two equal corners and one naming vertex 9.
    const std::vector<Triangle> tris = {{0, 1, 2}, {1, 3, 2}, {3, 3, 0}, {0, 1, 9}};
    // The points (0,0,0), (1,0,0), (0,1,0) and (1,1,0) form the flat quad. Both triangles face +z,
    // so every vertex gets +z with smoothing off.
    const std::vector<Vector3> n = CalcVertexNormals({p[0], p[1], p[2], p[1] + p[2]}, {{0, 1, 2}, {1, 3, 2}}, false, 0);
    for (const Vector3& v : n)
        ExpectNear(v, Vector3(0, 0, 1));

    // {3, 3, 0} has no area and {0, 1, 9} names a vertex past the end. Neither contributes, so all
    // four normals stay zero even with a 180-degree limit.
    const std::vector<Vector3> d = CalcVertexNormals(p, {{3, 3, 0}, {0, 1, 9}}, true, 180.0f);
    for (const Vector3& v : d)
        EXPECT_TRUE(v.IsZero()) << "no usable triangle: zero normals";

    std::vector<Vector3> t, b;
    // All-zero UVs and the bad triangles still leave one tangent per vertex, four in all.
    CalcTangentFrame(p, std::vector<Vector2>(4), std::vector<Vector3>(4, Vector3(0, 0, 1)), tris, t, b);
    EXPECT_EQ(t.size(), 4u);
}

TEST(Normals, TangentFrameFollowsTheUvs) {
    const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vector3> n(3, Vector3(0, 0, 1));
    const std::vector<Triangle> tri = {{0, 1, 2}};
    struct Case {
        const char* name;
        std::vector<Vector2> uvs;
        Vector3 tangent;
        Vector3 bitangent;
    };
    // One triangle in the z = 0 plane, so all three vertices get the same frame. In the first case
    // the tangent follows v (+y) and the bitangent follows u (+x).
    const Case cases[] = {
        {"u along x, v along y", {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 0}, {1, 0, 0}},
        {"mirrored u flips both sums", {{0, 0}, {-1, 0}, {0, 1}}, {0, 1, 0}, {-1, 0, 0}},
        // r = 0: sign 1 and zero directions, so the frame comes from the normal.
        {"all UVs equal", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector3> t, b;
        CalcTangentFrame(p, c.uvs, n, tri, t, b);
        for (size_t i = 0; i < 3; ++i) {
            ExpectNear(t[i], c.tangent);
            ExpectNear(b[i], c.bitangent);
        }
    }
}

TEST(Normals, ClassicDataPreconditionsAndCreate) {
    const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Triangle> tri = {{0, 1, 2}};
    const std::vector<Vector2> uvs = {{0, 0}, {1, 0}, {0, 1}};
    const std::vector<Vector3> down(3, Vector3(0, 0, -1));

    NiTriShapeData data;
    // No normals are given, so the data has none, and RecalcNormals(true, 60) returns without
    // creating them.
    data.Create(&p, &tri, &uvs, nullptr);
    data.RecalcNormals(true, 60.0f);
    EXPECT_FALSE(data.HasNormals()) << "without normals nothing happens";
    EXPECT_TRUE(data.normals.empty());

    // Create with normals computes the tangents from the new triangles.
    data.Create(&p, &tri, &uvs, &down);
    // The tangents are built from the new triangles and UVs; with u along x and v along y the
    // tangent is +y.
    EXPECT_TRUE(data.HasTangents());
    ExpectNear(data.tangents[0], Vector3(0, 1, 0));
    // The given normals point to -z; recalculation replaces them with the face normal of the
    // winding 0, 1, 2, which is +z.
    data.RecalcNormals(false, 0.0f);
    ExpectNear(data.normals[2], Vector3(0, 0, 1));
    data.CalcTangentSpace();
    ExpectNear(data.bitangents[1], Vector3(1, 0, 0));

    // The strips' triangles serve just the same.
    NiTriStripsData strips;
    // No triangles yet; the strip of three points set below supplies the one triangle that
    // RecalcNormals then uses.
    strips.Create(&p, nullptr, &uvs, &down);
    strips.numStrips = 1;
    strips.stripLengths = {3};
    strips.hasPoints = 1;
    strips.points = {{0, 1, 2}};
    strips.RecalcNormals(false, 0.0f);
    ExpectNear(strips.normals[0], Vector3(0, 0, 1));
    strips.SetUVs(false);
    strips.tangents.assign(3, Vector3(7, 7, 7));
    strips.CalcTangentSpace();
    EXPECT_EQ(strips.tangents[0].x, 7.0f) << "without UVs nothing happens";
}

TEST(Normals, PackedShapeNormalsAndTangents) {
    const std::vector<Vector3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Triangle> tri = {{0, 1, 2}};
    const std::vector<Vector2> uvs = {{0, 0}, {1, 0}, {0, 1}};
    BSTriShape s;
    s.Create(&p, &tri, &uvs, nullptr);
    EXPECT_FALSE(s.HasNormals());
    // For a packed shape, RecalcNormals turns the normal flag on instead of returning early.
    s.RecalcNormals(false, 0.0f);
    EXPECT_TRUE(s.HasNormals()) << "switched on and computed";
    // +z as packed bytes: 128 for the zero components and 255 for the 1.
    const uint8_t up[3] = {128, 128, 255};
    EXPECT_TRUE(std::equal(up, up + 3, s.vertexData[1].normal));
    ExpectNear(s.rawNormals[2], Vector3(0, 0, 1));

    // The frame is built on the decoded normal bytes, a little off (0, 0, 1).
    s.CalcTangentSpace();
    EXPECT_TRUE(s.HasTangents());
    // The frame is built from the decoded normal bytes rather than the exact +z, hence the 1e-4
    // tolerance.
    EXPECT_NEAR(s.rawTangents[0].y, 1.0f, 1e-4f);
    EXPECT_NEAR(s.rawBitangents[0].x, 1.0f, 1e-4f);
    const PackedVertex& v = s.vertexData[0];
    // The tangent +y is stored as bytes like the normal: about 128, then 255, then about 128.
    EXPECT_NEAR(v.tangent[0], 128, 1);
    EXPECT_EQ(v.tangent[1], 255);
    EXPECT_NEAR(v.tangent[2], 128, 1);
    // bitangentX is kept as a float; the other two bitangent components are bytes.
    EXPECT_EQ(v.bitangentX, s.rawBitangents[0].x);
    EXPECT_NEAR(v.bitangentY, 128, 1);
    EXPECT_NEAR(v.bitangentZ, 128, 1);

    s.SetUVs(false);
    s.vertexData[0].tangent[0] = 3;
    s.CalcTangentSpace();
    EXPECT_EQ(s.vertexData[0].tangent[0], 3) << "without UVs nothing happens";
}

TEST(Normals, PackedShapeCoincidenceIsMeasuredInTheWorkingSpace) {
    // A floor triangle at vertex 0 and a wall triangle at vertex 3, 0.0005 or
    // 0.002 apart in model units (a tenth of that in the working space).
    for (const float gap : {0.0005f, 0.002f}) {
        SCOPED_TRACE(gap);
        // Vertex 3 sits gap units along x from vertex 0; the positions are offset from the origin
        // by (1, 2, 3).
        const float x = 1.0f + gap;
        const std::vector<Vector3> p = {{1, 2, 3}, {2, 2, 3}, {1, 3, 3}, {x, 2, 3}, {x, 3, 3}, {x, 2, 4}};
        const std::vector<Triangle> tris = {{0, 1, 2}, {3, 4, 5}};
        BSTriShape s;
        s.Create(&p, &tris, nullptr, nullptr);
        s.RecalcNormals(true, 100.0f);
        // The expected cut at 0.001 model units falls between the two gaps; at a tenth, it is
        // 0.0001 in the working space.
        const bool merged = gap < 0.001f;
        ExpectNear(s.rawNormals[0], merged ? Vector3(Root2, 0, Root2) : Vector3(0, 0, 1));
        ExpectNear(s.rawNormals[3], merged ? Vector3(Root2, 0, Root2) : Vector3(1, 0, 0));
        // Vertex 1 has no neighbour at its position and stays +z either way.
        ExpectNear(s.rawNormals[1], Vector3(0, 0, 1));
    }
}

TEST(Normals, BoundsOfAKnownPointSet) {
    // x spans -1 to 1 and no point lies farther than 1 from the origin, so the expected sphere is
    // centred there with radius 1.
    const std::vector<Vector3> p = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}};
    BSTriShape s;
    s.Create(&p, nullptr, nullptr, nullptr);
    // Clearing the bounds first makes the checked sphere come from UpdateBounds, not from what
    // Create set.
    s.SetBounds(BoundingSphere());
    s.UpdateBounds();
    EXPECT_NEAR(s.GetBounds().radius, 1.0f, 1e-5f);
    ExpectNear(s.GetBounds().center, Vector3(0, 0, 0));

    NiTriShapeData data;
    data.Create(&p, nullptr, nullptr, nullptr);
    data.SetBounds(BoundingSphere());
    data.UpdateBounds();
    EXPECT_NEAR(data.GetBounds().radius, 1.0f, 1e-5f);

    BSTriShape empty;
    empty.SetBounds(BoundingSphere(p));
    empty.UpdateBounds();
    // With no vertices, UpdateBounds replaces the sphere built from p with one of radius zero.
    EXPECT_EQ(empty.GetBounds().radius, 0.0f);
}

} // namespace
