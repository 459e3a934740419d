#include "TexturePath.hpp"

#include <algorithm>
#include <cctype>

namespace {

bool StartsWithNoCase(const std::string& text, size_t at, const std::string& prefix) {
    if (text.size() - at < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin() + at, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

// Written out by hand rather than with regular expressions: the same four
// rewrites, without building and running a regex engine per path.
std::string NormalizeTexturePath(const std::string& path, bool prefixDataFolder) {
    if (path.empty())
        return path;

    // Every run of slashes, and every run of backslashes, becomes one backslash.
    std::string p;
    p.reserve(path.size() + 14);
    for (size_t i = 0; i < path.size();) {
        const char c = path[i];
        if (c == '/' || c == '\\') {
            while (i < path.size() && path[i] == c)
                ++i;
            p += '\\';
        } else {
            p += c;
            ++i;
        }
    }

    // Drop everything up to and including the first "\textures\".
    for (size_t at = 0; at < p.size(); ++at) {
        if (p[at] == '\\' && StartsWithNoCase(p, at, "\\textures\\")) {
            p.erase(0, at + 10);
            break;
        }
    }

    p.erase(0, p.find_first_not_of('\\') == std::string::npos ? p.size() : p.find_first_not_of('\\'));

    if (!StartsWithNoCase(p, 0, "textures\\"))
        p.insert(0, "textures\\");
    if (prefixDataFolder && !StartsWithNoCase(p, 0, "Data\\"))
        p.insert(0, "Data\\");
    return p;
}
