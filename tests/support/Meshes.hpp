#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

// The real meshes kept beside the project, in a stable order; empty when absent.
inline std::vector<std::string> RealMeshes() {
    std::vector<std::string> paths;
    std::error_code ec;
    if (!std::filesystem::is_directory(NIF_MESH_DIR, ec))
        return paths;
    for (const auto& e : std::filesystem::recursive_directory_iterator(NIF_MESH_DIR, ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (e.is_regular_file() && ext == ".nif")
            paths.push_back(e.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace fixture
