/*
 * Builds the header's text line from a packed version and answers the checks that decide which
 * optional header fields are present.
 */
#include "NiFileVersion.hpp"

// Most significant byte first: PackVersion(20, 2, 0, 7) unpacks to {20, 2, 0, 7}.
std::vector<uint8_t> UnpackVersion(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

void NiFileVersion::SetFileVersion(uint32_t v) {
    fileVersion = v;
    // A nonzero NDS version picks the NDS marker regardless of the file version.
    if (ndsVersion != 0)
        versionText = "NDSNIF....@....@....";
    else if (v >= NiVersion::V10_0_0_0)
        versionText = "Gamebryo File Format";
    else
        versionText = "NetImmerse File Format";
    versionText += ", Version ";

    const std::vector<uint8_t> parts = UnpackVersion(v);
    const size_t shown = v <= NiVersion::V3_1 ? 2 : 4;
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0)
            versionText += '.';
        versionText += std::to_string(parts[i]);
    }
}

std::string NiFileVersion::GetInfoText() const {
    return versionText + "\nUser Version: " + std::to_string(userVersion) +
           "\nStream Version: " + std::to_string(streamVersion);
}

bool NiFileVersion::HasExportInfo() const {
    return (fileVersion == NiVersion::V20_2_0_7 && userVersion >= 11) || HasOlderExportInfo();
}

bool NiFileVersion::HasOlderExportInfo() const {
    const bool v10 = fileVersion == PackVersion(10, 1, 0, 106) || fileVersion == PackVersion(10, 2, 0, 0);
    return (v10 && userVersion >= 3 && userVersion <= 10) ||
           (fileVersion == PackVersion(20, 0, 0, 4) && (userVersion == 10 || userVersion == 11)) ||
           (fileVersion == PackVersion(20, 0, 0, 5) && userVersion == 11);
}

bool NiFileVersion::IsLegacyStream() const {
    return fileVersion == NiVersion::V20_2_0_7 && streamVersion >= 12 && streamVersion <= 82;
}

bool NiFileVersion::IsStream83() const {
    return fileVersion == NiVersion::V20_2_0_7 && streamVersion == 83;
}

bool NiFileVersion::IsStream100() const {
    return fileVersion == NiVersion::V20_2_0_7 && streamVersion == 100;
}
