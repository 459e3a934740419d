#include "Meshes.hpp"
#include "NiFactory.hpp"
#include "NifDocument.hpp"
#include "SameMesh.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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

// A damaged block-size table never costs data: each variant of every real mesh
// is either refused or saved as the undamaged file is. With the largest
// block's size at 0 (the table no longer accounts for the file) the blocks are
// read by their own layouts, and all of them are typed, so the file loads.
TEST(RealMeshes, DamagedSizeTablesLoseNothing) {
    const auto meshes = fixture::RealMeshes();
    if (meshes.empty())
        GTEST_SKIP() << "no real meshes at " << NIF_MESH_DIR;
    for (const auto& path : meshes) {
        SCOPED_TRACE(path);
        const std::string bytes = fixture::ReadFile(path);
        NifDocument original;
        ASSERT_EQ(original.LoadFromBytes(bytes), 0);
        const NiHeader& header = original.GetHeader();
        const uint32_t n = header.GetNumBlocks();
        std::vector<uint32_t> sizes(n);
        for (uint32_t i = 0; i < n; ++i)
            sizes[i] = header.GetBlockSize(i);
        const std::string table(reinterpret_cast<const char*>(sizes.data()), sizes.size() * 4);
        const size_t tableAt = bytes.find(table);
        ASSERT_NE(tableAt, std::string::npos);
        const std::string expected = original.SaveToBytes();

        const uint32_t largest = uint32_t(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
        const struct {
            const char* what;
            uint32_t block;
            uint32_t size;
            bool loads;
        } damages[] = {
            {"largest block's size 0", largest, 0, true},
            {"first block's size past the file", 0, 0xFFFFFFFF, false},
            {"middle block's size 4 more", n / 2, sizes[n / 2] + 4, false},
            {"last block's size 1 less", n - 1, sizes[n - 1] - 1, false},
        };
        for (const auto& d : damages) {
            SCOPED_TRACE(d.what);
            std::string damaged = bytes;
            std::memcpy(damaged.data() + tableAt + 4 * size_t(d.block), &d.size, 4);
            NifDocument doc;
            const int result = doc.LoadFromBytes(damaged);
            if (d.loads) {
                ASSERT_EQ(result, 0);
            }
            if (result == 0) {
                EXPECT_FALSE(doc.HasUnknownBlocks());
                EXPECT_TRUE(doc.SaveToBytes() == expected) << "saved differently from the undamaged file";
            } else {
                EXPECT_EQ(result, 1);
            }
        }
    }
}

} // namespace
