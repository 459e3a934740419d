#pragma once

// Blocks with every kind of reference and string handle, for tests and
// benchmarks of the block-list editing.

#include "NiObject.hpp"

class TestLink : public NiObject {
    NI_BLOCK(TestLink, "TestLink")
public:
    int32_t tag = 0;
    NiStringHandle name;
    NiStringHandle label;
    BlockRefArray<NiObject> children;
    BlockIndexRef<NiObject> child;
    BlockIndexRef<NiObject> pointer;
};

class TestLeaf : public TestLink {
    NI_BLOCK(TestLeaf, "TestLeaf")
};
