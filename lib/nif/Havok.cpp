/*
 * Reads and writes the collision objects, Havok shapes, phantoms and world objects field by field
 * in disk order; one Fields template serves both directions. Derived blocks call their base Fields
 * first, so the base fields come first on disk. Stream and user version checks choose between
 * layouts, so bhkPackedNiTriStripsShape and hkPackedNiTriStripsData swap their sub-shape lists and
 * bhkMoppBvTreeShape gains buildType. Bounding volumes recurse through unions, and reading stops
 * past a fixed depth.
 */
#include "Havok.hpp"

template <class IO> void NiCollisionObject::Fields(IO& io) {
    io.Ptr(target);
}
NI_FIELDS_IMPL(NiCollisionObject)

template <class IO> void BoundingVolume::Fields(IO& io, int depth) {
    // type decides which single variant follows. Type 3 and unknown types have nothing after it.
    io.Value(type);
    switch (type) {
    case 0:
        io.Value(sphere);
        break;
    case 1:
        io.Value(box);
        break;
    case 2:
        io.Value(capsule);
        break;
    case 4:
        if constexpr (IO::Reading) {
            // Each level costs the reader a stack frame: a file may not choose how many.
            if (depth >= MaxNesting) {
                // The stream is marked failed and the union stays unread.
                io.Stream().Fail();
                return;
            }
        }
        io.Value(unionBV.numVolumes);
        // Each nested volume takes at least its 4-byte type, and one level deeper is passed on.
        io.List(unionBV.volumes, unionBV.numVolumes, sizeof(type),
                [&](BoundingVolume& nested) { nested.Fields(io, depth + 1); });
        break;
    case 5:
        io.Value(halfSpace);
        break;
    default:
        break;
    }
}

template <class IO> void NiCollisionData::Fields(IO& io) {
    NiCollisionObject::Fields(io);
    io.Value(propagationMode);
    io.Value(collisionMode);
    io.Value(useBoundingVolume);
    // The volume starts at depth 0 here.
    if (useBoundingVolume)
        boundingVolume.Fields(io);
}
NI_FIELDS_IMPL(NiCollisionData)

template <class IO> void bhkNiCollisionObject::Fields(IO& io) {
    NiCollisionObject::Fields(io);
    io.Value(flags);
    io.Ref(body);
}
NI_FIELDS_IMPL(bhkNiCollisionObject)

template <class IO> void bhkNPCollisionObject::Fields(IO& io) {
    bhkCollisionObject::Fields(io);
    io.Value(bodyId);
}
NI_FIELDS_IMPL(bhkNPCollisionObject)

template <class IO> void bhkBlendCollisionObject::Fields(IO& io) {
    bhkCollisionObject::Fields(io);
    io.Value(heirGain);
    io.Value(velGain);
}
NI_FIELDS_IMPL(bhkBlendCollisionObject)

template <class IO> void bhkSphereRepShape::Fields(IO& io) {
    // Shapes built on bhkConvexShape reach these two fields through their base call.
    io.Value(material);
    io.Value(radius);
}
NI_FIELDS_IMPL(bhkSphereRepShape)

template <class IO> void bhkBoxShape::Fields(IO& io) {
    bhkConvexShape::Fields(io);
    io.Value(reserved8);
    io.Value(dimensions);
    io.Value(reservedFloat);
}
NI_FIELDS_IMPL(bhkBoxShape)

template <class IO> void bhkCapsuleShape::Fields(IO& io) {
    bhkConvexShape::Fields(io);
    io.Value(reserved8);
    io.Value(firstPoint);
    io.Value(radius1);
    io.Value(secondPoint);
    io.Value(radius2);
}
NI_FIELDS_IMPL(bhkCapsuleShape)

template <class IO> void bhkConvexVerticesShape::Fields(IO& io) {
    bhkConvexShape::Fields(io);
    io.Value(verticesProperty);
    io.Value(normalsProperty);
    io.Value(numVertices);
    io.Array(vertices, numVertices);
    io.Value(numNormals);
    io.Array(normals, numNormals);
}
NI_FIELDS_IMPL(bhkConvexVerticesShape)

template <class IO> void bhkMultiSphereShape::Fields(IO& io) {
    bhkSphereRepShape::Fields(io);
    io.Value(extraFloat1);
    io.Value(extraFloat2);
    io.Value(numSpheres);
    io.Array(spheres, numSpheres);
}
NI_FIELDS_IMPL(bhkMultiSphereShape)

template <class IO> void bhkPlaneShape::Fields(IO& io) {
    // The plane is not a sphere-rep shape, so it stores its own material.
    io.Value(material);
    io.Value(reserved12);
    io.Value(planeNormal);
    io.Value(planeConstant);
    io.Value(extents);
    io.Value(center);
}
NI_FIELDS_IMPL(bhkPlaneShape)

template <class IO> void bhkTransformShape::Fields(IO& io) {
    io.Ref(shape);
    io.Value(material);
    io.Value(radius);
    io.Value(reserved8);
    io.Value(transform);
}
NI_FIELDS_IMPL(bhkTransformShape)

template <class IO> void bhkConvexListShape::Fields(IO& io) {
    io.Refs(subShapes);
    io.Value(material);
    io.Value(radius);
    io.Value(extraInt1);
    io.Value(extraFloat1);
    io.Value(childShapeProperty);
    io.Value(useCachedAabb);
    io.Value(closestPointMinDistance);
}
NI_FIELDS_IMPL(bhkConvexListShape)

template <class IO> void bhkListShape::Fields(IO& io) {
    io.Refs(subShapes);
    io.Value(material);
    io.Value(childShapeProperty);
    io.Value(childFilterProperty);
    io.Value(numExtraInts);
    io.Array(extraInts, numExtraInts);
}
NI_FIELDS_IMPL(bhkListShape)

template <class IO> void bhkMoppBvTreeShape::Fields(IO& io) {
    io.Ref(shape);
    io.Value(reserved1);
    io.Value(reserved2);
    io.Value(reserved3);
    io.Value(shapeScale);
    io.Value(moppDataSize);
    io.Value(origin);
    // Below user version 12, buildType is neither read nor written and keeps its in-memory value.
    if (io.Version().GetUserVersion() >= 12)
        io.Value(buildType);
    // The size is read before origin and buildType, but the bytes come only after them.
    io.Array(moppData, moppDataSize);
}
NI_FIELDS_IMPL(bhkMoppBvTreeShape)

template <class IO> void bhkNiTriStripsShape::Fields(IO& io) {
    io.Value(material);
    io.Value(radius);
    io.Value(reserved1);
    io.Value(reserved2);
    io.Value(reserved3);
    io.Value(reserved4);
    io.Value(reserved5);
    io.Value(growBy);
    io.Value(scale);
    io.Refs(stripsData);
    io.Value(numDataLayers);
    io.Array(dataLayers, numDataLayers);
}
NI_FIELDS_IMPL(bhkNiTriStripsShape)

// The sub-shape list moved from the shape into its data block after stream 11.
template <class IO> void hkPackedNiTriStripsData::Fields(IO& io) {
    // Above stream 11, triangles have no normals and this block carries the compressed flag and
    // the sub-shapes. Up to 11, triangles carry normals and the sub-shapes live in the shape
    // block.
    const bool withSubShapes = io.Version().GetStreamVersion() > 11;
    io.Value(numTriangles);
    if (withSubShapes)
        io.Array(triangles, numTriangles);
    else
        io.Array(trianglesWithNormals, numTriangles);
    io.Value(numVertices);
    if (withSubShapes)
        io.Value(compressed);
    io.Array(vertices, numVertices);
    if (withSubShapes) {
        io.Value(numSubShapes);
        io.Array(subShapes, numSubShapes);
    }
}
NI_FIELDS_IMPL(hkPackedNiTriStripsData)

template <class IO> void bhkPackedNiTriStripsShape::Fields(IO& io) {
    // This is the other side of the stream-11 split, so for any one version only one of the two
    // blocks holds the sub-shapes.
    if (io.Version().GetStreamVersion() <= 11) {
        io.Value(numSubShapes);
        io.Array(subShapes, numSubShapes);
    }
    io.Value(userData);
    io.Value(reserved1);
    io.Value(radius);
    io.Value(reserved2);
    io.Value(scale);
    io.Value(radiusCopy);
    io.Value(scaleCopy);
    io.Ref(data);
}
NI_FIELDS_IMPL(bhkPackedNiTriStripsShape)

template <class IO> void bhkCompressedMeshShape::Fields(IO& io) {
    io.Ptr(target);
    io.Value(userData);
    io.Value(radius);
    io.Value(extraFloat1);
    io.Value(scale);
    io.Value(radiusCopy);
    io.Value(scaleCopy);
    io.Ref(data);
}
NI_FIELDS_IMPL(bhkCompressedMeshShape)

template <class IO> void CompressedMeshChunk::Fields(IO& io) {
    io.Value(translation);
    io.Value(materialIndex);
    io.Value(reference);
    io.Value(transformIndex);
    // Four counted arrays follow, each with its count just before it.
    io.Value(numVertices);
    io.Array(vertices, numVertices);
    io.Value(numIndices);
    io.Array(indices, numIndices);
    io.Value(numStrips);
    io.Array(strips, numStrips);
    io.Value(numWeldingInfo);
    io.Array(weldingInfo, numWeldingInfo);
}

template <class IO> void bhkCompressedMeshShapeData::Fields(IO& io) {
    io.Value(bitsPerIndex);
    io.Value(bitsPerWIndex);
    io.Value(maskWIndex);
    io.Value(maskIndex);
    io.Value(error);
    io.Value(boundsMin);
    io.Value(boundsMax);
    io.Value(weldingType);
    io.Value(materialType);
    io.Value(numMaterials32);
    io.Array(materials32, numMaterials32);
    io.Value(numMaterials16);
    io.Array(materials16, numMaterials16);
    io.Value(numMaterials8);
    io.Array(materials8, numMaterials8);
    io.Value(numChunkMaterials);
    io.Array(chunkMaterials, numChunkMaterials);
    // This count is stored with no array after it.
    io.Value(numNamedMaterials);
    io.Value(numTransforms);
    io.Array(chunkTransforms, numTransforms);
    io.Value(numBigVertices);
    io.Array(bigVertices, numBigVertices);
    io.Value(numBigTriangles);
    io.Array(bigTriangles, numBigTriangles);
    io.Value(numChunks);
    // A chunk's fixed part and its four counts: 40 bytes at least.
    io.List(chunks, numChunks, 40, [&](CompressedMeshChunk& chunk) { chunk.Fields(io); });
    // A last lone count ends the block.
    io.Value(numConvexPieceA);
}
NI_FIELDS_IMPL(bhkCompressedMeshShapeData)

template <class IO> void bhkWorldObject::Fields(IO& io) {
    // Phantoms reach these fields through their base call, before their own.
    io.Ref(shape);
    io.Value(havokFilter);
    io.Value(reservedInt);
    io.Value(broadPhaseType);
    io.Value(reservedBytes);
    io.Value(property);
}
NI_FIELDS_IMPL(bhkWorldObject)

template <class IO> void bhkSimpleShapePhantom::Fields(IO& io) {
    bhkShapePhantom::Fields(io);
    io.Value(reserved8);
    io.Value(transform);
}
NI_FIELDS_IMPL(bhkSimpleShapePhantom)

template <class IO> void bhkAabbPhantom::Fields(IO& io) {
    bhkShapePhantom::Fields(io);
    io.Value(reserved8);
    io.Value(aabbMin);
    io.Value(aabbMax);
}
NI_FIELDS_IMPL(bhkAabbPhantom)
