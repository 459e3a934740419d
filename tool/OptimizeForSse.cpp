#include "OptimizeForSse.hpp"

#include "Geometry.hpp"
#include "NifDocument.hpp"

void OptimizeForSse(NifDocument& nif, bool headPart, bool removeParallax, bool calcBounds) {
    // Every later step, the partition rebuild's bone limit included, sees the new layout.
    NiFileVersion* version = nif.GetHeader().GetVersion();
    version->SetFileVersion(NiVersion::V20_2_0_7);
    version->SetUserVersion(12);
    version->SetStreamVersion(100);

    const PackedConversionOptions options{headPart, removeParallax, calcBounds};
    for (NiShape* shape : nif.CollectShapes())
        nif.ConvertShapeToPacked(shape, options);

    // Conversion leaves old geometry data behind; pruning and the two by-type deletions remove
    // what no block still points to.
    nif.PruneUnreferencedBlocks();
    nif.DeleteUnreferencedBlocksOfType("NiTriStripsData");
    nif.DeleteUnreferencedBlocksOfType("NiTriShapeData");
}
