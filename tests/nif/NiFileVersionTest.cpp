/*
 * Checks NiFileVersion's packed version number, its canonical header text and the predicates
 * derived from the file, user and stream versions. Each is a table of cases run through fresh
 * objects that are set only with the setters. A version packs one component per byte, major first.
 */
#include "NiFileVersion.hpp"

#include <gtest/gtest.h>

namespace {

TEST(NiFileVersion, VersionTextIsCanonical) {
    // Each case sets the NDS version first. A nonzero one changes the prefix of the text, while
    // the numbers still come from the file version. The 3.1 case prints only two components.
    struct Case {
        uint32_t version;
        uint32_t nds;
        const char* text;
    };
    for (const Case c : {Case{PackVersion(20, 2, 0, 7), 0, "Gamebryo File Format, Version 20.2.0.7"},
                         Case{PackVersion(10, 0, 0, 0), 0, "Gamebryo File Format, Version 10.0.0.0"},
                         Case{PackVersion(4, 0, 0, 2), 0, "NetImmerse File Format, Version 4.0.0.2"},
                         Case{PackVersion(3, 1, 0, 0), 0, "NetImmerse File Format, Version 3.1"},
                         Case{PackVersion(20, 2, 0, 7), 5, "NDSNIF....@....@...., Version 20.2.0.7"}}) {
        NiFileVersion v;
        v.SetNdsVersion(c.nds);
        v.SetFileVersion(c.version);
        EXPECT_EQ(v.GetText(), c.text);
    }
}

TEST(NiFileVersion, PackAndUnpackAreInverse) {
    // 20, 2, 0 and 7 become the bytes 0x14, 0x02, 0x00 and 0x07, from the high byte down.
    EXPECT_EQ(PackVersion(20, 2, 0, 7), 0x14020007u);
    EXPECT_EQ(UnpackVersion(0x14020007u), (std::vector<uint8_t>{20, 2, 0, 7}));
}

TEST(NiFileVersion, InfoTextNamesUserAndStream) {
    NiFileVersion v;
    v.SetFileVersion(NiVersion::V20_2_0_7);
    v.SetUserVersion(12);
    v.SetStreamVersion(83);
    EXPECT_EQ(v.GetInfoText(), "Gamebryo File Format, Version 20.2.0.7\nUser Version: 12\nStream Version: 83");
}

TEST(NiFileVersion, StreamTests) {
    struct Case {
        uint32_t file;
        uint32_t stream;
        bool legacy, s83, s100;
    };
    // On this file version, streams 12 to 82 count as legacy, 83 and 100 each have their own
    // predicate, and 11 matches none. The two other file versions match none, even with stream 83
    // or 100.
    const uint32_t sk = NiVersion::V20_2_0_7;
    for (const Case c : {Case{sk, 11, false, false, false}, Case{sk, 12, true, false, false},
                         Case{sk, 82, true, false, false}, Case{sk, 83, false, true, false},
                         Case{sk, 100, false, false, true}, Case{PackVersion(20, 2, 0, 8), 83, false, false, false},
                         Case{PackVersion(20, 0, 0, 5), 100, false, false, false}}) {
        NiFileVersion v;
        v.SetFileVersion(c.file);
        v.SetStreamVersion(c.stream);
        EXPECT_EQ(v.IsLegacyStream(), c.legacy) << c.stream;
        EXPECT_EQ(v.IsStream83(), c.s83) << c.stream;
        EXPECT_EQ(v.IsStream100(), c.s100) << c.stream;
    }
}

TEST(NiFileVersion, ExportInfoForms) {
    struct Case {
        uint32_t file;
        uint32_t user;
        bool exportInfo;
    };
    for (const Case c : {Case{PackVersion(20, 2, 0, 7), 12, true}, Case{PackVersion(20, 2, 0, 7), 11, true},
                         Case{PackVersion(20, 2, 0, 7), 10, false}, Case{PackVersion(20, 0, 0, 4), 11, true},
                         Case{PackVersion(20, 0, 0, 4), 10, true}, Case{PackVersion(20, 0, 0, 4), 12, false},
                         Case{PackVersion(20, 0, 0, 5), 11, true}, Case{PackVersion(20, 0, 0, 5), 10, false},
                         Case{PackVersion(10, 1, 0, 106), 3, true}, Case{PackVersion(10, 2, 0, 0), 10, true},
                         Case{PackVersion(10, 2, 0, 0), 11, false}, Case{PackVersion(10, 2, 0, 0), 2, false}}) {
        NiFileVersion v;
        v.SetFileVersion(c.file);
        v.SetUserVersion(c.user);
        // The file version is printed in hex, then the stream goes back to decimal for the user
        // version.
        EXPECT_EQ(v.HasExportInfo(), c.exportInfo) << std::hex << c.file << " " << std::dec << c.user;
    }
}

} // namespace
