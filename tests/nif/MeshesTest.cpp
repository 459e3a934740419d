#include "Meshes.hpp"
#include "NiFactory.hpp"
#include "NifDocument.hpp"
#include "SameMesh.hpp"
#include "TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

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

// Bytes at `at` that read as a footer: at least one root, each -1 or a block index.
bool ReadsAsFooter(const std::string& bytes, size_t at, uint32_t numBlocks) {
    if (at + 4 > bytes.size())
        return false;
    uint32_t roots = 0;
    std::memcpy(&roots, bytes.data() + at, 4);
    if (roots == 0 || (bytes.size() - at - 4) / 4 < roots)
        return false;
    for (uint32_t r = 0; r < roots; ++r) {
        int32_t root = 0;
        std::memcpy(&root, bytes.data() + at + 4 + 4 * size_t(r), 4);
        if (root < -1 || root >= int32_t(numBlocks))
            return false;
    }
    return true;
}

// A damaged block-size table never costs data: each variant of every real mesh
// is either refused or saved as the undamaged file is, and bytes inserted into
// a block are refused or saved with the rest. The worst variants are those
// where the recorded sizes end on block bytes that read as a footer.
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
        // These files end with a one-root footer and nothing after it.
        const size_t blocksEnd = bytes.size() - 8;
        ASSERT_TRUE(ReadsAsFooter(bytes, blocksEnd, n));
        const std::string expected = original.SaveToBytes();

        const uint32_t largest = uint32_t(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
        const uint32_t smallest = uint32_t(std::min_element(sizes.begin(), sizes.end()) - sizes.begin());
        // Every block is typed, so where the damage leaves the layouts to
        // read the file, it loads.
        struct Damage {
            std::string what;
            std::map<uint32_t, uint32_t> sizes;
            bool loads;
        };
        std::vector<Damage> damages = {
            {"largest block's size 0", {{largest, 0}}, true},
            {"first block's size past the file", {{0, 0xFFFFFFFF}}, false},
            {"middle block's size 4 more", {{n / 2, sizes[n / 2] + 4}}, false},
            {"last block's size 1 less", {{n - 1, sizes[n - 1] - 1}}, false},
            {"largest and smallest sizes swapped", {{largest, sizes[smallest]}, {smallest, sizes[largest]}}, true},
        };
        // Bytes copied inside the largest block, the table as it was.
        const size_t middle = blocksEnd - std::accumulate(sizes.begin() + largest, sizes.end(), size_t(0)) +
                              sizes[largest] / 2;
        std::vector<std::string> inserts;
        for (uint32_t k = 1; k <= std::min<uint32_t>(1500, sizes[largest]); ++k) {
            if (!ReadsAsFooter(bytes, blocksEnd - k, n))
                continue;
            damages.push_back({"largest block's size " + std::to_string(k) + " less", {{largest, sizes[largest] - k}},
                               true});
            if (k <= sizes[largest] / 2)
                inserts.push_back(bytes.substr(0, middle + k) + bytes.substr(middle, k) + bytes.substr(middle + k));
        }
        for (const Damage& d : damages) {
            SCOPED_TRACE(d.what);
            std::string damaged = bytes;
            for (const auto& [block, size] : d.sizes)
                std::memcpy(damaged.data() + tableAt + 4 * size_t(block), &size, 4);
            NifDocument doc;
            const int result = doc.LoadFromBytes(damaged);
            if (d.loads) {
                EXPECT_EQ(result, 0);
            }
            if (result == 0) {
                EXPECT_FALSE(doc.HasUnknownBlocks());
                EXPECT_TRUE(doc.SaveToBytes() == expected) << "saved differently from the undamaged file";
            } else {
                EXPECT_EQ(result, 1);
            }
        }
        for (const std::string& inserted : inserts) {
            SCOPED_TRACE(std::to_string(inserted.size() - bytes.size()) + " bytes inserted");
            NifDocument doc;
            const int result = doc.LoadFromBytes(inserted);
            if (result == 0) {
                EXPECT_GE(doc.SaveToBytes().size(), inserted.size());
            } else {
                EXPECT_EQ(result, 1);
            }
        }
    }
}

} // namespace
