/*
 * Each Fields template streams one block's fields through an IO object whose same call sequence
 * serves both reading and writing, so the order of calls is the order on disk. A derived block
 * calls its parent's Fields first, which puts the inherited fields ahead of its own. File version
 * checks decide whether a field is present at all. A field that is skipped keeps its in-memory
 * value. Where a list follows a count field, the count goes through the stream first and is the
 * length given for the list.
 */
#include "Nodes.hpp"

template <class IO> void NiObjectNET::Fields(IO& io) {
    // hasShaderType is a member, not a stream field, so it must already be set on the object
    // before reading for shaderType to be read at all; user versions below 12 never carry it.
    if (hasShaderType && io.Version().GetUserVersion() >= 12)
        io.Value(shaderType);
    io.String(name);
    io.Refs(extraDataList);
    io.Ref(controller);
}
NI_FIELDS_IMPL(NiObjectNET)

template <class IO> void NiAVObject::Fields(IO& io) {
    // Parent fields first, so name, extra data and controller come before flags and transform.
    NiObjectNET::Fields(io);
    // Early streams keep only the low half of the flags.
    if (io.Version().GetStreamVersion() > 26)
        io.Value(flags);
    else
        io.template As<uint16_t>(flags);
    io.Value(transform.translation);
    io.Value(transform.rotation);
    io.Value(transform.scale);
    // Streams above 34 have no property list on disk; when reading them the in-memory list is left
    // as it was.
    if (io.Version().GetStreamVersion() <= 34)
        io.Refs(properties);
    if (io.Version().AtLeast(NiVersion::V10_0_1_0))
        io.Ref(collision);
}
NI_FIELDS_IMPL(NiAVObject)

template <class IO> void NiNode::Fields(IO& io) {
    NiAVObject::Fields(io);
    io.Refs(children);
    // Both conditions must hold: user version 12 or less and stream below 130; any other file has
    // no effects list.
    if (io.Version().GetUserVersion() <= 12 && io.Version().GetStreamVersion() < 130)
        io.Refs(effects);
}
NI_FIELDS_IMPL(NiNode)

template <class IO> void BSTreeNode::Fields(IO& io) {
    NiNode::Fields(io);
    io.Refs(bones1);
    io.Refs(bones2);
}
NI_FIELDS_IMPL(BSTreeNode)

template <class IO> void BSOrderedNode::Fields(IO& io) {
    NiNode::Fields(io);
    io.Value(alphaSortBound);
    io.Value(isStaticBound);
}
NI_FIELDS_IMPL(BSOrderedNode)

template <class IO> void BSValueNode::Fields(IO& io) {
    NiNode::Fields(io);
    io.Value(value);
    io.Value(valueFlags);
}
NI_FIELDS_IMPL(BSValueNode)

template <class IO> void BSMultiBoundNode::Fields(IO& io) {
    NiNode::Fields(io);
    io.Ref(multiBound);
    // cullingMode exists on disk only from user version 12; earlier files stop after the
    // multi-bound link.
    if (io.Version().GetUserVersion() >= 12)
        io.Value(cullingMode);
}
NI_FIELDS_IMPL(BSMultiBoundNode)

template <class IO> void BSRangeNode::Fields(IO& io) {
    NiNode::Fields(io);
    io.Value(min);
    io.Value(max);
    io.Value(current);
}
NI_FIELDS_IMPL(BSRangeNode)

template <class IO> void NiBillboardNode::Fields(IO& io) {
    NiNode::Fields(io);
    io.Value(billboardMode);
}
NI_FIELDS_IMPL(NiBillboardNode)

template <class IO> void NiSwitchNode::Fields(IO& io) {
    NiNode::Fields(io);
    io.Value(switchFlags);
    io.Value(index);
}
NI_FIELDS_IMPL(NiSwitchNode)

template <class IO> void NiLODNode::Fields(IO& io) {
    // The switch flags and index come before the LOD data link, because NiLODNode streams as a
    // switch node first.
    NiSwitchNode::Fields(io);
    io.Ref(lodLevelData);
}
NI_FIELDS_IMPL(NiLODNode)

template <class IO> void NiSortAdjustNode::Fields(IO& io) {
    NiNode::Fields(io);
    io.Value(sortingMode);
}
NI_FIELDS_IMPL(NiSortAdjustNode)

template <class IO> void BSMultiBound::Fields(IO& io) {
    io.Ref(data);
}
NI_FIELDS_IMPL(BSMultiBound)

template <class IO> void BSMultiBoundAABB::Fields(IO& io) {
    io.Value(position);
    io.Value(extent);
}
NI_FIELDS_IMPL(BSMultiBoundAABB)

template <class IO> void BSMultiBoundOBB::Fields(IO& io) {
    io.Value(center);
    io.Value(size);
    io.Value(rotation);
}
NI_FIELDS_IMPL(BSMultiBoundOBB)

template <class IO> void BSMultiBoundSphere::Fields(IO& io) {
    io.Value(center);
    io.Value(radius);
}
NI_FIELDS_IMPL(BSMultiBoundSphere)

template <class IO> void NiRangeLODData::Fields(IO& io) {
    io.Value(lodCenter);
    // The level count goes first and is the length passed for the list, so the list's length
    // follows numLODLevels rather than lodLevels.size().
    io.Value(numLODLevels);
    io.Array(lodLevels, numLODLevels);
}
NI_FIELDS_IMPL(NiRangeLODData)

template <class IO> void NiScreenLODData::Fields(IO& io) {
    io.Value(boundCenter);
    io.Value(boundRadius);
    io.Value(worldCenter);
    io.Value(worldRadius);
    // As with the range data, numProportions travels ahead of the proportion list and sets how
    // many floats it holds.
    io.Value(numProportions);
    io.Array(proportionLevels, numProportions);
}
NI_FIELDS_IMPL(NiScreenLODData)
