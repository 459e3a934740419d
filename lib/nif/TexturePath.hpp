#pragma once

#include <string>

// The canonical form of a texture path: single backslashes, relative to the
// game's textures folder and starting with "textures\" (and "Data\" first
// when prefixDataFolder is set). An empty path stays empty.
std::string NormalizeTexturePath(const std::string& path, bool prefixDataFolder);
