/*
 * Exercises NiHeader's editing operations on documents built in memory: adding, replacing,
 * swapping, reordering and deleting blocks, pruning unreferenced ones, and building the string
 * table. Graph wraps a NifDocument whose header is given the document's block list. It tags every
 * block with its first id, so a snapshot shows where each block went and whether every reference
 * was renumbered with it. The literal one-step algorithms below serve as a reference: seeded
 * random graphs are edited both ways and must end in identical blocks and type tables.
 */
#include "NiHeader.hpp"
#include "NifDocument.hpp"
#include "TestBlocks.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

// A document built in memory: blocks tagged 0..n-1 in their initial order.
class Graph {
public:
    // The version is set before the block list is registered; without SetBlockList the header's
    // GetBlock has no blocks to return.
    Graph() {
        v.SetFileVersion(NiVersion::V20_2_0_7);
        v.SetUserVersion(12);
        v.SetStreamVersion(100);
        doc.GetHeader().SetVersion(v);
        doc.GetHeader().SetBlockList(&doc.GetBlocks());
    }
    NiHeader& header() { return doc.GetHeader(); }

    // A leaf is a TestLeaf, which this also returns as a TestLink reference. The tag is the block
    // count before the add, which equals the id AddBlock gives the block.
    TestLink& Add(bool leaf = false) {
        auto block = leaf ? std::make_unique<TestLeaf>() : std::make_unique<TestLink>();
        block->tag = int32_t(doc.GetBlocks().size());
        // The reference is taken before the move, since block is empty once the header owns the
        // object.
        TestLink& ref = *block;
        header().AddBlock(std::move(block));
        return ref;
    }
    TestLink& at(int id) { return *header().GetBlock<TestLink>(id); }

    // Every block in order: its type name, tag and references.
    std::vector<std::string> Snapshot() {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < header().GetNumBlocks(); ++i) {
            // Blocks that aren't TestLink, such as NiUnknown, give their type name only, e.g.
            // "NiUnknown:". A TestLink with tag 0, no child, no pointer and children 0 and 1 gives
            // "TestLink:0 c-1 p-1 0 1".
            std::string s = header().GetTypeNameOfBlock(int(i)) + ":";
            if (auto* b = header().GetBlock<TestLink>(int(i))) {
                s += std::to_string(b->tag) + " c" + std::to_string(b->child.index) + " p" +
                     std::to_string(b->pointer.index);
                for (int r : b->children.GetIndices())
                    s += " " + std::to_string(r);
            }
            out.push_back(s);
        }
        return out;
    }

    NiFileVersion v;
    NifDocument doc;
};

TEST(NiHeaderEdit, AddAndReplaceKeepTheTypeTable) {
    Graph g;
    EXPECT_EQ(g.header().AddBlock(std::make_unique<TestLink>()), 0);
    EXPECT_EQ(g.header().AddBlock(std::make_unique<TestLeaf>()), 1);
    EXPECT_EQ(g.header().AddBlock(std::make_unique<TestLink>()), 2);
    // Three blocks of two types leave two entries in the type table, with the first added type at
    // index 0.
    ASSERT_EQ(g.header().GetBlockTypes().size(), 2u);
    EXPECT_EQ(g.header().GetBlockTypeIndex(2), 0);

    // Replacing the only block of a type drops the type and adds it again at the end.
    EXPECT_EQ(g.header().ReplaceBlock(1, std::make_unique<TestLeaf>()), 1);
    EXPECT_EQ(g.header().GetBlockTypes()[1].Text(), "TestLeaf");
    EXPECT_EQ(g.header().ReplaceBlock(0, std::make_unique<TestLeaf>()), 0);
    EXPECT_EQ(g.header().GetTypeNameOfBlock(0), "TestLeaf");
    EXPECT_EQ(g.header().GetTypeNameOfBlock(2), "TestLink");
    // A replacing block has a recorded size of 0.
    EXPECT_EQ(g.header().GetBlockSize(0), 0u);

    // Refused ids leave the header alone (the handed block is destroyed).
    const auto before = g.Snapshot();
    EXPECT_EQ(g.header().ReplaceBlock(-1, std::make_unique<TestLink>()), -1);
    EXPECT_EQ(g.header().ReplaceBlock(3, std::make_unique<TestLink>()), -1);
    g.header().DeleteBlock(-1);
    g.header().DeleteBlock(3);
    g.header().SwapBlocks(0, 0);
    g.header().SwapBlocks(0, 3);
    g.header().SwapBlocks(0xFFFFFFFF, 1);
    EXPECT_EQ(g.Snapshot(), before);
}

TEST(NiHeaderEdit, DeleteRenumbersEveryReference) {
    Graph g;
    for (int i = 0; i < 5; ++i)
        g.Add(i == 2);
    g.at(0).children.SetIndices({0, 1, 2, 3, 4, -1});
    g.at(1).child.index = 2;
    g.at(3).pointer.index = 4;
    g.at(4).child.index = 3;
    // A raw block hands out nothing to renumber.
    g.header().AddBlock(std::make_unique<NiUnknown>(4));

    // Deleting 2 turns references to it into -1, which stays as an entry in an array, and moves
    // every reference above 2 down by one. Block 0's children 0 1 2 3 4 -1 become 0 1 -1 2 3 -1,
    // and tag 4's child 3 becomes 2.
    g.header().DeleteBlock(2);
    EXPECT_EQ(g.Snapshot(), (std::vector<std::string>{"TestLink:0 c-1 p-1 0 1 -1 2 3 -1", "TestLink:1 c-1 p-1",
                                                      "TestLink:3 c-1 p3", "TestLink:4 c2 p-1", "NiUnknown:"}));
    EXPECT_EQ(g.header().GetBlockTypes().size(), 2u) << "the last TestLeaf took its type along";
    EXPECT_EQ(g.header().GetNumBlocks(), 5u);
    // The block now at 3 (tag 4) is still named by block 0's children and by tag 3's pointer.
    EXPECT_TRUE(g.header().IsBlockReferenced(3));
    EXPECT_FALSE(g.header().IsBlockReferenced(-1));
}

TEST(NiHeaderEdit, SwapAndReorder) {
    Graph g;
    for (int i = 0; i < 3; ++i)
        g.Add();
    g.at(0).child.index = 1;
    g.at(1).pointer.index = 2;
    g.at(2).children.SetIndices({0, 1, 2});
    // Each pair is an id and the position it should take: tag 0 goes last, tag 1 first and tag 2
    // second.
    std::vector<std::pair<int, int>> order = {{0, 2}, {1, 0}, {2, 1}, {-1, 7}};
    g.header().ReorderBlocks(order);
    // B, C, A with every reference following its block.
    EXPECT_EQ(g.Snapshot(), (std::vector<std::string>{"TestLink:1 c-1 p1", "TestLink:2 c-1 p-1 2 0 1",
                                                      "TestLink:0 c0 p-1"}));
    // The list comes back without its -1 entry, with each id's target renumbered to the position
    // it now holds, just as SlowReorder leaves it.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));

    std::vector<std::pair<int, int>> none;
    g.header().ReorderBlocks(none);
    // After an empty reorder, swapping 0 and 2 exchanges the two blocks and every reference to
    // them.
    g.header().SwapBlocks(0, 2);
    EXPECT_EQ(g.Snapshot(), (std::vector<std::string>{"TestLink:0 c2 p-1", "TestLink:2 c-1 p-1 0 2 1",
                                                      "TestLink:1 c-1 p1"}));
}

TEST(NiHeaderEdit, DeleteByTypeAndUnreferenced) {
    Graph g;
    g.Add();                        // 0 root
    g.Add(true).child.index = 2;    // 1 leaf, unreferenced, holds 2
    g.Add(true);                    // 2 leaf, only 1 refers to it
    g.Add(true);                    // 3 leaf, a child of the root
    g.Add().pointer.index = 3;      // 4 unreferenced; a pointer does not keep 3 alive
    g.at(0).children.SetIndices({3});

    Graph copy;
    // Only the copy takes the type deletion, so g keeps its original graph for the pruning below.
    copy.doc.CopyFrom(g.doc);
    copy.header().DeleteBlocksOfType("TestLeaf", true);
    // From the highest id down: 3 is the root's child, 2 is still 1's child when
    // visited, and 1 is referenced by nothing.
    EXPECT_EQ(copy.Snapshot(), (std::vector<std::string>{"TestLink:0 c-1 p-1 2", "TestLeaf:2 c-1 p-1",
                                                         "TestLeaf:3 c-1 p-1", "TestLink:4 c-1 p2"}));
    copy.header().DeleteBlocksOfType("NoSuchType", false);
    EXPECT_EQ(copy.header().GetNumBlocks(), 4u);

    bool deleted = false;
    // Pruning from root 0 removes 1 and 4, then 2 once 1 no longer holds it, leaving the root and
    // tag 3 at index 1.
    g.header().DeleteUnreferencedBlocks(0, &deleted);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(g.Snapshot(), (std::vector<std::string>{"TestLink:0 c-1 p-1 1", "TestLeaf:3 c-1 p-1"}));
    // The flag is reset so that the second call, which finds nothing to delete, is judged on its
    // own.
    deleted = false;
    g.header().DeleteUnreferencedBlocks(0, &deleted);
    EXPECT_FALSE(deleted);
}

// The editing operations written out literally, one swap or deletion at a
// time: the header's faster forms must end in exactly the same state.
void SlowReorder(NiHeader& h, std::vector<std::pair<int, int>>& order) {
    // Sorting by id and dropping -1 ids leaves the entries in ascending id order. A bubble sort on
    // the targets then swaps the blocks at the two ids with each exchange, so the blocks at the
    // listed ids end up in target order.
    std::sort(order.begin(), order.end());
    std::erase_if(order, [](const auto& p) { return p.first == -1; });
    const size_t n = order.size();
    // The n > 0 test keeps n - 1 from wrapping around on an empty list.
    for (size_t i = 0; n > 0 && i < n - 1; ++i) {
        bool exchanged = false;
        for (size_t j = 0; j < n - i - 1; ++j) {
            if (order[j].second > order[j + 1].second) {
                std::swap(order[j].second, order[j + 1].second);
                h.SwapBlocks(uint32_t(order[j].first), uint32_t(order[j + 1].first));
                exchanged = true;
            }
        }
        if (!exchanged)
            break;
    }
}

void SlowPrune(NiHeader& h, int root) {
    // Each deletion renumbers the blocks and can leave others unreferenced. The scan therefore
    // restarts from 0 after each one and stops only after a full pass deletes nothing.
    for (bool again = true; again;) {
        again = false;
        for (uint32_t id = 0; id < h.GetNumBlocks(); ++id) {
            if (int(id) != root && !h.IsBlockReferenced(int(id))) {
                h.DeleteBlock(int(id));
                // Deleting a block below the root moves the root down one id.
                if (int(id) < root)
                    --root;
                again = true;
                break;
            }
        }
    }
}

void SlowDeleteOfType(NiHeader& h, const std::string& type) {
    // Walking from the highest id down means a deletion never shifts an id still to be visited.
    // Each block is tested once, against the references as they stand at that moment.
    for (int id = int(h.GetNumBlocks()) - 1; id >= 0; --id)
        if (h.GetTypeNameOfBlock(id) == type && !h.IsBlockReferenced(id))
            h.DeleteBlock(id);
}

void RandomGraph(Graph& g, std::mt19937& rng, int n) {
    // Targets run from -2 to n + 1, so references to -2, n and n + 1 fall outside the blocks,
    // while -1 stands for none.
    std::uniform_int_distribution<int> target(-2, n + 1);
    for (int i = 0; i < n; ++i) {
        // About one block in three is a leaf, and about one child in four is -1 outright.
        TestLink& b = g.Add(rng() % 3 == 0);
        b.child.index = rng() % 4 ? target(rng) : -1;
        b.pointer.index = target(rng);
        std::vector<int> kids;
        for (int k = int(rng() % 4); k > 0; --k)
            kids.push_back(target(rng));
        b.children.SetIndices(kids);
    }
}

TEST(NiHeaderEdit, FastReorderPruneAndDeleteByTypeMatchTheLiteralAlgorithms) {
    // A fixed seed makes every round reproducible from its number.
    std::mt19937 rng(1234);
    for (int round = 0; round < 90; ++round) {
        // Each round has between 2 and 41 blocks; the round number modulo 3 picks deletion by
        // type, reorder or pruning.
        const int n = 2 + int(rng() % 40);
        Graph fast;
        RandomGraph(fast, rng, n);
        Graph slow;
        slow.doc.CopyFrom(fast.doc);
        ASSERT_EQ(fast.Snapshot(), slow.Snapshot());

        if (round % 3 == 2) {
            fast.header().DeleteBlocksOfType("TestLeaf", true);
            SlowDeleteOfType(slow.header(), "TestLeaf");
        } else if (round % 3 == 0) {
            std::vector<std::pair<int, int>> order;
            std::vector<int> ids(n);
            std::iota(ids.begin(), ids.end(), 0);
            std::shuffle(ids.begin(), ids.end(), rng);
            for (int k = 0; k < n; ++k)
                if (rng() % 4)
                    order.emplace_back(ids[k], int(rng() % (n + 2)) - 1);
            if (rng() % 3 == 0)
                order.emplace_back(-1, 3);
            auto slowOrder = order;
            fast.header().ReorderBlocks(order);
            SlowReorder(slow.header(), slowOrder);
            // Both forms must also leave the same list behind.
            EXPECT_EQ(order, slowOrder);
        } else {
            const int root = int(rng() % n);
            fast.header().DeleteUnreferencedBlocks(root);
            SlowPrune(slow.header(), root);
        }
        EXPECT_EQ(fast.Snapshot(), slow.Snapshot()) << "round " << round;
        // The type tables are compared by name and order, since deletions drop types and
        // replacements move them to the end.
        std::vector<std::string> fastTypes, slowTypes;
        for (const auto& t : fast.header().GetBlockTypes())
            fastTypes.push_back(t.Text());
        for (const auto& t : slow.header().GetBlockTypes())
            slowTypes.push_back(t.Text());
        EXPECT_EQ(fastTypes, slowTypes);
    }
}

TEST(NiHeaderEdit, StringTableFillAndRebuild) {
    Graph g;
    // Block 0 is named "x" with label "y"; block 1 repeats "x", so both share one entry.
    g.Add().name.SetString("x");
    g.at(0).label.SetString("y");
    g.Add().name.SetString("x");
    g.at(1).label.SetIndex(5); // had a string, now empty: gets an empty entry
    g.Add();                   // -1 and empty: stays -1
    // Rebuilding without keeping the table gives "x" 0, "y" 1 and the empty entry 2, in the order
    // the handles are met; the longest entry has 1 character.
    g.header().RebuildStringTable(false);
    EXPECT_EQ(g.header().GetNumStringEntries(), 3);
    EXPECT_EQ(g.at(0).name.GetIndex(), 0);
    EXPECT_EQ(g.at(0).label.GetIndex(), 1);
    EXPECT_EQ(g.at(1).name.GetIndex(), 0);
    EXPECT_EQ(g.at(1).label.GetIndex(), 2);
    EXPECT_EQ(g.at(2).name.GetIndex(), -1) << "no string, even with an empty entry in the table";
    EXPECT_EQ(g.header().GetMaxStringLength(), 1u);

    // Keeping the table appends only what is new.
    g.at(2).label.SetString("z");
    g.header().SetString(0, "kept");
    // Entry 0 now holds "kept", so the kept table still has "y" at 1 and "" at 2, while "x" is
    // appended at 3 and "z" at 4.
    g.header().RebuildStringTable(true);
    EXPECT_EQ(g.header().GetString(0), "kept");
    EXPECT_EQ(g.header().GetNumStringEntries(), 5);
    EXPECT_EQ(g.at(2).label.GetIndex(), 4);
    EXPECT_EQ(g.at(0).name.GetIndex(), 3);

    // After a load, an index past the table is reduced once.
    g.at(0).name.SetIndex(5 + 1);
    g.at(1).name.SetIndex(5 * 2 + 1);
    g.at(2).name.SetIndex(-1);
    // With 5 entries, 6 becomes 1, and 11 becomes 6, which is still past the table and reads as
    // empty.
    g.header().FillStringHandles();
    EXPECT_EQ(g.at(0).name.GetIndex(), 1);
    EXPECT_EQ(g.at(0).name.GetString(), g.header().GetString(1));
    EXPECT_EQ(g.at(1).name.GetIndex(), 6);
    EXPECT_EQ(g.at(1).name.GetString(), "");
    EXPECT_EQ(g.at(2).name.GetString(), "");

    // Before 20.1.0.1 handles hold their text in place: no table is built.
    NiFileVersion old;
    old.SetFileVersion(PackVersion(20, 0, 0, 5));
    g.header().SetVersion(old);
    g.header().RebuildStringTable(false);
    EXPECT_EQ(g.header().GetNumStringEntries(), 0);
    EXPECT_EQ(g.at(1).label.GetIndex(), 2) << "indices are left alone";
}

TEST(NiHeaderEdit, FindOrAddString) {
    Graph g;
    // An empty string gets an entry only when the second argument is true; once added, it is found
    // at 1 even with false.
    EXPECT_EQ(g.header().FindOrAddString("", false), -1);
    EXPECT_EQ(g.header().FindOrAddString("a"), 0);
    EXPECT_EQ(g.header().FindOrAddString("", true), 1);
    EXPECT_EQ(g.header().FindOrAddString("", false), 1);
    EXPECT_EQ(g.header().FindString("a"), 0);
    EXPECT_EQ(g.header().FindString("b"), -1);
    // An index past the table reads as empty.
    EXPECT_EQ(g.header().GetString(7), "");
    g.header().ClearStrings();
    EXPECT_EQ(g.header().GetNumStringEntries(), 0);
}

} // namespace
