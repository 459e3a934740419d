// Writes the sample mesh that the README runs brindlecut on: a stream-83
// (Skyrim) file with a textured cube, a blade skinned to two bones, and an
// editor marker, its texture paths in the loose form that exporters leave.

#include "GeometryData.hpp"
#include "NifDocument.hpp"
#include "Shaders.hpp"

#include <iostream>

namespace {

// A classic shape under the root, with normals and UVs and its own shader.
NiTriShape* AddShape(NifDocument& doc, const std::string& name, const std::vector<Vector3>& vertices,
                     const std::vector<Triangle>& triangles, const std::string& texture) {
    NiHeader& header = doc.GetHeader();
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    for (const Vector3& v : vertices) {
        normals.push_back(Vector3(v).Normalize());
        uvs.push_back({v.x * 0.5f + 0.5f, v.y * 0.5f + 0.5f});
    }
    auto data = std::make_unique<NiTriShapeData>();
    data->Create(&vertices, &triangles, &uvs, &normals);
    data->SetVertexColors(true);
    auto set = std::make_unique<BSShaderTextureSet>(header.Version());
    set->textures[0].SetString(texture);
    auto shader = std::make_unique<BSLightingShaderProperty>(header.Version());
    shader->SetTextureSetIndex(header.AddBlock(std::move(set)));

    auto shape = std::make_unique<NiTriShape>();
    shape->SetName(name);
    shape->SetDataRef(header.AddBlock(std::move(data)));
    shape->SetShaderPropertyRef(header.AddBlock(std::move(shader)));
    NiTriShape* added = shape.get();
    doc.FindRootNode()->children.AddBlockRef(header.AddBlock(std::move(shape)));
    doc.ResolveGeometryData();
    return added;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sample OUTPUT\n";
        return 2;
    }
    NiFileVersion version;
    version.SetFileVersion(NiVersion::V20_2_0_7);
    version.SetUserVersion(12);
    version.SetStreamVersion(83);
    NifDocument doc;
    doc.CreateNew(version);

    const std::vector<Vector3> cube = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const std::vector<Triangle> cubeFaces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                             {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    AddShape(doc, "Cube", cube, cubeFaces, "Data/Textures//Sample/cube.dds");

    // A blade along y: its lower half follows the first bone, its upper half the second.
    std::vector<Vector3> blade;
    std::vector<Triangle> bladeFaces;
    for (uint16_t i = 0; i < 6; ++i) {
        blade.push_back({-0.2f, float(i), 0});
        blade.push_back({0.2f, float(i), 0});
        if (i > 0)
            bladeFaces.insert(bladeFaces.end(), {{uint16_t(2 * i - 2), uint16_t(2 * i - 1), uint16_t(2 * i)},
                                                 {uint16_t(2 * i - 1), uint16_t(2 * i + 1), uint16_t(2 * i)}});
    }
    NiTriShape* skinned = AddShape(doc, "Blade", blade, bladeFaces, "textures\\sample\\blade.dds");
    const int bone0 = doc.AddNodeUnderRoot("Bone01", MatTransform());
    const int bone1 = doc.AddNodeUnderRoot("Bone02", MatTransform());
    doc.AddSkinBlocks(skinned);
    doc.SetShapeBoneIndices(skinned, {bone0, bone1});
    std::unordered_map<uint16_t, float> lower, upper;
    for (uint16_t v = 0; v < blade.size(); ++v) {
        const float t = blade[v].y / 5.0f;
        lower[v] = 1.0f - t;
        upper[v] = t;
    }
    doc.SetBoneVertexWeights("Blade", 0, lower);
    doc.SetBoneVertexWeights("Blade", 1, upper);
    doc.RebuildSkinPartitions(skinned);

    AddShape(doc, "EditorMarker", {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}}, {{0, 1, 2}}, "marker.dds");

    return doc.SaveToPath(argv[1]) == 0 ? 0 : 1;
}
