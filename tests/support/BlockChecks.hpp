#pragma once

// Checks that many block-family tests share: the three collecting hooks in one
// call, a read that must fail, and a round trip held in a table row.

#include "BlockTest.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fixture {

struct Hooks {
    std::set<int*> children;
    std::set<int*> pointers;
    std::vector<NiStringHandle*> strings;
};

inline void ExpectHooks(NiObject& block, const NiFileVersion& v, const Hooks& expected) {
    EXPECT_EQ(ChildRefs(block, v), expected.children) << "child references";
    EXPECT_EQ(PointerRefs(block, v), expected.pointers) << "pointer references";
    EXPECT_EQ(StringRefs(block, v), expected.strings) << "string handles";
}

// Reading the bytes into the block must mark the stream failed.
inline void ExpectReadFails(NiObject& block, const std::string& bytes, NiFileVersion v) {
    NiBlockStream s(bytes.data(), bytes.size(), &v);
    block.Read(s);
    EXPECT_TRUE(s.Failed()) << block.GetBlockTypeName() << ": malformed bytes read without failing";
}

using TripFn = std::function<void(const std::string&, const NiFileVersion&)>;

// RoundTrip<T> for a row of a table of block classes.
template <class T> TripFn Trip() {
    return [](const std::string& bytes, const NiFileVersion& v) { RoundTrip<T>(bytes, v); };
}

} // namespace fixture
