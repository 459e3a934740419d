/*
 * Tests geometry shape blocks by building their serialized bytes by hand and checking how the
 * library reads, writes, clones and links them. Byte builders assemble the object, transform and
 * geometry fields for several file versions, plus the trailing fields of each shape class. Each
 * layout must read fully and write back identically, both from the block and from its clone.
 * Further tests check the following: field values after reading; reference hooks; which data class
 * a shape accepts; accessors that forward to the data; and bone lookup by name through a skin. The
 * document tests load whole files through NifDocument and check that out-of-range triangles and
 * strip points are dropped, and that geometry pointers are re-resolved as blocks are copied,
 * deleted and replaced.
 */
#include "BlockTest.hpp"
#include "BoneContainer.hpp"
#include "GeometryData.hpp"
#include "NiFactory.hpp"
#include "NiHeader.hpp"
#include "NifBytes.hpp"
#include "NifDocument.hpp"
#include "SceneBuilder.hpp"

#include <gtest/gtest.h>

namespace {

using fixture::Bytes;

// Nine floats written raw as the rotation.
const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

Bytes& Handle(Bytes& b, const NiFileVersion& v, int32_t index, const std::string& text) {
    return v.AtLeast(NiVersion::V20_1_0_1) ? b.i32(index) : b.str4(text);
}

// The NiObjectNET and NiAVObject parts: name 0, no extra data, controller 8, collision 9.
Bytes AVObject(const NiFileVersion& v) {
    // Field order: name, extra data count 0, controller 8, flags, translation (1,2,3), identity
    // rotation, scale 1, the property list on old streams, then collision 9.
    Bytes b;
    Handle(b, v, 0, "Shape").u32(0).i32(8);
    b.u32(0x8000E).floats({1, 2, 3}).raw(Identity, sizeof Identity).f32(1);
    // Streams up to 34 still carry a property list, here one entry referring to block 5; later
    // streams hold shader and alpha refs in the geometry part instead.
    if (v.GetStreamVersion() <= 34)
        b.u32(1).i32(5);
    return b.i32(9);
}

// The NiGeometry part: data 1, skin 2, two materials (or the older shader fields), shader 6, alpha 7.
Bytes GeometryPart(const NiFileVersion& v, uint8_t hasShader = 1) {
    Bytes b = AVObject(v);
    // Data ref 1 and skin ref 2.
    b.i32(1).i32(2);
    if (v.AtLeast(NiVersion::V20_2_0_5)) {
        b.u32(2);
        Handle(b, v, 3, "").u32(30);
        Handle(b, v, 4, "").u32(40);
        b.i32(1);
    } else {
        // Older versions store a shader flag; only when it is nonzero do the name and extra data
        // 77 follow, so hasShader 0 shortens the block.
        b.u8(hasShader);
        if (hasShader)
            Handle(b, v, 5, "Shader").u32(77);
    }
    if (v.AtLeast(NiVersion::V20_2_0_7))
        b.u8(1);
    // Shader and alpha refs appear only after stream 34, taking the place of the property list in
    // AVObject.
    if (v.GetStreamVersion() > 34)
        b.i32(6).i32(7);
    return b;
}

// What each shape class stores after the NiGeometry part.
const std::vector<std::pair<std::string, std::string>>& ShapeTails() {
    // BSLODTriShape stores three sizes 10, 20, 30; BSSegmentedTriShape stores count 2, then
    // segments of flags byte, index and triangle count, (1,0,5) and (2,15,7), nine bytes each.
    static const std::vector<std::pair<std::string, std::string>> tails = {
        {"NiTriShape", ""},
        {"NiTriStrips", ""},
        {"NiLines", ""},
        {"NiScreenElements", ""},
        {"BSLODTriShape", Bytes().u32(10).u32(20).u32(30)},
        {"BSSegmentedTriShape", Bytes().u32(2).u8(1).u32(0).u32(5).u8(2).u32(15).u32(7)},
    };
    // Positions matter: the field test takes the tails at 4 and 5 for the two Bethesda shape
    // classes.
    return tails;
}

// Creates an empty block of the named class from the registry and reads the bytes. The read must
// not fail and must consume every byte, and the block and its clone must both write the same bytes
// back. The block is returned for further checks.
std::unique_ptr<NiObject> RoundTripByName(const std::string& type, const std::string& bytes, NiFileVersion v) {
    auto block = BlockFactoryRegistry::Instance().Find(type)->CreateEmpty();
    NiBlockStream s(bytes.data(), bytes.size(), &v);
    block->Read(s);
    EXPECT_FALSE(s.Failed());
    EXPECT_EQ(s.Tell(), bytes.size());
    EXPECT_EQ(fixture::Write(*block, v), bytes);
    EXPECT_EQ(fixture::Write(*block->Clone(), v), bytes);
    return block;
}

TEST(Geometry, ShapeLayoutsRoundTrip) {
    struct Case {
        const char* name;
        NiFileVersion v;
        uint8_t hasShader;
    };
    const std::vector<Case> cases = {
        {"stream 83", fixture::Skyrim(83), 1},
        {"stream 100", fixture::Skyrim(100), 1},
        {"stream 34: properties, no shader and alpha", fixture::Skyrim(34), 1},
        {"20.2.0.5: no material update byte", fixture::Version(NiVersion::V20_2_0_5, 11, 83), 1},
        {"20.1.0.1: older shader fields", fixture::Version(NiVersion::V20_1_0_1, 11, 83), 1},
        {"20.1.0.1 without shader", fixture::Version(NiVersion::V20_1_0_1, 11, 83), 0},
        {"20.0.0.3: texts in place", fixture::Version(NiVersion::V20_0_0_3, 11, 83), 1},
    };
    // Seven cases times six shape classes gives 42 round trips; the trace names the pair that
    // fails.
    for (const auto& c : cases)
        for (const auto& [type, tail] : ShapeTails()) {
            SCOPED_TRACE(std::string(c.name) + ", " + type);
            RoundTripByName(type, Bytes(GeometryPart(c.v, c.hasShader)).text(tail), c.v);
        }
}

TEST(Geometry, ShapeFieldsAfterRead) {
    const NiFileVersion v = fixture::Skyrim(83);
    // At stream 83 the read picks up the materials, the update byte and the shader and alpha refs
    // written by GeometryPart.
    auto shape = fixture::Read<NiTriShape>(GeometryPart(v), v);
    EXPECT_EQ(shape->GetDataRef(), 1);
    EXPECT_EQ(shape->GetSkinInstanceRef(), 2);
    // Skin ref 2 is set, so the shape is skinned; setting it to -1 below turns that off.
    EXPECT_TRUE(shape->IsSkinned());
    ASSERT_EQ(shape->materials.size(), 2u);
    EXPECT_EQ(shape->numMaterials, 2u);
    EXPECT_EQ(shape->materials[1].name.GetIndex(), 4);
    EXPECT_EQ(shape->materials[1].extraData, 40u);
    EXPECT_EQ(shape->activeMaterial, 1);
    EXPECT_EQ(shape->materialNeedsUpdate, 1);
    EXPECT_EQ(shape->GetShaderPropertyRef(), 6);
    EXPECT_EQ(shape->GetAlphaPropertyRef(), 7);
    // From AVObject's translation (1,2,3).
    EXPECT_EQ(shape->transform.translation.z, 3.0f);

    const NiFileVersion old = fixture::Version(NiVersion::V20_0_0_3, 11, 83);
    auto older = fixture::Read<NiTriShape>(GeometryPart(old), old);
    EXPECT_EQ(older->hasShader, 1);
    EXPECT_EQ(older->shaderName.GetString(), "Shader");
    EXPECT_EQ(older->shaderExtraData, 77u);

    // Appending a class tail to the geometry part makes a full block; lod2Size is the third size,
    // 30.
    auto lod = fixture::Read<BSLODTriShape>(Bytes(GeometryPart(v)).text(ShapeTails()[4].second), v);
    EXPECT_EQ(lod->lod2Size, 30u);
    auto seg = fixture::Read<BSSegmentedTriShape>(Bytes(GeometryPart(v)).text(ShapeTails()[5].second), v);
    ASSERT_EQ(seg->segments.size(), 2u);
    EXPECT_EQ(seg->segments[1].flags, 2);
    EXPECT_EQ(seg->segments[1].index, 15u);
    EXPECT_EQ(seg->segments[1].numTriangles, 7u);

    // The count decides what is written, whatever the list holds.
    seg->segments.pop_back();
    // The count still reads 2, so a 4-byte count and two 9-byte segments, 22 bytes, follow the
    // geometry part though only one segment remains.
    EXPECT_EQ(fixture::Write(*seg, v).size(), GeometryPart(v).size() + 4 + 18);
    shape->SetSkinInstanceRef(-1);
    EXPECT_FALSE(shape->IsSkinned());
}

TEST(Geometry, ReferenceHooks) {
    const NiFileVersion v = fixture::Skyrim(83);
    auto shape = fixture::Read<NiTriShape>(GeometryPart(v), v);
    // Six child refs: controller, collision, data, skin, shader and alpha; stream 83 has no
    // property list to add more.
    EXPECT_EQ(fixture::ChildRefs(*shape, v),
              (std::set<int*>{&shape->controller.index, &shape->collision.index, &shape->dataRef.index,
                              &shape->skinInstanceRef.index, &shape->shaderPropertyRef.index,
                              &shape->alphaPropertyRef.index}));
    EXPECT_TRUE(fixture::PointerRefs(*shape, v).empty());
    // String refs come in order: the name, then each material name.
    EXPECT_EQ(fixture::StringRefs(*shape, v),
              (std::vector<NiStringHandle*>{&shape->name, &shape->materials[0].name, &shape->materials[1].name}));

    // The older layout's shader name is not a table string.
    const NiFileVersion old = fixture::Version(NiVersion::V20_1_0_1, 11, 83);
    auto older = fixture::Read<NiTriShape>(GeometryPart(old), old);
    // Only the object name is listed; without a material list there are no material names.
    EXPECT_EQ(fixture::StringRefs(*older, old), (std::vector<NiStringHandle*>{&older->name}));
}

TEST(Geometry, EachShapeKeepsOnlyItsOwnDataClass) {
    NiTriShapeData tri;
    NiTriStripsData strips;
    NiLinesData lines;
    NiScreenElementsData screen;
    // The order here matches the order of flags in each accepts row.
    const std::vector<NiGeometryData*> data = {&tri, &strips, &lines, &screen};
    // Per shape, which of the four data blocks it accepts.
    const std::vector<std::pair<std::string, std::vector<bool>>> accepts = {
        {"NiTriShape", {true, false, false, true}},
        {"NiTriStrips", {false, true, false, false}},
        {"NiLines", {false, false, true, false}},
        {"NiScreenElements", {false, false, false, true}},
        {"BSLODTriShape", {true, false, false, true}},
        {"BSSegmentedTriShape", {true, false, false, true}},
    };
    for (const auto& [type, accepted] : accepts) {
        SCOPED_TRACE(type);
        auto block = BlockFactoryRegistry::Instance().Find(type)->CreateEmpty();
        auto* shape = dynamic_cast<NiShape*>(block.get());
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->GetGeometryData(), nullptr);
        NiGeometryData* own = nullptr;
        // An accepted block replaces the pointer, a rejected one keeps the last accepted; for
        // NiTriShape the pointer goes tri, tri, tri, then screen.
        for (size_t i = 0; i < data.size(); ++i) {
            shape->SetGeometryData(data[i]);
            own = accepted[i] ? data[i] : own;
            // A block of another class leaves the pointer as it was.
            EXPECT_EQ(shape->GetGeometryData(), own) << i;
        }
        // A clone is not resolved against any block list, so it starts without data even though
        // the source has some.
        const auto copy = shape->Clone();
        EXPECT_EQ(dynamic_cast<NiShape&>(*copy).GetGeometryData(), nullptr) << "a copy starts unresolved";
        shape->SetGeometryData(nullptr);
        EXPECT_EQ(shape->GetGeometryData(), nullptr);
    }
    NiScreenElements elements;
    elements.SetGeometryData(&screen);
    // NiScreenElements returned its data from GetGeometryData above, yet the shapeData member it
    // inherits is still null.
    EXPECT_EQ(elements.shapeData.Get(), nullptr) << "the inherited pointer stays unused";
    NiTriShape a;
    NiTriShape b;
    a.SetGeometryData(&tri);
    b.SetGeometryData(&tri);
    // Assignment, like cloning, leaves the pointer null instead of taking a's.
    b = a;
    EXPECT_EQ(b.GetGeometryData(), nullptr);
}

TEST(Geometry, ShapeForwardsToItsData) {
    NiTriShape shape;
    // With no data every query gives zero or false and the setters below have nothing to change;
    // none of these calls may fail for lack of data.
    EXPECT_EQ(shape.GetNumVertices(), 0);
    EXPECT_FALSE(shape.HasVertices() || shape.HasNormals() || shape.HasUVs() || shape.HasTangents() ||
                 shape.HasVertexColors());
    std::vector<Triangle> out = {{1, 2, 3}};
    EXPECT_FALSE(shape.GetTriangles(out));
    EXPECT_EQ(shape.GetNumTriangles(), 0u);
    EXPECT_EQ(shape.GetBounds().radius, 0.0f);
    shape.SetTriangles({{0, 1, 2}});
    shape.UpdateBounds();
    shape.SetBounds(BoundingSphere());

    NiTriShapeData data;
    shape.SetGeometryData(&data);
    const std::vector<Vector3> verts = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    // Only positions are given; the other channels stay absent until the Set calls below turn them
    // on.
    data.Create(&verts, nullptr, nullptr, nullptr);
    shape.SetTriangles({{0, 1, 2}});
    EXPECT_EQ(shape.GetNumVertices(), 3);
    EXPECT_EQ(shape.GetNumTriangles(), 1u);
    EXPECT_TRUE(shape.GetTriangles(out));
    EXPECT_EQ(out.size(), 1u);
    shape.SetUVs(true);
    shape.SetNormals(true);
    shape.SetTangents(true);
    shape.SetVertexColors(true);
    EXPECT_TRUE(shape.HasUVs() && shape.HasNormals() && shape.HasTangents() && shape.HasVertexColors());
    // SetBounds writes through to the data block's bounds.
    shape.SetBounds(BoundingSphere());
    EXPECT_EQ(data.bounds.radius, 0.0f);
    shape.UpdateBounds();
    // (2,0,0) and (0,2,0) lie 2√2 apart, so any sphere holding them has radius at least √2, above
    // 1.
    EXPECT_GT(shape.GetBounds().radius, 1.0f);
    // Turning vertices off drops them, so the count falls to 0.
    shape.SetVertices(false);
    EXPECT_EQ(shape.GetNumVertices(), 0);
}

// Any skin will do: the bone list is the base's.
class TestSkin : public NiBoneContainer {};

TEST(Geometry, BoneIndexByName) {
    // The header works on its own block list; the nodes get ids 0 and 1 in the order added.
    NiHeader header;
    NiBlockList blocks;
    header.SetBlockList(&blocks);
    for (const char* name : {"Bip", "Spine"}) {
        auto node = std::make_unique<NiNode>();
        node->SetName(name);
        header.AddBlock(std::move(node));
    }
    auto skin = std::make_unique<TestSkin>();
    // An unresolvable bone and one that is no node still take a position.
    skin->bones.SetIndices({0, 7, 2, 1});
    // The skin is the third block added, so skinId is 2.
    const int skinId = header.AddBlock(std::move(skin));

    NiTriShape shape;
    EXPECT_EQ(shape.GetBoneIndex(header, "Bip"), -1) << "no skin";
    shape.SetSkinInstanceRef(0);
    // Block 0 is a node, not a skin, so lookup gives -1 as with no skin at all.
    EXPECT_EQ(shape.GetBoneIndex(header, "Bip"), -1) << "not a skin";
    shape.SetSkinInstanceRef(skinId);
    EXPECT_EQ(shape.GetBoneIndex(header, "Bip"), 0);
    EXPECT_EQ(shape.GetBoneIndex(header, "Spine"), 3);
    // Names match case-sensitively.
    EXPECT_EQ(shape.GetBoneIndex(header, "spine"), -1);
    EXPECT_EQ(shape.GetBoneIndex(header, "Tail"), -1);
}

// --- through the document

// Four vertices; triangles and strips as given.
Bytes DataPart(uint16_t numVertices = 4) {
    Bytes b;
    // A leading 0, the vertex count, two zero bytes and a 1 that turns on the vertex list; vertex
    // i sits at (i,0,0).
    b.i32(0).u16(numVertices).u8(0).u8(0).u8(1);
    for (int i = 0; i < numVertices; ++i)
        b.floats({float(i), 0, 0});
    // The remaining fields are zeros, four zero floats and a final -1 reference.
    b.u16(0).u32(0).u8(0).floats({0, 0, 0, 0}).u8(0).u16(0).i32(-1);
    return b;
}

std::string TriShapeData(const std::vector<Triangle>& tris) {
    Bytes b = DataPart();
    // Triangle count, point count at 3 per triangle (3 triangles give 9), and a 1 byte before the
    // indices; a last u16 0 closes the block.
    b.u16(uint16_t(tris.size())).u32(uint32_t(3 * tris.size())).u8(1);
    for (const auto& t : tris)
        b.u16(t.i0).u16(t.i1).u16(t.i2);
    return b.u16(0);
}

std::string TriStripsData(const std::vector<uint16_t>& strip) {
    Bytes b = DataPart();
    // A single strip: triangle count is points minus 2 (6 points give 4), strip count 1, strip
    // length, then a 1 byte before the points.
    b.u16(uint16_t(strip.size() - 2)).u16(1).u16(uint16_t(strip.size())).u8(1);
    for (uint16_t p : strip)
        b.u16(p);
    return b;
}

std::string Shape(int32_t dataRef) {
    const NiFileVersion v = fixture::Skyrim(83);
    Bytes b = AVObject(v);
    // After AVObject: data ref, skin -1, zero materials, active material 0, update byte 0, shader
    // and alpha -1.
    return b.i32(dataRef).i32(-1).u32(0).i32(0).u8(0).i32(-1).i32(-1);
}

// A root, a triangle shape, a strip shape, and a triangle shape naming the strip data.
fixture::File ShapesFile(const std::vector<Triangle>& tris, const std::vector<uint16_t>& strip) {
    fixture::File f;
    f.streamVersion = 83;
    f.strings = {"Shape"};
    // The root's children are count 3 with blocks 1, 3 and 5, followed by a zero count.
    f.Add("NiNode", Bytes(AVObject(fixture::Skyrim(83))).u32(3).i32(1).i32(3).i32(5).u32(0));
    f.Add("NiTriShape", Shape(2));
    f.Add("NiTriShapeData", TriShapeData(tris));
    f.Add("NiTriStrips", Shape(4));
    f.Add("NiTriStripsData", TriStripsData(strip));
    // Block 5 refers to strip data, which a triangle shape rejects, so its geometry pointer stays
    // null.
    f.Add("NiTriShape", Shape(4));
    return f;
}

template <class T> T* Block(NifDocument& doc, int id) {
    return doc.GetHeader().GetBlock<T>(id);
}

TEST(GeometryDocument, LoadDropsTrianglesAndPointsOutOfRange) {
    NifDocument doc;
    // Valid indices are 0 to 3, so triangle (1,2,4) and strip point 9 are out of range; 0 means
    // the load succeeded.
    ASSERT_EQ(doc.LoadFromBytes(ShapesFile({{0, 1, 2}, {1, 2, 4}, {3, 2, 1}}, {0, 1, 2, 3, 9, 1}).Data()), 0);
    EXPECT_FALSE(doc.HasUnknownBlocks());
    auto* tri = Block<NiTriShapeData>(doc, 2);
    // The bad triangle goes, leaving 2 triangles and 6 points, with (3,2,1) moved to index 1.
    EXPECT_EQ(tri->triangles.size(), 2u);
    EXPECT_EQ(tri->triangles[1].i0, 3);
    EXPECT_EQ(tri->numTriPoints, 6u);
    auto* strips = Block<NiTriStripsData>(doc, 4);
    // Cutting at 9 leaves {0,1,2,3}; the lone 1 after it forms no triangle, and the count becomes
    // 4 - 2 = 2.
    EXPECT_EQ(strips->points[0], (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(strips->numTriangles, 2);
    // Saved exactly as a file that never held them.
    EXPECT_TRUE(doc.SaveToBytes() == ShapesFile({{0, 1, 2}, {3, 2, 1}}, {0, 1, 2, 3}).Data());

    // A valid file comes back byte for byte.
    const std::string valid = ShapesFile({{0, 1, 2}}, {0, 1, 2, 3}).Data();
    ASSERT_EQ(doc.LoadFromBytes(valid), 0);
    EXPECT_TRUE(doc.SaveToBytes() == valid);
}

// A file, written by the library, with one strip shape over eight vertices.
std::string StripsFile(const std::vector<std::vector<uint16_t>>& strips) {
    fixture::Scene s(83);
    s.AddStrips("Strips", strips);
    return s.doc.SaveToBytes();
}

// Strips packed with out-of-range points: the mend keeps every strip that has
// none and every triangle that avoids them, or refuses the file when the
// strips would outnumber their count.
TEST(GeometryDocument, LoadKeepsEveryStripWithoutABadPoint) {
    std::vector<uint16_t> dense;
    // 16383 repeats make 65532 points, within a 16-bit length; 999 is out of range for eight
    // vertices. Only windows starting at multiples of 4 avoid it, each giving (0,1,2) with the
    // same winding.
    while (dense.size() < 65532)
        dense.insert(dense.end(), {0, 1, 2, 999});
    std::vector<std::vector<uint16_t>> strips(5, dense);
    strips.push_back({3, 4, 5, 6});
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(StripsFile(strips)), 0);
    auto* data = doc.GetHeader().GetBlock<NiTriStripsData>(1);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->points.back(), (std::vector<uint16_t>{3, 4, 5, 6}));
    std::vector<Triangle> triangles;
    data->GetTriangles(triangles);
    // Five dense strips give 16383 triangles each, plus 2 from {3,4,5,6}.
    ASSERT_EQ(triangles.size(), 5 * 16383 + 2u);
    for (size_t i = 0; i < 5 * 16383; ++i)
        ASSERT_TRUE(triangles[i].i0 == 0 && triangles[i].i1 == 1 && triangles[i].i2 == 2) << i;
    NifDocument alone;
    ASSERT_EQ(alone.LoadFromBytes(StripsFile({{3, 4, 5, 6}})), 0);
    std::vector<Triangle> good;
    alone.GetHeader().GetBlock<NiTriStripsData>(1)->GetTriangles(good);
    // Comparing with the same strip loaded alone shows the good strip survives unchanged after the
    // mended ones.
    ASSERT_EQ(good.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Triangle& t = triangles[5 * 16383 + i];
        EXPECT_TRUE(t.i0 == good[i].i0 && t.i1 == good[i].i1 && t.i2 == good[i].i2) << "the good strip's triangle " << i;
    }

    // 0xFFFE short strips leave room for just one more in the 16-bit strip count, which the mended
    // dense strip exceeds, so load returns 1.
    std::vector<std::vector<uint16_t>> many(0xFFFE, std::vector<uint16_t>{0, 1, 2});
    many.push_back(dense);
    EXPECT_EQ(doc.LoadFromBytes(StripsFile(many)), 1);
}

TEST(GeometryDocument, DataPointersFollowEveryChangeOfTheBlockList) {
    NifDocument doc;
    ASSERT_EQ(doc.LoadFromBytes(ShapesFile({{0, 1, 2}}, {0, 1, 2, 3}).Data()), 0);
    // Loading resolves each data ref against the block list: shapes 1 and 3 get their data, shape
    // 5 none.
    EXPECT_EQ(Block<NiShape>(doc, 1)->GetGeometryData(), Block<NiObject>(doc, 2));
    EXPECT_EQ(Block<NiShape>(doc, 3)->GetGeometryData(), Block<NiObject>(doc, 4));
    EXPECT_EQ(Block<NiShape>(doc, 5)->GetGeometryData(), nullptr) << "strip data is not a triangle shape's";

    // A copy refers to its own blocks.
    NifDocument copy;
    copy.CopyFrom(doc);
    EXPECT_EQ(Block<NiShape>(copy, 1)->GetGeometryData(), Block<NiObject>(copy, 2));
    EXPECT_EQ(Block<NiShape>(copy, 3)->GetNumVertices(), 4);

    // Deleting a data block: its shape has none; the others keep theirs, renumbered.
    doc.GetHeader().DeleteBlock(2);
    EXPECT_EQ(Block<NiShape>(doc, 1)->GetGeometryData(), nullptr);
    EXPECT_EQ(Block<NiShape>(doc, 1)->GetNumVertices(), 0);
    EXPECT_EQ(Block<NiShape>(doc, 2)->GetGeometryData(), Block<NiObject>(doc, 3));
    // The strip {0,1,2,3} gives 2 triangles.
    EXPECT_EQ(Block<NiShape>(doc, 2)->GetNumTriangles(), 2u);

    // Replacing it: the new block, or none when it is of another class.
    doc.GetHeader().ReplaceBlock(3, std::make_unique<NiTriStripsData>());
    EXPECT_EQ(Block<NiShape>(doc, 2)->GetGeometryData(), Block<NiObject>(doc, 3));
    EXPECT_EQ(Block<NiShape>(doc, 2)->GetNumVertices(), 0);
    // With triangle data at 3, the strips shape drops it and the triangle shape at 4, whose ref is
    // 3, takes it.
    doc.GetHeader().ReplaceBlock(3, std::make_unique<NiTriShapeData>());
    EXPECT_EQ(Block<NiShape>(doc, 2)->GetGeometryData(), nullptr);
    EXPECT_EQ(Block<NiShape>(doc, 4)->GetGeometryData(), Block<NiObject>(doc, 3));

    // Replacing a shape by its clone: resolved again in this document.
    doc.GetHeader().ReplaceBlock(4, Block<NiObject>(doc, 4)->Clone());
    EXPECT_EQ(Block<NiShape>(doc, 4)->GetGeometryData(), Block<NiObject>(doc, 3));

    // The copy is untouched by all of it.
    EXPECT_EQ(Block<NiShape>(copy, 1)->GetNumTriangles(), 1u);
    // Clearing the source after all this shows the copy owns its blocks.
    doc.Clear();
    EXPECT_EQ(Block<NiShape>(copy, 3)->GetNumVertices(), 4);
}

} // namespace
