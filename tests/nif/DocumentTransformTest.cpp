#include "SceneBuilder.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Scene;

// A classic shape with a normal and tangent frame per vertex.
struct Framed {
    Scene s;
    int id;
    NiGeometryData* data;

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
        data->UpdateBounds();
    }
    NiShape* shape() { return s.at<NiShape>(id); }
};

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
    if (std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

TEST(DocumentTransform, MirrorFlipsPositionsDirectionsAndWinding) {
    Framed f;
    f.s.doc.MirrorShape(f.shape(), true, false, false);
    EXPECT_TRUE(Near(f.data->vertices[1], {-1, 0, 0}));
    EXPECT_TRUE(Near(f.data->tangents[0], {-1, 0, 0}));
    EXPECT_TRUE(Near(f.data->normals[0], {0, 0, 1}));
    std::vector<Triangle> t;
    f.shape()->GetTriangles(t);
    EXPECT_EQ(t[0].i0, 2);
    EXPECT_EQ(t[0].i2, 0);
    EXPECT_TRUE(Near(f.shape()->GetBounds().center, {-0.5f, 0.5f, 0}));

    f.s.doc.MirrorShape(f.shape(), true, true, false); // an even count keeps the winding
    f.shape()->GetTriangles(t);
    EXPECT_EQ(t[0].i0, 2);
    EXPECT_TRUE(Near(f.data->vertices[2], {0, -1, 0}));
    EXPECT_TRUE(Near(f.data->bitangents[0], {0, -1, 0}));

    f.s.doc.MirrorShape(f.shape(), false, false, true);
    EXPECT_TRUE(Near(f.data->normals[0], {0, 0, -1}));
}

TEST(DocumentTransform, RotateTurnsAboutTheRootAndTurnsDirections) {
    Framed f;
    f.s.doc.RotateShape(f.shape(), {90, 0, 0});
    EXPECT_TRUE(Near(f.data->vertices[2], {0, 0, 1}));
    EXPECT_TRUE(Near(f.data->normals[0], {0, -1, 0}));
    EXPECT_TRUE(Near(f.data->bitangents[0], {0, 0, 1}));

    Framed g;
    g.s.doc.FindRootNode()->transform.translation = {1, 0, 0};
    g.s.doc.RotateShape(g.shape(), {0, 0, 90});
    EXPECT_TRUE(Near(g.data->vertices[0], {1, -1, 0})) << "(0,0,0) turns about (1,0,0)";
    EXPECT_TRUE(Near(g.data->vertices[1], {1, 0, 0})) << "the root's position stays";
    const BoundingSphere b = g.shape()->GetBounds();
    for (const Vector3& v : g.data->vertices)
        EXPECT_LE((v - b.center).Dot(v - b.center), b.radius * b.radius * 1.0001f);
}

TEST(DocumentTransform, ScaleUsesTheInverseTransposeForNormals) {
    Framed f;
    f.data->normals[0] = Vector3{1, 1, 0}.Normalize();
    f.s.doc.ScaleShape(f.shape(), {2, 1, 1});
    EXPECT_TRUE(Near(f.data->vertices[1], {2, 0, 0}));
    EXPECT_TRUE(Near(f.data->normals[0], Vector3{1, 2, 0}.Normalize()));
    EXPECT_TRUE(Near(f.data->tangents[0], {1, 0, 0}));
    EXPECT_NEAR(f.shape()->GetBounds().radius, 2 * 0.70710677f, 1e-5f);

    Framed flat;
    flat.s.doc.ScaleShape(flat.shape(), {2, 0, 0});
    EXPECT_TRUE(Near(flat.data->vertices[2], {0, 0, 0}));
    EXPECT_TRUE(Near(flat.data->normals[0], {0, 0, 1})) << "a flattened shape keeps a usable normal";

    Framed mirrored;
    mirrored.s.doc.ScaleShape(mirrored.shape(), {1, 1, -1});
    EXPECT_TRUE(Near(mirrored.data->normals[0], {0, 0, -1}));
}

TEST(DocumentTransform, OffsetAndMasks) {
    Framed f;
    f.s.doc.FindRootNode()->transform.translation = {5, 5, 5};
    f.s.doc.OffsetShape(f.shape(), {1, 2, 3});
    EXPECT_TRUE(Near(f.data->vertices[0], {1, 2, 3})) << "offsetting never depends on the root";
    EXPECT_TRUE(Near(f.shape()->GetBounds().center, {1.5f, 2.5f, 3}));

    Framed m;
    const NifDocument::VertexMask mask = {{0, 1.0f}, {1, 0.5f}};
    m.s.doc.OffsetShape(m.shape(), {2, 0, 0}, &mask);
    EXPECT_TRUE(Near(m.data->vertices[0], {0, 0, 0}));
    EXPECT_TRUE(Near(m.data->vertices[1], {2, 0, 0}));
    EXPECT_TRUE(Near(m.data->vertices[2], {2, 1, 0}));
    m.s.doc.ScaleShape(m.shape(), {3, 3, 3}, &mask);
    EXPECT_TRUE(Near(m.data->vertices[1], {4, 0, 0}));
}

TEST(DocumentTransform, PackedShapesMoveWithTheirDirections) {
    Scene s(100);
    auto* shape = s.at<BSTriShape>(s.AddPackedShape("Body"));
    auto normal = [&](size_t i) { return (*shape->UpdateRawNormals(false))[i]; };
    auto position = [&](size_t i) { return (*shape->UpdateRawVertices())[i]; };

    s.doc.MirrorShape(shape, false, false, true);
    // Packed directions are bytes: a step is 2/255.
    const float byteStep = 2.0f / 255.0f;
    EXPECT_TRUE(Near(normal(0), {0, 0, -1}, byteStep));
    std::vector<Triangle> t;
    shape->GetTriangles(t);
    EXPECT_EQ(t[0].i0, 2) << "the winding is reversed";

    s.doc.RotateShape(shape, {0, 0, 90});
    EXPECT_TRUE(Near(position(1), {0, 1, 0}));
    s.doc.RotateShape(shape, {90, 0, 0});
    EXPECT_TRUE(Near(normal(0), {0, 1, 0}, byteStep));

    s.doc.ScaleShape(shape, {1, 1, 3});
    EXPECT_TRUE(Near(position(1), {0, 0, 3}));
    s.doc.OffsetShape(shape, {1, 1, 1});
    EXPECT_TRUE(Near(position(0), {1, 1, 1}));
    const BoundingSphere b = shape->GetBounds();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LE((position(i) - b.center).Dot(position(i) - b.center), b.radius * b.radius * 1.0001f);
}

TEST(DocumentTransform, OtherShapesAreLeftAlone) {
    Scene s;
    const int id = s.AddShape("Body");
    s.at<NiShape>(id)->SetGeometryData(nullptr);
    s.doc.OffsetShape(s.at<NiShape>(id), {1, 1, 1});
    s.doc.OffsetShape(nullptr, {1, 1, 1});
    s.doc.ResolveGeometryData();
    EXPECT_TRUE(Near(s.at<NiShape>(id)->GetGeometryData()->vertices[0], {0, 0, 0}));
}

TEST(DocumentTransform, NodeTransformsUpTheChain) {
    Scene s;
    const int arm = s.AddNode("Arm");
    const int hand = s.AddNode("Hand", arm);
    s.at<NiNode>(0)->transform.translation = {1, 0, 0};
    s.at<NiNode>(arm)->transform.translation = {0, 2, 0};
    s.at<NiNode>(arm)->transform.rotation = Matrix3{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    s.at<NiNode>(hand)->transform.translation = {3, 0, 0};
    MatTransform t;
    ASSERT_TRUE(s.doc.GetNodeTransformToRoot("Hand", t));
    EXPECT_TRUE(Near(t.translation, {1, 5, 0}));
    EXPECT_TRUE(Near(t.rotation[0], {0, -1, 0}));
    EXPECT_FALSE(s.doc.GetNodeTransformToRoot("Foot", t));

    MatTransform moved;
    moved.translation = {9, 9, 9};
    EXPECT_FALSE(s.doc.SetNodeTransform("Hand", moved, true)) << "not a child of the root";
    EXPECT_TRUE(s.doc.SetNodeTransform("Hand", moved));
    ASSERT_TRUE(s.doc.GetNodeTransform("Hand", t));
    EXPECT_TRUE(Near(t.translation, {9, 9, 9}));

    s.Attach(hand, 0); // a parent cycle still ends
    EXPECT_TRUE(s.doc.GetNodeTransformToRoot("Hand", t));
}

} // namespace
