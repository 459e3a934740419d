// Const queries on one document from several threads at once.

#include "SceneBuilder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <thread>

namespace {

// What the const queries say about a document.
struct Answers {
    std::vector<int> inOrder; // a walk in block order, which the search hint follows
    // The same blocks' indices, asked from the last block to the first, so each lookup follows a
    // different block than in inOrder.
    std::vector<int> backwards;
    // For each block in block order, the node FindParentNode gives. Pointers compare by address,
    // so equal answers name the same blocks.
    std::vector<const NiNode*> parents;
    const NiNode* root = nullptr;
    std::vector<NiShape*> shapes;
    std::vector<std::string> shapeNames;
    std::vector<NiAVObject*> rootChildren;
    std::vector<const NiNode*> nodes;
    // The translation of each named node's transform to the root.
    std::vector<std::array<float, 3>> toRoot;
    bool operator==(const Answers&) const = default;
};

// Runs every const query over the given blocks and names and gathers the results. It is called
// once on the main thread for the expected answers, then repeatedly from each thread.
Answers Ask(const NifDocument& doc, const std::vector<const NiObject*>& blocks, const std::vector<std::string>& names) {
    Answers a;
    for (const NiObject* block : blocks) {
        a.inOrder.push_back(doc.IndexOfBlock(block));
        a.parents.push_back(doc.FindParentNode(block));
    }
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        a.backwards.push_back(doc.IndexOfBlock(*it));
    a.root = doc.FindRootNode();
    a.shapes = doc.CollectShapes();
    a.shapeNames = doc.CollectShapeNames();
    a.rootChildren = doc.GetChildren<NiAVObject>(nullptr);
    for (const std::string& name : names) {
        a.nodes.push_back(doc.FindBlockByName<NiNode>(name));
        MatTransform t;
        doc.GetNodeTransformToRoot(name, t);
        a.toRoot.push_back({t.translation.x, t.translation.y, t.translation.z});
    }
    return a;
}

TEST(ConcurrentQueries, ThreadsSharingADocumentGetWhatOneThreadGets) {
    // A chain of nodes, each moved from its parent, with a shape under every other one.
    fixture::Scene s;
    std::vector<std::string> names;
    // Each new node hangs under the one made before, starting at block 0, so Node15 ends sixteen
    // levels down.
    int parent = 0;
    for (int i = 0; i < 16; ++i) {
        names.push_back("Node" + std::to_string(i));
        parent = s.AddNode(names.back(), parent);
        // Node i sits at (1, i, 0) from its parent. The translations add up to (16, 0 + 1 + … + 15
        // = 120, 0) at Node15, the value checked below.
        s.at<NiNode>(parent)->transform.translation = Vector3(1, float(i), 0);
        if (i % 2 == 0)
            s.AddShape("Shape" + std::to_string(i), parent);
    }
    std::vector<const NiObject*> blocks;
    for (const auto& block : s.doc.GetBlocks())
        blocks.push_back(block.get());
    // Only this const reference reaches the threads, so they can call only const members.
    const NifDocument& doc = s.doc;

    // The single-threaded answers are checked against the built scene before they serve as the
    // reference.
    const Answers expected = Ask(doc, blocks, names);
    for (size_t i = 0; i < blocks.size(); ++i)
        ASSERT_EQ(expected.inOrder[i], int(i));
    ASSERT_EQ(expected.shapes.size(), 8u);
    ASSERT_EQ(expected.shapeNames.back(), "Shape14");
    ASSERT_EQ(expected.rootChildren.size(), 1u);
    ASSERT_EQ(expected.rootChildren[0], expected.nodes[0]);
    ASSERT_EQ(expected.parents[size_t(doc.IndexOfBlock(expected.nodes[1]))], expected.nodes[0]);
    ASSERT_EQ(expected.toRoot.back(), (std::array<float, 3>{16, 120, 0}));

    constexpr int kThreads = 8;
    // Each thread waits on the latch until all eight have arrived, so their queries overlap.
    std::latch start(kThreads);
    // One counter per thread, each written only by its own thread.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 20; ++round)
                wrong[size_t(t)] += Ask(doc, blocks, names) != expected;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0)) << "wrong answers, by thread";
}

} // namespace
