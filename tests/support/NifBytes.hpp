#pragma once

// Writes NIF bytes by hand, independently of the library's writer, so a
// mistake made the same way in the library's reading and writing cannot hide.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

class Bytes {
public:
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& i16(int16_t v) { return raw(&v, 2); }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& u64(uint64_t v) { return raw(&v, 8); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& floats(std::initializer_list<float> vs) {
        for (float v : vs)
            f32(v);
        return *this;
    }
    Bytes& text(const std::string& s) {
        data += s;
        return *this;
    }
    // A 4-byte length and the text, no terminator.
    Bytes& str4(const std::string& s) { return u32(uint32_t(s.size())).text(s); }
    // A 1-byte length counting the terminator, the text, a zero byte.
    Bytes& str1z(const std::string& s) { return u8(uint8_t(s.size() + 1)).text(s).u8(0); }
    Bytes& line(const std::string& s) { return text(s).u8('\n'); }
    Bytes& append(const Bytes& o) { return text(o.data); }
    Bytes& zeros(size_t n) {
        data.append(n, '\0');
        return *this;
    }
    Bytes& raw(const void* p, size_t n) {
        data.append(static_cast<const char*>(p), n);
        return *this;
    }

    const std::string& str() const { return data; }
    size_t size() const { return data.size(); }
    operator const std::string&() const { return data; }

private:
    std::string data;
};

// A whole file of version 20.2.0.7: header, blocks given as bytes, footer.
struct File {
    uint32_t userVersion = 12;
    uint32_t streamVersion = 100;
    std::string creator;
    std::string exportInfo1;
    std::string exportInfo2;
    std::vector<std::string> strings;
    std::vector<uint32_t> groups;
    std::vector<std::pair<std::string, std::string>> blocks; // type name, bytes
    std::string footer = Bytes().u32(1).u32(0).str();
    // Block sizes the header records instead of the true ones (a damaged table).
    std::map<size_t, uint32_t> recordedSizes;

    int Add(const std::string& type, const std::string& bytes) {
        blocks.emplace_back(type, bytes);
        return int(blocks.size()) - 1;
    }

    std::vector<std::string> Types() const {
        std::vector<std::string> types;
        for (const auto& b : blocks)
            if (std::find(types.begin(), types.end(), b.first) == types.end())
                types.push_back(b.first);
        return types;
    }

    std::string Header() const {
        Bytes h;
        h.line("Gamebryo File Format, Version 20.2.0.7");
        h.u32(0x14020007).u8(1).u32(userVersion).u32(uint32_t(blocks.size()));
        if (userVersion >= 11) {
            h.u32(streamVersion).str1z(creator).str1z(exportInfo1).str1z(exportInfo2);
            if (streamVersion >= 130)
                h.str1z("");
        }
        const std::vector<std::string> types = Types();
        h.u16(uint16_t(types.size()));
        for (const auto& t : types)
            h.str4(t);
        for (const auto& b : blocks)
            h.u16(uint16_t(std::find(types.begin(), types.end(), b.first) - types.begin()));
        for (size_t i = 0; i < blocks.size(); ++i)
            h.u32(recordedSizes.count(i) ? recordedSizes.at(i) : uint32_t(blocks[i].second.size()));
        size_t maxLength = 0;
        for (const auto& s : strings)
            maxLength = std::max(maxLength, s.size());
        h.u32(uint32_t(strings.size())).u32(uint32_t(maxLength));
        for (const auto& s : strings)
            h.str4(s);
        h.u32(uint32_t(groups.size()));
        for (uint32_t g : groups)
            h.u32(g);
        return h.str();
    }

    std::string Data() const {
        std::string out = Header();
        for (const auto& b : blocks)
            out += b.second;
        return out + footer;
    }
};

} // namespace fixture
