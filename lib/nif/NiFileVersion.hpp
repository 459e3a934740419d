#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t PackVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return ((a & 0xFF) << 24) | ((b & 0xFF) << 16) | ((c & 0xFF) << 8) | (d & 0xFF);
}

std::vector<uint8_t> UnpackVersion(uint32_t v);

// Named file versions; blocks compare against these, never against raw numbers.
namespace NiVersion {
constexpr uint32_t V3_1 = PackVersion(3, 1, 0, 0);
constexpr uint32_t V5_0_0_1 = PackVersion(5, 0, 0, 1);
constexpr uint32_t V5_0_0_6 = PackVersion(5, 0, 0, 6);
constexpr uint32_t V10_0_0_0 = PackVersion(10, 0, 0, 0);
constexpr uint32_t V10_0_1_0 = PackVersion(10, 0, 1, 0);
constexpr uint32_t V10_0_1_8 = PackVersion(10, 0, 1, 8);
constexpr uint32_t V10_1_0_103 = PackVersion(10, 1, 0, 103);
constexpr uint32_t V10_1_0_104 = PackVersion(10, 1, 0, 104);
constexpr uint32_t V20_0_0_3 = PackVersion(20, 0, 0, 3);
constexpr uint32_t V20_1_0_1 = PackVersion(20, 1, 0, 1);
constexpr uint32_t V20_2_0_4 = PackVersion(20, 2, 0, 4);
constexpr uint32_t V20_2_0_5 = PackVersion(20, 2, 0, 5);
constexpr uint32_t V20_2_0_7 = PackVersion(20, 2, 0, 7);
constexpr uint32_t V30_0_0_2 = PackVersion(30, 0, 0, 2);
} // namespace NiVersion

// The version record of a header; every version-dependent layout asks it.
class NiFileVersion {
public:
    NiFileVersion() = default;

    uint32_t GetFileVersion() const { return fileVersion; }
    uint32_t GetUserVersion() const { return userVersion; }
    uint32_t GetStreamVersion() const { return streamVersion; }
    uint32_t GetNdsVersion() const { return ndsVersion; }

    void SetUserVersion(uint32_t v) { userVersion = v; }
    void SetStreamVersion(uint32_t v) { streamVersion = v; }
    void SetNdsVersion(uint32_t v) { ndsVersion = v; }
    // Stores the version and rebuilds the canonical header line.
    void SetFileVersion(uint32_t v);

    std::string GetText() const { return versionText; }
    std::string GetInfoText() const;

    bool HasExportInfo() const;
    bool HasOlderExportInfo() const;
    bool IsLegacyStream() const;
    bool IsStream83() const;
    bool IsStream100() const;

    // Shorthand for the "file version >= v" conditions of block layouts.
    bool AtLeast(uint32_t v) const { return fileVersion >= v; }

private:
    std::string versionText;
    uint32_t fileVersion = 0xFFFFFFFF;
    uint32_t userVersion = 0;
    uint32_t streamVersion = 0;
    uint32_t ndsVersion = 0;
};
