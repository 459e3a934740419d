#pragma once

// The common base of the skin instances: their bone list, so that shapes and
// the document reach a skin's bones without knowing which family it is.

#include "NiObject.hpp"

class NiNode;

class NiBoneContainer : public NiObject {
public:
    BlockRefArray<NiNode>* GetBones() { return &bones; }
    const BlockRefArray<NiNode>* GetBones() const { return &bones; }

    // Each skin class reads and writes the list where its own layout keeps it.
    BlockRefArray<NiNode> bones;
};
