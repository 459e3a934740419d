/*
 * Checks NormalizeTexturePath against a regular-expression statement of the same rewrites, on
 * listed cases and on generated paths, and checks that normalising an already normalised path
 * changes nothing.
 */
#include "TexturePath.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

// The rewrites as regular expressions, to hold the hand-written form to them.
std::string ByRegex(const std::string& path, bool prefix) {
    // An empty path stays empty, even when the Data prefix is asked for.
    if (path.empty())
        return path;
    using std::regex;
    // Any run of slashes and backslashes, mixed or not, becomes a single backslash.
    std::string p = std::regex_replace(path, regex("[/\\\\]+"), "\\");
    if (!std::regex_search(p, regex("^\\\\*textures\\\\", regex::icase)))
        p = std::regex_replace(p, regex("^(.*?)\\\\textures\\\\", regex::icase), "");
    p = std::regex_replace(p, regex("^\\\\+"), "");
    p = std::regex_replace(p, regex("^(?!^textures\\\\)", regex::icase), "textures\\");
    if (prefix)
        p = std::regex_replace(p, regex("^(?!^Data\\\\)", regex::icase), "Data\\");
    return p;
}

TEST(TexturePath, Normalises) {
    struct Case {
        std::string in;
        bool prefix;
        std::string out;
    };
    // "texturesfoo" shows that only textures followed by a separator counts as the folder.
    const std::vector<Case> cases = {
        {"Games/Data//Textures/Armor/a.dds", false, "textures\\Armor\\a.dds"},
        {"Games/Data//Textures/Armor/a.dds", true, "Data\\textures\\Armor\\a.dds"},
        {"TEXTURES\\a.dds", false, "TEXTURES\\a.dds"},
        {"\\\\a.dds", false, "textures\\a.dds"},
        {"", false, ""},
        {"", true, ""},
        {"Data\\textures\\a.dds", false, "textures\\a.dds"},
        {"data\\Textures\\a.dds", true, "Data\\textures\\a.dds"},
        {"DATA\\TEXTURES\\a.dds", true, "Data\\textures\\a.dds"},
        {"armor/iron/cuirass_n.dds", false, "textures\\armor\\iron\\cuirass_n.dds"},
        {"a/\\b.dds", false, "textures\\a\\b.dds"},  // a mixed run of separators is one
        {"x\\textures\\y\\textures\\z.dds", false, "textures\\y\\textures\\z.dds"},
        {"textures\\y\\textures\\z.dds", false, "textures\\y\\textures\\z.dds"},  // not cut again
        {"texturesfoo\\a.dds", false, "textures\\texturesfoo\\a.dds"},
        {"\\textures\\", false, "textures\\"},
        {"Data\\a.dds", true, "Data\\textures\\Data\\a.dds"},
        {"C:\\Mods\\Data\\Textures\\A.DDS", false, "textures\\A.DDS"},
        {"\xC9p\xE9\\Textures\\\xE9.dds", false, "textures\\\xE9.dds"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeTexturePath(c.in, c.prefix), c.out) << c.in;
        EXPECT_EQ(NormalizeTexturePath(c.in, c.prefix), ByRegex(c.in, c.prefix)) << c.in;
        EXPECT_EQ(NormalizeTexturePath(c.out, c.prefix), c.out) << "normalising again changes nothing: " << c.in;
    }
}

TEST(TexturePath, AgreesWithTheRegularExpressionsOnRandomPaths) {
    // The alphabet leans on separators and on the letters of "textures" and "data", so matching
    // prefixes turn up by chance.
    const std::string alphabet = "/\\aTtExXuURrSsDd.";
    // A fixed seed makes the generated paths, and so any failure, repeatable.
    uint32_t seed = 7;
    for (int n = 0; n < 3000; ++n) {
        std::string path;
        // The length, 0 to 23, comes from the current seed; each character comes from the seed's
        // higher bits.
        for (int len = int(seed % 24); len > 0; --len) {
            seed = seed * 1103515245u + 12345u;
            path += alphabet[(seed >> 16) % alphabet.size()];
        }
        // The extra step moves the seed on, so the next path's length differs.
        seed = seed * 1103515245u + 12345u;
        for (bool prefix : {false, true}) {
            const std::string once = NormalizeTexturePath(path, prefix);
            ASSERT_EQ(once, ByRegex(path, prefix)) << path;
            ASSERT_EQ(NormalizeTexturePath(once, prefix), once) << path;
        }
    }
}

} // namespace
