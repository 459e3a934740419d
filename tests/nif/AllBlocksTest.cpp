#include "BlockTest.hpp"
#include "NiFactory.hpp"

#include <gtest/gtest.h>

namespace {

// Every registered class, as its factory makes it, under every layout that
// the block layouts condition on: what is written reads back exactly and
// writes the same bytes again, and a clone writes the same bytes.
TEST(AllBlocks, DefaultBlocksRoundTripUnderEveryLayout) {
    const std::vector<NiFileVersion> layouts = {
        fixture::Skyrim(83),
        fixture::Skyrim(100),
        fixture::Skyrim(130),
        fixture::Skyrim(83, 11),
        fixture::Skyrim(26),
        fixture::Version(PackVersion(20, 0, 0, 5), 11, 0),
        fixture::Version(PackVersion(10, 0, 1, 0), 0, 0),
    };
    const BlockFactoryRegistry& registry = BlockFactoryRegistry::Instance();
    for (const NiRegistration& row : RegistrationTable()) {
        const auto factory = registry.Find(std::string(row.name));
        if (!factory)
            continue;
        for (const NiFileVersion& v : layouts) {
            SCOPED_TRACE(std::string(row.name) + " under " + v.GetInfoText());
            const auto block = factory->CreateEmpty();
            const std::string bytes = fixture::Write(*block, v);
            NiFileVersion rv = v;
            NiBlockStream s(bytes.data(), bytes.size(), &rv);
            const auto back = factory->CreateFromStream(s);
            EXPECT_FALSE(s.Failed());
            EXPECT_EQ(s.Tell(), bytes.size());
            EXPECT_EQ(fixture::Write(*back, v), bytes);
            EXPECT_EQ(fixture::Write(*back->Clone(), v), bytes);
        }
    }
}

} // namespace
