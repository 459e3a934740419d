/*
 * Implements the bounds-checked reads and appending writes of the block stream, and the
 * length-prefixed string on top of them. Reads copy bytes from the in-memory file between pos and
 * limit; a read that would pass limit sets the sticky failed flag and moves nothing, so a caller
 * can run several reads and check Failed() once. Writes append to the output string and add to a
 * 32-bit byte counter that ResetByteCount clears. Overwrite later patches bytes already appended.
 */
#include "NiBlockStream.hpp"

#include <algorithm>

NiBlockStream::NiBlockStream(const char* bytes, size_t n, NiFileVersion* v)
    : version(v), data(bytes), size(n), limit(n) {}

NiBlockStream::NiBlockStream(std::string* o, NiFileVersion* v) : version(v), out(o) {}

bool NiBlockStream::ReadBytes(void* dst, size_t n) {
    // Compared as n > limit - pos rather than pos + n > limit, so a huge n cannot wrap around; pos
    // never passes limit, so the subtraction cannot underflow.
    if (failed || n > limit - pos) {
        failed = true;
        return false;
    }
    if (n > 0)
        std::memcpy(dst, data + pos, n);
    pos += n;
    return true;
}

bool NiBlockStream::Skip(size_t n) {
    if (failed || n > limit - pos) {
        failed = true;
        return false;
    }
    pos += n;
    return true;
}

bool NiBlockStream::ReadLine(char* buffer, size_t n) {
    if (n == 0 || failed) {
        failed = true;
        return false;
    }
    const char* start = data + pos;
    const size_t avail = limit - pos;
    // Only min(avail, n) bytes are searched: with n = 128, a 127-character line has its line feed
    // at offset 127 and is read; a 128-character line has it at offset 128, outside the search,
    // and fails the stream.
    const void* lf = std::memchr(start, '\n', std::min(avail, n));
    const size_t len = lf ? static_cast<const char*>(lf) - start : n;
    if (!lf || len > n - 1) {
        failed = true;
        return false;
    }
    std::memcpy(buffer, start, len);
    buffer[len] = '\0';
    // The extra byte steps over the line feed itself.
    pos += len + 1;
    return true;
}

bool NiBlockStream::CheckCount(uint64_t count, size_t minSize) {
    // Division instead of count * minSize avoids overflow: with 10 bytes left and minSize 4, a
    // count of 2 passes and 3 fails; minSize 0 skips the test.
    if (failed || (minSize > 0 && count > Remaining() / minSize)) {
        failed = true;
        return false;
    }
    return true;
}

// Clamping end to size and at to end keeps pos <= limit <= size, which the unsigned subtractions
// in the reads rely on.
void NiBlockStream::SetWindow(size_t at, size_t end) {
    end = std::min(end, size);
    pos = std::min(at, end);
    limit = end;
}

void NiBlockStream::WriteBytes(const void* src, size_t n) {
    if (n == 0)
        return;
    out->append(static_cast<const char*>(src), n);
    byteCount += static_cast<uint32_t>(n);
}

void NiBlockStream::WriteLine(const char* text, size_t n) {
    WriteBytes(text, n);
    WriteValue(char('\n'));
}

void NiBlockStream::Overwrite(size_t at, const void* src, size_t n) {
    // The test is written as n <= size - at, so at + n cannot overflow; a patch outside the
    // written bytes is dropped silently.
    if (n > 0 && at <= out->size() && n <= out->size() - at)
        std::memcpy(out->data() + at, src, n);
}

// A width other than 1, 2 or 4 reads nothing and leaves the text as it was.
void NiSizedString::Read(NiBlockStream& stream, int prefixWidth) {
    uint32_t n = 0;
    if (prefixWidth == 1) {
        uint8_t n8 = 0;
        stream.ReadValue(n8);
        n = n8;
    } else if (prefixWidth == 2) {
        uint16_t n16 = 0;
        stream.ReadValue(n16);
        n = n16;
    } else if (prefixWidth == 4) {
        stream.ReadValue(n);
    } else {
        return;
    }
    if (stream.Failed())
        return;
    // A 1-byte prefix counts at most 255, which always fits the buffer, so only wider prefixes
    // need the limit.
    if (prefixWidth != 1 && n > MaxReadLength) {
        // Too long to be a name: consume it so the fields after it stay aligned.
        stream.Skip(n);
        text.clear();
        return;
    }
    char buffer[MaxReadLength + 1] = {};
    if (!stream.ReadBytes(buffer, n))
        return;
    buffer[n] = '\0';
    text = buffer;
}

// The terminator is counted in the prefix: a 300-character text behind a terminated 1-byte prefix
// is cut to 254 characters and the prefix reads 255.
void NiSizedString::Write(NiBlockStream& stream, int prefixWidth, bool nullTerminated) {
    const size_t terminator = nullTerminated ? 1 : 0;
    size_t maxLength = SIZE_MAX;
    if (prefixWidth == 1)
        maxLength = 0xFF - terminator;
    else if (prefixWidth == 2)
        maxLength = 0xFFFF - terminator;
    else if (prefixWidth == 4)
        maxLength = 0xFFFFFFFF - terminator;
    // Cut to what the prefix can count, so the prefix never lies about the bytes.
    if (text.size() > maxLength)
        text.resize(maxLength);

    const size_t n = text.size() + terminator;
    if (prefixWidth == 1)
        stream.WriteValue(uint8_t(n));
    else if (prefixWidth == 2)
        stream.WriteValue(uint16_t(n));
    else if (prefixWidth == 4)
        stream.WriteValue(uint32_t(n));

    stream.WriteBytes(text.data(), text.size());
    if (nullTerminated)
        stream.WriteValue(uint8_t(0));
}
