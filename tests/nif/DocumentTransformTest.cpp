/*
 * Checks that MirrorShape, RotateShape, ScaleShape and OffsetShape move a shape's positions
 * together with its normals, tangents and bitangents, refresh its bounds, and reverse triangle
 * winding exactly when the map turns the shape inside out. Most cases use Framed, a three-vertex
 * shape with a known frame on classic geometry data. One case repeats the checks on a packed shape
 * whose directions are stored as bytes. Rotation is shown to turn about the root node's
 * translation, while offsets ignore it, and vertex masks weight each vertex's move. The later
 * cases save and reload whole files through Mapped and Drawn to check every list that draws a
 * shape, including strips and skin partitions, and that blocks shared between shapes move only
 * once per pass.
 */
#include "SceneBuilder.hpp"
#include "Winding.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixture::Scene;

// A classic shape with a normal and tangent frame per vertex.
struct Framed {
    Scene s;
    int id;
    // Raw pointer into the shape's geometry; the tests read it after each transform to see the
    // moved values.
    NiGeometryData* data;

    // The checks below show the vertices are (0,0,0), (1,0,0) and (0,1,0); each is given normal
    // +z, tangent +x and bitangent +y, so every map's effect on directions can be read against
    // plain axes.
    Framed() {
        id = s.AddShape("Body");
        data = s.at<NiShape>(id)->GetGeometryData();
        data->SetNormals(true);
        data->SetTangents(true);
        for (size_t i = 0; i < 3; ++i) {
            data->normals[i] = {0, 0, 1};
            data->tangents[i] = {1, 0, 0};
            data->bitangents[i] = {0, 1, 0};
        }
        // Bounds start from the filled vertices, so later bounds checks compare against a true
        // sphere.
        data->UpdateBounds();
    }
    NiShape* shape() { return s.at<NiShape>(id); }
};

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
    // Uses an absolute tolerance per component; the failure message prints both vectors.
    if (std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

TEST(DocumentTransform, MirrorFlipsPositionsDirectionsAndWinding) {
    Framed f;
    // Negating x moves (1,0,0) to (-1,0,0), flips the x tangent and leaves the z normal alone; the
    // winding reverses, so the first triangle's first and last indices swap, and the centre
    // (0.5,0.5,0) becomes (-0.5,0.5,0).
    f.s.doc.MirrorShape(f.shape(), true, false, false);
    EXPECT_TRUE(Near(f.data->vertices[1], {-1, 0, 0}));
    EXPECT_TRUE(Near(f.data->tangents[0], {-1, 0, 0}));
    EXPECT_TRUE(Near(f.data->normals[0], {0, 0, 1}));
    std::vector<Triangle> t;
    f.shape()->GetTriangles(t);
    EXPECT_EQ(t[0].i0, 2);
    EXPECT_EQ(t[0].i2, 0);
    EXPECT_TRUE(Near(f.shape()->GetBounds().center, {-0.5f, 0.5f, 0}));

    // This flips x and y on top of the earlier mirror; vertex 2 goes from (0,1,0) to (0,-1,0) and
    // the bitangent from +y to -y.
    f.s.doc.MirrorShape(f.shape(), true, true, false); // an even count keeps the winding
    f.shape()->GetTriangles(t);
    EXPECT_EQ(t[0].i0, 2);
    EXPECT_TRUE(Near(f.data->vertices[2], {0, -1, 0}));
    EXPECT_TRUE(Near(f.data->bitangents[0], {0, -1, 0}));

    // Mirroring z alone turns the +z normal to -z.
    f.s.doc.MirrorShape(f.shape(), false, false, true);
    EXPECT_TRUE(Near(f.data->normals[0], {0, 0, -1}));
}

TEST(DocumentTransform, RotateTurnsAboutTheRootAndTurnsDirections) {
    Framed f;
    // A right-handed 90 degree turn about x sends y to z and z to -y: vertex (0,1,0) goes to
    // (0,0,1), the normal goes to (0,-1,0) and the bitangent to (0,0,1).
    f.s.doc.RotateShape(f.shape(), {90, 0, 0});
    EXPECT_TRUE(Near(f.data->vertices[2], {0, 0, 1}));
    EXPECT_TRUE(Near(f.data->normals[0], {0, -1, 0}));
    EXPECT_TRUE(Near(f.data->bitangents[0], {0, 0, 1}));

    Framed g;
    g.s.doc.FindRootNode()->transform.translation = {1, 0, 0};
    // With the pivot at (1,0,0), vertex (0,0,0) lies at (-1,0,0) relative to the pivot; a 90
    // degree turn about z gives (0,-1,0), and adding the pivot back gives (1,-1,0).
    g.s.doc.RotateShape(g.shape(), {0, 0, 90});
    EXPECT_TRUE(Near(g.data->vertices[0], {1, -1, 0})) << "(0,0,0) turns about (1,0,0)";
    EXPECT_TRUE(Near(g.data->vertices[1], {1, 0, 0})) << "the root's position stays";
    const BoundingSphere b = g.shape()->GetBounds();
    // Every vertex must lie inside the refreshed sphere; the 1.0001 factor allows for float
    // rounding.
    for (const Vector3& v : g.data->vertices)
        EXPECT_LE((v - b.center).Dot(v - b.center), b.radius * b.radius * 1.0001f);
}

TEST(DocumentTransform, ScaleUsesTheInverseTransposeForNormals) {
    Framed f;
    f.data->normals[0] = Vector3{1, 1, 0}.Normalize();
    // Normals are scaled by the reciprocal factors (0.5,1,1), so (1,1,0) becomes (0.5,1,0), which
    // normalises to the direction of (1,2,0); the x tangent only changes length and is
    // renormalised.
    f.s.doc.ScaleShape(f.shape(), {2, 1, 1});
    EXPECT_TRUE(Near(f.data->vertices[1], {2, 0, 0}));
    EXPECT_TRUE(Near(f.data->normals[0], Vector3{1, 2, 0}.Normalize()));
    EXPECT_TRUE(Near(f.data->tangents[0], {1, 0, 0}));
    // The expected radius is the earlier 0.70710677 times the largest factor, 2.
    EXPECT_NEAR(f.shape()->GetBounds().radius, 2 * 0.70710677f, 1e-5f);

    Framed flat;
    // A zero factor would make the reciprocal infinite; here the test expects the normal to stay
    // at (0,0,1).
    flat.s.doc.ScaleShape(flat.shape(), {2, 0, 0});
    EXPECT_TRUE(Near(flat.data->vertices[2], {0, 0, 0}));
    EXPECT_TRUE(Near(flat.data->normals[0], {0, 0, 1})) << "a flattened shape keeps a usable normal";

    Framed mirrored;
    // A single negative factor flips the normal that lies along that axis.
    mirrored.s.doc.ScaleShape(mirrored.shape(), {1, 1, -1});
    EXPECT_TRUE(Near(mirrored.data->normals[0], {0, 0, -1}));
}

TEST(DocumentTransform, OffsetAndMasks) {
    Framed f;
    f.s.doc.FindRootNode()->transform.translation = {5, 5, 5};
    f.s.doc.OffsetShape(f.shape(), {1, 2, 3});
    // The root's translation (5,5,5) plays no part in an offset, and the centre (0.5,0.5,0) moves
    // to (1.5,2.5,3).
    EXPECT_TRUE(Near(f.data->vertices[0], {1, 2, 3})) << "offsetting never depends on the root";
    EXPECT_TRUE(Near(f.shape()->GetBounds().center, {1.5f, 2.5f, 3}));

    Framed m;
    // Weights are per vertex index: 1.0 holds a vertex still, 0.5 moves it half way, and a vertex
    // not listed moves fully, so vertex 1 moves from (1,0,0) by 1 and vertex 2 by the full 2.
    const NifDocument::VertexMask mask = {{0, 1.0f}, {1, 0.5f}};
    m.s.doc.OffsetShape(m.shape(), {2, 0, 0}, &mask);
    EXPECT_TRUE(Near(m.data->vertices[0], {0, 0, 0}));
    EXPECT_TRUE(Near(m.data->vertices[1], {2, 0, 0}));
    EXPECT_TRUE(Near(m.data->vertices[2], {2, 1, 0}));
    // Vertex 1 alone would scale from (2,0,0) to (6,0,0); with weight 0.5 it moves half way, to
    // (4,0,0).
    m.s.doc.ScaleShape(m.shape(), {3, 3, 3}, &mask);
    EXPECT_TRUE(Near(m.data->vertices[1], {4, 0, 0}));
}

TEST(DocumentTransform, PackedShapesMoveWithTheirDirections) {
    Scene s(100);
    auto* shape = s.at<BSTriShape>(s.AddPackedShape("Body"));
    // These read the packed arrays again on each call, so every check sees the state left by the
    // latest transform.
    auto normal = [&](size_t i) { return (*shape->UpdateRawNormals(false))[i]; };
    auto position = [&](size_t i) { return (*shape->UpdateRawVertices())[i]; };

    s.doc.MirrorShape(shape, false, false, true);
    // Packed directions are bytes: a step is 2/255.
    const float byteStep = 2.0f / 255.0f;
    EXPECT_TRUE(Near(normal(0), {0, 0, -1}, byteStep));
    std::vector<Triangle> t;
    shape->GetTriangles(t);
    EXPECT_EQ(t[0].i0, 2) << "the winding is reversed";

    // Vertex 1 at (1,0,0) turns to (0,1,0) about z.
    s.doc.RotateShape(shape, {0, 0, 90});
    EXPECT_TRUE(Near(position(1), {0, 1, 0}));
    // After the z mirror the normal is -z; a 90 degree turn about x sends -z to +y.
    s.doc.RotateShape(shape, {90, 0, 0});
    EXPECT_TRUE(Near(normal(0), {0, 1, 0}, byteStep));

    // Vertex 1 has reached (0,0,1) through the two turns, and scaling z by 3 gives (0,0,3).
    s.doc.ScaleShape(shape, {1, 1, 3});
    EXPECT_TRUE(Near(position(1), {0, 0, 3}));
    // Vertex 0 stayed at the origin through every turn and the scale, so the offset alone places
    // it at (1,1,1).
    s.doc.OffsetShape(shape, {1, 1, 1});
    EXPECT_TRUE(Near(position(0), {1, 1, 1}));
    const BoundingSphere b = shape->GetBounds();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LE((position(i) - b.center).Dot(position(i) - b.center), b.radius * b.radius * 1.0001f);
}

TEST(DocumentTransform, OtherShapesAreLeftAlone) {
    Scene s;
    const int id = s.AddShape("Body");
    // The shape loses its data pointer, so neither offset call below has geometry to move.
    s.at<NiShape>(id)->SetGeometryData(nullptr);
    s.doc.OffsetShape(s.at<NiShape>(id), {1, 1, 1});
    s.doc.OffsetShape(nullptr, {1, 1, 1});
    // The pointer is restored from the data reference to show that vertex 0 was never moved.
    s.doc.ResolveGeometryData();
    EXPECT_TRUE(Near(s.at<NiShape>(id)->GetGeometryData()->vertices[0], {0, 0, 0}));
}

TEST(DocumentTransform, NodeTransformsUpTheChain) {
    Scene s;
    const int arm = s.AddNode("Arm");
    const int hand = s.AddNode("Hand", arm);
    s.at<NiNode>(0)->transform.translation = {1, 0, 0};
    s.at<NiNode>(arm)->transform.translation = {0, 2, 0};
    // The rows turn x to y, so the hand's (3,0,0) becomes (0,3,0) in the root's space; adding
    // (0,2,0) and then the root's (1,0,0) gives (1,5,0).
    s.at<NiNode>(arm)->transform.rotation = Matrix3{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    s.at<NiNode>(hand)->transform.translation = {3, 0, 0};
    MatTransform t;
    ASSERT_TRUE(s.doc.GetNodeTransformToRoot("Hand", t));
    EXPECT_TRUE(Near(t.translation, {1, 5, 0}));
    EXPECT_TRUE(Near(t.rotation[0], {0, -1, 0}));
    EXPECT_FALSE(s.doc.GetNodeTransformToRoot("Foot", t));

    MatTransform moved;
    moved.translation = {9, 9, 9};
    // With the third argument set, only children of the root are accepted, and Hand sits under
    // Arm.
    EXPECT_FALSE(s.doc.SetNodeTransform("Hand", moved, true)) << "not a child of the root";
    EXPECT_TRUE(s.doc.SetNodeTransform("Hand", moved));
    ASSERT_TRUE(s.doc.GetNodeTransform("Hand", t));
    EXPECT_TRUE(Near(t.translation, {9, 9, 9}));

    // This makes the root a child of Hand, so the walk up from Hand must stop on the cycle rather
    // than loop.
    s.Attach(hand, 0); // a parent cycle still ends
    EXPECT_TRUE(s.doc.GetNodeTransformToRoot("Hand", t));
}

// A quad (four vertices, two triangles) as a file of each kind of shape
// that a mirror must turn inside out.
enum class QuadKind { Triangles, Strips, SkinnedStrips, SkinnedPacked };

std::string QuadFile(QuadKind kind) {
    const std::vector<Vector3> quad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 2}};
    const std::vector<Triangle> triangles = {{0, 1, 2}, {2, 1, 3}};
    // 100 builds the packed layout that SkinnedPacked needs; every other kind uses 83.
    Scene s(kind == QuadKind::SkinnedPacked ? 100 : 83);
    if (kind == QuadKind::Strips) {
        auto data = std::make_unique<NiTriStripsData>();
        data->Create(&quad, nullptr, nullptr, nullptr);
        // One strip of even length, one of odd length.
        data->points = {{0, 1, 2, 3}, {3, 2, 1}};
        data->stripLengths = {4, 3};
        data->numStrips = 2;
        data->hasPoints = 1;
        // The strip of length 4 gives two triangles and the strip of length 3 gives one, three in
        // all.
        data->numTriangles = 3;
        auto shape = std::make_unique<NiTriStrips>();
        shape->SetDataRef(s.Add(std::move(data)));
        s.Attach(0, s.Add(std::move(shape)));
        return s.doc.SaveToBytes();
    }
    // The last argument asks for a packed shape only in the SkinnedPacked case.
    const int id = s.AddMesh("Quad", quad, triangles, kind == QuadKind::SkinnedPacked);
    if (kind == QuadKind::Triangles)
        return s.doc.SaveToBytes();
    // The skin covers all four quad vertices, so the single partition made next holds the whole
    // quad.
    const int skin = s.AddSkin(id, {{{0, 1}, {1, 1}, {2, 1}, {3, 1}}});
    s.doc.MakeSinglePartition(s.at<NiShape>(id));
    if (kind == QuadKind::SkinnedStrips) {
        // The partition's triangle list is swapped for one four-point strip, so the partition
        // draws the quad through a strip.
        SkinPartitionRecord& r = s.at<NiSkinPartition>(s.at<NiSkinInstance>(skin)->GetSkinPartitionRef())->partitions[0];
        r.triangles.clear();
        r.strips = {{0, 1, 2, 3}};
        r.stripLengths = {4};
        r.numStrips = 1;
    }
    return s.doc.SaveToBytes();
}

using ShapeMap = std::function<void(NifDocument&, NiShape*, NifDocument::MovedBlocks*)>;

// This wraps the mirror in the common ShapeMap signature and passes the moved-block record
// through, so shared blocks are tracked across one pass.
ShapeMap Mirror(bool x, bool y, bool z) {
    return [=](NifDocument& doc, NiShape* shape, NifDocument::MovedBlocks* moved) {
        doc.MirrorShape(shape, x, y, z, moved);
    };
}

ShapeMap Scale(const Vector3& factors) {
    return [=](NifDocument& doc, NiShape* shape, NifDocument::MovedBlocks* moved) {
        doc.ScaleShape(shape, factors, nullptr, moved);
    };
}

// The file after the map went over every shape once, as a step does.
std::string Mapped(const std::string& file, const ShapeMap& map) {
    NifDocument doc;
    EXPECT_EQ(doc.LoadFromBytes(file), 0);
    // A single record is shared by all shapes in the pass; a block used by two shapes is moved
    // once, not once per shape.
    NifDocument::MovedBlocks moved;
    for (NiShape* shape : doc.CollectShapes())
        map(doc, shape, &moved);
    return doc.SaveToBytes();
}

// Reloads saved bytes and returns every list that draws faces, including skin partition lists.
std::vector<fixture::DrawnList> Drawn(const std::string& file) {
    NifDocument doc;
    EXPECT_EQ(doc.LoadFromBytes(file), 0);
    return fixture::DrawnLists(doc);
}

TEST(DocumentTransform, AMapThatTurnsAShapeInsideOutReversesEveryListThatDrawsIt) {
    const std::vector<std::pair<const char*, QuadKind>> kinds = {{"triangles", QuadKind::Triangles},
                                                                 {"strips", QuadKind::Strips},
                                                                 {"skinned, stripified partition", QuadKind::SkinnedStrips},
                                                                 {"skinned packed shape", QuadKind::SkinnedPacked}};
    struct Case {
        const char* name;
        ShapeMap map;
        bool reverses;
    };
    // A map reverses the winding when it negates an odd number of axes: one or three flips, or
    // negative factors on one or all three axes. Two flips, positive scales and a 180 degree turn
    // keep it.
    const std::vector<Case> cases = {
        {"mirror x", Mirror(true, false, false), true},
        {"mirror z", Mirror(false, false, true), true},
        {"mirror x and y", Mirror(true, true, false), false},
        {"mirror all three", Mirror(true, true, true), true},
        {"scale x by -1", Scale({-1, 1, 1}), true},
        {"scale x and y by -2", Scale({-2, -2, 1}), false},
        {"scale all three by -0.5", Scale({-0.5f, -0.5f, -0.5f}), true},
        {"scale by 2", Scale({2, 2, 2}), false},
        {"rotate", [](NifDocument& doc, NiShape* shape,
                      NifDocument::MovedBlocks* moved) { doc.RotateShape(shape, {180, 0, 0}, nullptr, moved); },
         false},
    };
    for (const auto& [kindName, kind] : kinds) {
        const std::string file = QuadFile(kind);
        const auto before = Drawn(file);
        size_t faces = 0;
        for (const auto& list : before)
            faces += list.triangles.size();
        // Triangle and strip files draw the quad once, which is at least two faces; the skinned
        // kinds also draw it through their partition, so they need at least four.
        ASSERT_GE(faces, kind == QuadKind::Triangles || kind == QuadKind::Strips ? 2u : 4u) << kindName;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kindName) + ", " + c.name);
            const std::string once = Mapped(file, c.map);
            EXPECT_TRUE(fixture::SameFaces(before, Drawn(once), c.reverses));
            if (c.reverses) {
                // A reversing map applied twice must restore the original lists exactly.
                EXPECT_TRUE(fixture::SameLists(before, Drawn(Mapped(once, c.map)))) << "twice gives them back";
            }
        }
    }
}

TEST(DocumentTransform, BlocksThatShapesShareMoveOncePerPass) {
    // Two shapes on one data block and one skin; a third with its own data
    // shares the skin too.
    Scene s;
    // The second shape shares the first shape's data and skin, and the third shape has its own
    // data but shares the skin.
    const int first = s.AddShape("First");
    const int skin = s.AddSkin(first, {{{0, 1}, {1, 1}, {2, 1}}});
    s.doc.MakeSinglePartition(s.at<NiShape>(first));
    auto second = std::make_unique<NiTriShape>();
    second->SetDataRef(s.at<NiShape>(first)->GetDataRef());
    second->SetSkinInstanceRef(skin);
    s.Attach(0, s.Add(std::move(second)));
    const int third = s.AddShape("Third");
    s.at<NiShape>(third)->SetSkinInstanceRef(skin);
    // This sets the second shape's data pointer from the shared reference before saving.
    s.doc.ResolveGeometryData();
    const std::string file = s.doc.SaveToBytes();

    const std::string mirrored = Mapped(file, Mirror(true, false, false));
    EXPECT_TRUE(fixture::SameFaces(Drawn(file), Drawn(mirrored), true));
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(mirrored), 0);
    for (NiShape* shape : doc.CollectShapes())
        EXPECT_TRUE(Near(shape->GetGeometryData()->vertices[1], {-1, 0, 0})) << "mirrored once";

    ASSERT_EQ(doc.LoadFromBytes(Mapped(file, [](NifDocument& d, NiShape* shape, NifDocument::MovedBlocks* moved) {
                  d.OffsetShape(shape, {1, 0, 0}, nullptr, moved);
              })),
              0);
    for (NiShape* shape : doc.CollectShapes())
        EXPECT_TRUE(Near(shape->GetGeometryData()->vertices[1], {2, 0, 0})) << "offset once";
}

} // namespace
