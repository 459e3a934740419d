#pragma once

#include "NiFileVersion.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// The one binary stream of a NIF file, for reading or for writing.
// Reading works on bytes held in memory (the whole file), so every read is
// bounds-checked: a read that would pass the current limit moves nothing and
// marks the stream failed; the failure is sticky, later reads move nothing.
// Writing appends to a byte buffer that the caller flushes in one piece.
class NiBlockStream {
public:
    // Reads `size` bytes at `data`; they must outlive the stream.
    NiBlockStream(const char* data, size_t size, NiFileVersion* version);
    // Appends everything written to `out`.
    NiBlockStream(std::string* out, NiFileVersion* version);

    NiFileVersion* GetVersion() const { return version; }

    // --- reading
    bool ReadBytes(void* dst, size_t n);
    template <class T> NiBlockStream& ReadValue(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        ReadBytes(&value, sizeof(T));
        return *this;
    }
    bool Skip(size_t n);
    // A line up to the next line feed (consumed, not stored): at most n - 1
    // characters and a terminating zero; a longer line fails the stream.
    bool ReadLine(char* buffer, size_t n);

    // Refuses (and fails the stream) a count of elements, each at least
    // minSize bytes on disk, that cannot fit in the bytes that remain.
    bool CheckCount(uint64_t count, size_t minSize);
    size_t Remaining() const { return limit - pos; }
    size_t Tell() const { return pos; }
    // Moves the read position to `at` and lets reads go up to `end`.
    void SetWindow(size_t at, size_t end);
    size_t Size() const { return size; }
    bool Failed() const { return failed; }
    void Fail() { failed = true; }

    // --- writing
    void WriteBytes(const void* src, size_t n);
    template <class T> NiBlockStream& WriteValue(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        WriteBytes(&value, sizeof(T));
        return *this;
    }
    void WriteLine(const char* text, size_t n);
    size_t TellWrite() const { return out->size(); }
    // Overwrites bytes already written (the block-size table patch).
    void Overwrite(size_t at, const void* src, size_t n);
    uint32_t GetByteCount() const { return byteCount; }
    void ResetByteCount() { byteCount = 0; }

private:
    NiFileVersion* version;
    const char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    size_t limit = 0;
    bool failed = false;
    std::string* out = nullptr;
    uint32_t byteCount = 0;
};

// A text with a 1-, 2- or 4-byte length prefix.
class NiSizedString {
public:
    // Longest text read whole behind a 2- or 4-byte prefix.
    static constexpr uint32_t MaxReadLength = 2048;

    NiSizedString() = default;
    NiSizedString(std::string s) : text(std::move(s)) {}

    void Read(NiBlockStream& stream, int prefixWidth);
    void Write(NiBlockStream& stream, int prefixWidth, bool nullTerminated);

    std::string GetString() const { return text; }
    const std::string& Text() const { return text; }
    void SetString(const std::string& s) { text = s; }
    size_t Length() const { return text.size(); }
    void Clear() { text.clear(); }

private:
    std::string text;
};
