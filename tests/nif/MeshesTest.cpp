#include "Meshes.hpp"
#include "NiFactory.hpp"
#include "NifDocument.hpp"
#include "SameMesh.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

namespace {

// Real files that nobody on this project wrote: every block of a type with a
// class must consume exactly its recorded size, and an unedited load + save
// must give the same bytes.
TEST(RealMeshes, LoadTypedAndSaveByteForByte) {
    const auto meshes = fixture::RealMeshes();
    if (meshes.empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
    const BlockFactoryRegistry& registry = BlockFactoryRegistry::Instance();
    for (const auto& path : meshes) {
        SCOPED_TRACE(path);
        const std::string bytes = fixture::ReadFile(path);
        NifDocument doc;
        ASSERT_EQ(doc.LoadFromBytes(bytes), 0);
        const NiHeader& header = doc.GetHeader();
        for (uint32_t i = 0; i < header.GetNumBlocks(); ++i) {
            const std::string type = header.GetTypeNameOfBlock(int(i));
            if (registry.Find(type)) {
                EXPECT_FALSE(doc.GetBlocks()[i]->HasType<NiUnknown>())
                    << "block " << i << " (" << type << ") fell back to raw";
            }
        }
        EXPECT_TRUE(fixture::SameMesh(bytes, doc.SaveToBytes()));
    }
}

} // namespace
