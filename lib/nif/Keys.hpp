#pragma once

// Animation keys and key groups. Keys are carried, never evaluated: the
// interpolation type only decides which members of a key are on disk.

#include "NiFields.hpp"
#include "NiMath.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

// The interpolation type of a key list; values without a name here are
// carried as stored and store time and value only.
enum KeyType : uint32_t {
    QUADRATIC_KEY = 2,
    TBC_KEY = 3,
    // Only as the rotation type of keyframe data: three float groups instead of quaternion keys.
    XYZ_ROTATION_KEY = 4,
};

struct TbcParams {
    float tension = 0.0f;
    float bias = 0.0f;
    float continuity = 0.0f;
};
static_assert(NiRecord<TbcParams, 12>);

template <class T> struct Key {
    float time = 0.0f;
    T value{};
    T forward{};
    T backward{};
    TbcParams tbc;
};

// Which members of each key follow its time and value on disk.
enum class KeyLayout { TimeValue, Tangents, Tbc };

inline KeyLayout KeyGroupLayout(KeyType interpolation) {
    if (interpolation == QUADRATIC_KEY)
        return KeyLayout::Tangents;
    return interpolation == TBC_KEY ? KeyLayout::Tbc : KeyLayout::TimeValue;
}

namespace keys_detail {

template <class T> constexpr size_t DiskSize(KeyLayout layout) {
    if (layout == KeyLayout::Tangents)
        return sizeof(float) + 3 * sizeof(T);
    return sizeof(float) + sizeof(T) + (layout == KeyLayout::Tbc ? sizeof(TbcParams) : 0);
}

// One key's on-disk bytes, packed without the padding the in-memory record has.
template <bool Pack, class T> void Copy(Key<T>& k, char* p, KeyLayout layout) {
    const auto move = [&](auto& member) {
        if constexpr (Pack)
            std::memcpy(p, &member, sizeof member);
        else
            std::memcpy(&member, p, sizeof member);
        p += sizeof member;
    };
    move(k.time);
    move(k.value);
    if (layout == KeyLayout::Tangents) {
        move(k.forward);
        move(k.backward);
    } else if (layout == KeyLayout::Tbc) {
        move(k.tbc);
    }
}

} // namespace keys_detail

// `count` keys of a plain value type: all their bytes move in one piece and
// are then spread over the key records (or gathered from them).
template <NiPlainValue T, class IO> void MoveKeys(IO& io, std::vector<Key<T>>& keys, uint32_t count, KeyLayout layout) {
    const size_t stride = keys_detail::DiskSize<T>(layout);
    std::vector<char> bytes;
    if constexpr (IO::Reading) {
        io.Array(bytes, uint64_t(count) * stride);
        if (bytes.size() != uint64_t(count) * stride)
            return;
        keys.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            keys_detail::Copy<false>(keys[i], bytes.data() + size_t(i) * stride, layout);
    } else if constexpr (IO::Writing) {
        // Keys missing from a list shorter than its count go out as default keys.
        const size_t have = std::min<size_t>(count, keys.size());
        bytes.resize(have * stride);
        for (size_t i = 0; i < have; ++i)
            keys_detail::Copy<true>(keys[i], bytes.data() + i * stride, layout);
        io.Array(bytes, bytes.size());
        if (have < count) {
            Key<T> pad;
            std::vector<char> one(stride);
            keys_detail::Copy<true>(pad, one.data(), layout);
            for (size_t i = have; i < count; ++i)
                io.Array(one, stride);
        }
    }
}

// A count, the interpolation type (only when there are keys) and the keys.
template <NiPlainValue T> struct KeyGroup {
    uint32_t numKeys = 0;
    KeyType interpolation = KeyType(0);
    std::vector<Key<T>> keys;

    template <class IO> void Fields(IO& io) {
        io.Value(numKeys);
        if (numKeys == 0) {
            if constexpr (IO::Reading)
                keys.clear();
            return;
        }
        io.Value(interpolation);
        MoveKeys(io, keys, numKeys, KeyGroupLayout(interpolation));
    }

    void Read(NiBlockStream& stream) {
        NiReader io(stream);
        Fields(io);
    }
    void Write(NiBlockStream& stream) {
        NiWriter io(stream);
        Fields(io);
    }
};
