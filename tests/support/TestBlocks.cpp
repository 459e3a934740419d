/*
 * Lists TestLink's fields in one fixed order for every IO pass; TestLeaf reuses them and adds
 * none.
 */
#include "TestBlocks.hpp"

template <class IO> void TestLink::Fields(IO& io) {
    io.Value(tag);
    io.String(name);
    io.String(label);
    io.Refs(children);
    io.Ref(child);
    io.Ptr(pointer);
}
NI_FIELDS_IMPL(TestLink)

template <class IO> void TestLeaf::Fields(IO& io) {
    TestLink::Fields(io);
}
NI_FIELDS_IMPL(TestLeaf)
