// The conversion of a classic shape (vertices in a geometry-data block) to a
// packed-vertex shape, shared by the program's conversion and the library's.

#include "ConversionRules.hpp"
#include "NifDocument.hpp"

#include "ExtraData.hpp"
#include "GeometryData.hpp"
#include "PackedShapes.hpp"
#include "Shaders.hpp"
#include "Skin.hpp"

#include <algorithm>
#include <cmath>

namespace {
// A packed-vertex shape counts its triangles in 16 bits in the Special Edition layout.
constexpr size_t kMostPackedTriangles = 0xFFFF;
} // namespace

// Returns the defaults (normals kept, no eye mapping, nothing removed) and leaves both the shader
// and dropColors as they came for a null shader, a shader that is not a BSShaderProperty, or one
// that is neither a lighting nor an effect shader.
ShaderRules ApplyShaderRules(const NiHeader& header, NiShader* shader, bool& dropColors, bool removeParallax,
                             bool clearVertexAlpha) {
    ShaderRules rules;
    auto* bs = dynamic_cast<BSShaderProperty*>(shader);
    const bool lighting = shader && shader->HasType<BSLightingShaderProperty>();
    if (!bs || (!lighting && !shader->HasType<BSEffectShaderProperty>()))
        return rules;
    // Eye mapping is read from any lighting or effect shader, but only a non-segmented head part
    // acts on it later in the conversion.
    rules.eyeMapping = bs->HasFlag(ShaderFlags1::EyeEnvironmentMapping);
    // Only a lighting shader with model-space normals gives up the normals; an effect shader
    // always keeps them.
    if (lighting && shader->GetModelSpaceNormalsFlag())
        rules.keepNormals = false;
    // Tree animation is checked before the colour flags are touched, so such a shader keeps its
    // vertex-colour flag, and the caller sees dropColors false afterwards.
    if (bs->HasFlag(ShaderFlags2::TreeAnimation))
        dropColors = false;
    if (dropColors) {
        shader->SetVertexColorsFlag(false);
        if (clearVertexAlpha)
            shader->SetVertexAlphaFlag(false);
    }
    // Only a lighting shader of type 3 is changed, and only when removeParallax is set; its type
    // becomes 0 and its Parallax flag is cleared.
    if (lighting && removeParallax && shader->GetShaderType() == 3) {
        shader->SetShaderType(0);
        bs->SetFlag(ShaderFlags1::Parallax, false);
        // Texture slot 3 is cleared only when the set both declares and holds at least four
        // textures, so a short set is never indexed past its end.
        if (auto* set = header.GetBlock<BSShaderTextureSet>(shader->GetTextureSetIndex());
            set && set->numTextures >= 4 && set->textures.size() >= 4)
            set->textures[3].Clear();
        // This is reported even when the shader has no texture set and no path was cleared.
        rules.parallaxRemoved = true;
    }
    return rules;
}

// An empty list also counts as all opaque white, so a shape without colours starts out as
// "dropping"; the caller reports colorsRemoved only when colours existed.
bool AllOpaqueWhite(const std::vector<Color4>& colors) {
    return std::all_of(colors.begin(), colors.end(), [](const Color4& c) { return c == Color4(1, 1, 1, 1); });
}

// Block indices are copied as they stand, so both shapes must live in the same header; geometry
// and bounds are left to the caller.
void TakeShapeLinks(const NiShape& from, NiShape& to) {
    to.SetName(from.GetName());
    to.SetControllerIndex(from.GetControllerIndex());
    to.SetSkinInstanceRef(from.GetSkinInstanceRef());
    to.SetShaderPropertyRef(from.GetShaderPropertyRef());
    to.SetAlphaPropertyRef(from.GetAlphaPropertyRef());
    to.SetCollisionRef(from.GetCollisionRef());
    to.properties = from.properties;
    to.extraDataList = from.extraDataList;
    to.transform = from.transform;
}

namespace {

// The old partition's weights, bone indices and triangles in terms of the
// shape's vertices. Positions taken from the file that name nothing (a
// corner past the vertex map, a palette position past the bone list) are
// skipped: that triangle is dropped, that weight slot becomes bone 0 with
// weight 0 and the vertex keeps its other slots (exporters leave stale
// positions in unused slots); a bone past 255 cannot be a one-byte index and
// is dropped the same way.
void MoveSkinIntoVertices(NiSkinPartition& partition, BSTriShape& shape) {
    std::vector<PackedVertex>& vertices = shape.vertexData;
    for (SkinPartitionRecord& record : partition.partitions) {
        for (size_t j = 0; j < record.vertexMap.size(); ++j) {
            // Entry j of the vertex map is the shape vertex that partition-local vertex j stands
            // for; an entry past the shape's vertex count is skipped whole, leaving that vertex's
            // weights and bones untouched.
            const uint16_t v = record.vertexMap[j];
            if (v >= vertices.size())
                continue;
            PackedVertex& pv = vertices[v];
            // Four weights are copied per vertex, and only when the record has weights and holds
            // an entry for j.
            if (record.hasVertexWeights && j < record.vertexWeights.size())
                std::copy_n(record.vertexWeights[j].begin(), 4, pv.weights);
            if (record.hasBoneIndices && j < record.boneIndices.size()) {
                for (int k = 0; k < 4; ++k) {
                    const uint8_t slot = record.boneIndices[j][k];
                    // The slot is a position in the record's bone palette; with bones {5, 300,
                    // 17}, slot 2 gives bone 17, while slot 1 (bone 300) or slot 3 (past the
                    // palette) gives bone 0 with weight 0.
                    if (slot < record.bones.size() && record.bones[slot] <= 0xFF) {
                        pv.weightBones[k] = uint8_t(record.bones[slot]);
                    } else {
                        pv.weightBones[k] = 0;
                        pv.weights[k] = 0.0f;
                    }
                }
            }
        }
        // Triangle corners are partition-local positions into the vertex map; with map {10, 4, 7},
        // the triangle (2, 0, 1) becomes (7, 10, 4) before RotateSmallestFirst.
        std::vector<Triangle> triangles;
        triangles.reserve(record.triangles.size());
        for (const Triangle& t : record.triangles) {
            if (t.i0 >= record.vertexMap.size() || t.i1 >= record.vertexMap.size() || t.i2 >= record.vertexMap.size())
                continue;
            Triangle mapped(record.vertexMap[t.i0], record.vertexMap[t.i1], record.vertexMap[t.i2]);
            mapped.RotateSmallestFirst();
            triangles.push_back(mapped);
        }
        // Both lists hold shape vertex indices afterwards, and the count covers only the triangles
        // kept.
        record.triangles = triangles;
        record.shapeTriangles = triangles;
        record.numTriangles = uint16_t(triangles.size());
    }
}

} // namespace

// Returns the block index of the first shape whose geometry-data block counts more triangles than
// a packed shape can hold, or -1; shapes without such a block are not counted.
int NifDocument::FindShapeTooLargeToPack() const {
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* shape = dynamic_cast<const NiShape*>(blocks[i].get());
        const auto* data = shape ? header.GetBlock<NiGeometryData>(shape->GetDataRef()) : nullptr;
        if (data && data->GetNumTriangles() > kMostPackedTriangles)
            return int(i);
    }
    return -1;
}

// Returns false without changing anything when the shape is not in this document, has no
// geometry-data block or has too many triangles; on success the packed shape takes the old one's
// block index.
bool NifDocument::ConvertShapeToPacked(NiShape* shape, const PackedConversionOptions& options,
                                       ShapeConversionResult* result) {
    const int index = IndexOfBlock(shape);
    NiGeometryData* data = shape ? header.GetBlock<NiGeometryData>(shape->GetDataRef()) : nullptr;
    if (index < 0 || !data)
        return false;

    // The arrays are copied so that normals can be cleared for the new shape without touching the
    // data block.
    const std::vector<Vector3> positions = data->vertices;
    std::vector<Vector3> normals = data->normals;
    // Colours are taken only when the data says it has them; only the first UV set is carried
    // over.
    const std::vector<Color4> colors = data->HasVertexColors() ? data->vertexColors : std::vector<Color4>{};
    const std::vector<Vector2> uvs = data->uvSets.empty() ? std::vector<Vector2>{} : data->uvSets[0];
    std::vector<Triangle> triangles;
    // Without triangles, Create is handed no triangle list.
    const bool hasTriangles = data->GetTriangles(triangles);
    // The packed shape would be saved with none of them.
    if (triangles.size() > kMostPackedTriangles)
        return false;

    bool dropColors = AllOpaqueWhite(colors);
    const bool hadNormals = !normals.empty();
    const ShaderRules rules = ApplyShaderRules(header, FindShaderProperty(shape), dropColors, options.removeParallax,
                                               options.clearVertexAlpha);
    if (!rules.keepNormals)
        normals.clear();
    ShapeConversionResult done;
    done.colorsRemoved = dropColors && !colors.empty();
    done.normalsRemoved = !rules.keepNormals && hadNormals;
    done.parallaxRemoved = rules.parallaxRemoved;

    // A segmented shape always becomes a sub-index shape, even for a head part; a head part
    // becomes a dynamic shape.
    auto* segmented = dynamic_cast<BSSegmentedTriShape*>(shape);
    std::unique_ptr<BSTriShape> packed;
    if (segmented)
        packed = std::make_unique<BSSubIndexTriShape>();
    else if (options.headPart)
        packed = std::make_unique<BSDynamicTriShape>();
    else
        packed = std::make_unique<BSTriShape>();

    TakeShapeLinks(*shape, *packed);

    packed->Create(&positions, hasTriangles ? &triangles : nullptr, uvs.empty() ? nullptr : &uvs,
                   normals.empty() ? nullptr : &normals);
    // Create's working arrays would otherwise stay with every converted shape.
    packed->ReleaseRawArrays();
    // The flags are copied on their own, as TakeShapeLinks leaves them out.
    packed->flags = shape->flags;
    if (segmented) {
        auto* subIndex = static_cast<BSSubIndexTriShape*>(packed.get());
        subIndex->numSegments = segmented->numSegments;
        subIndex->segments = segmented->segments;
    }
    // Only a skinned shape converted with calcBounds does not take the old data's bounds.
    if (!(shape->IsSkinned() && options.calcBounds))
        packed->SetBounds(data->GetBounds());

    // A shape without vertices gets its vertex flag cleared and none of the colours, particle data
    // or skin below.
    if (packed->GetNumVertices() == 0) {
        packed->SetVertices(false);
    } else {
        // Colours are packed up to the shorter of the vertex and colour lists.
        if (!dropColors && !colors.empty()) {
            packed->SetVertexColors(true);
            for (size_t i = 0; i < packed->vertexData.size() && i < colors.size(); ++i)
                PackColor(colors[i], packed->vertexData[i].colors);
        }
        for (const auto& ref : packed->extraDataList.Refs()) {
            const auto* extra = header.GetBlock<NiStringExtraData>(ref.index);
            if (!extra || extra->GetStringValue().find("NiOptimizeKeep") == std::string::npos)
                continue;
            // Six per vertex plus three per triangle: 100 vertices and 50 triangles give 750; each
            // NiOptimizeKeep entry writes the same values again.
            packed->particleDataSize = uint32_t(6 * packed->GetNumVertices() + 3 * triangles.size());
            packed->particleVertices = positions;
            packed->particleNormals.assign(positions.size(), Vector3{1, 0, 0});
            // The normals stand in for the default (1, 0, 0) only when there is exactly one per
            // position.
            if (!normals.empty() && normals.size() == positions.size())
                packed->particleNormals = normals;
            packed->particleTriangles = triangles;
        }
        packed->SetSkinned(shape->IsSkinned());
        if (shape->IsSkinned()) {
            const auto* skin = header.GetBlock<NiSkinInstance>(shape->GetSkinInstanceRef());
            // The partition is reached through a classic skin instance; its strips become triangle
            // lists before their corners are mapped to shape vertices.
            if (auto* partition = skin ? header.GetBlock<NiSkinPartition>(skin->skinPartition.index) : nullptr) {
                done.partitionStripsConverted = ConvertPartitionStripsToTriangles(shape);
                MoveSkinIntoVertices(*partition, *packed);
            }
        }
    }
    if (!segmented && options.headPart && rules.eyeMapping)
        packed->SetEyeData(true);

    // Compares the old shape's tangent flag with the new one's, so only tangents that Create
    // produced count.
    done.tangentsAdded = !shape->HasTangents() && packed->HasTangents();
    if (result)
        *result = done;

    // The raw pointer is kept because ownership moves into the header; replacing at the same index
    // keeps every reference to the old shape naming the new one, and the partitions are rebuilt
    // only after that.
    BSTriShape* converted = packed.get();
    header.ReplaceBlock(index, std::move(packed));
    RebuildSkinPartitions(converted);
    return true;
}

void NifDocument::DeleteUnreferencedBlocksOfType(const std::string& typeName) {
    // With raw blocks the deletion would shift indices they may hold; an
    // unreferenced block is harmless where it stands.
    if (!hasUnknownBlocks)
        header.DeleteBlocksOfType(typeName, true);
}
