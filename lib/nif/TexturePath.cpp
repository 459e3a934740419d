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

// Written out by hand rather than with regular expressions: the same
// rewrites, without building and running a regex engine per path. Two of them
// are made to settle, so that normalising a normalised path changes nothing
// (every load normalises, so a file must survive being loaded twice): a run
// of mixed slashes and backslashes becomes one backslash, and a path that
// already starts at the textures folder is not cut at a deeper "textures".
std::string NormalizeTexturePath(const std::string& path, bool prefixDataFolder) {
    if (path.empty())
        return path;

    std::string p;
    p.reserve(path.size() + 14);
    for (size_t i = 0; i < path.size();) {
        if (path[i] == '/' || path[i] == '\\') {
            while (i < path.size() && (path[i] == '/' || path[i] == '\\'))
                ++i;
            p += '\\';
        } else {
            p += path[i++];
        }
    }

    const size_t start = std::min(p.find_first_not_of('\\'), p.size());
    if (!StartsWithNoCase(p, start, "textures\\")) {
        // Drop everything up to and including the first "\textures\".
        for (size_t at = 0; at < p.size(); ++at) {
            if (p[at] == '\\' && StartsWithNoCase(p, at, "\\textures\\")) {
                p.erase(0, at + 10);
                break;
            }
        }
    }

    p.erase(0, std::min(p.find_first_not_of('\\'), p.size()));

    if (!StartsWithNoCase(p, 0, "textures\\"))
        p.insert(0, "textures\\");
    if (prefixDataFolder && !StartsWithNoCase(p, 0, "Data\\"))
        p.insert(0, "Data\\");
    return p;
}
