// The label name tables of File_Mxf: operational patterns, essence container names and
// wrappings, coding names and versions, and the chroma subsampling text.
#include "parsers/broadcast/Mxf_Test_Support.h"

#include <cstring>

using namespace MxfTest;
using QuorvintaLib::Mxf_EssenceCompression_Name;
using QuorvintaLib::Mxf_EssenceCompression_Version;
using QuorvintaLib::Mxf_EssenceContainer_Name;
using QuorvintaLib::Mxf_EssenceContainer_Wrapping;
using QuorvintaLib::Mxf_OperationalPattern_Name;

namespace {

// Packs bytes 0 to 7 into High and bytes 8 to 15 into Low, the first byte in the highest place.
// 060E2B34 04010101 0D010201 01010900 gives High 0x060E2B3404010101 and Low 0x0D01020101010900, so
// byte 12 of a label is bits 31 to 24 of Low.
Unsigned128 Label(const std::string& hex)
{
    const Bytes b = Hex(hex);
    Unsigned128 v;
    for (unsigned i = 0; i < 8; ++i) {
        v.High = v.High << 8 | b.at(i);
        v.Low = v.Low << 8 | b.at(8 + i);
    }
    return v;
}

// One row of the label table. The function pointer lets the four lookups that take a whole label
// share one loop; the wrapping lookup takes three separate bytes and so has a table of its own.
struct Label_Case {
    const char* (*Function)(const OrnLib::Unsigned128&);
    const char* Label_Hex;
    const char* Name;
};

} // namespace

TEST(Mxf_Labels, NamesOfLabels)
{
    // Near misses stand beside the hits to pin which bytes decide. OP-3c is found behind twelve
    // zero bytes, so the pattern lookup ignores the prefix, while 01 04 and 04 01 in bytes 12 and
    // 13 each name no pattern. An unknown label is expected to give an empty string.
    const Label_Case cases[] = {
        // Operational patterns: bytes 12 and 13 only.
        {Mxf_OperationalPattern_Name, "060E2B34 04010101 0D010201 01010900", "OP-1a"},
        {Mxf_OperationalPattern_Name, "00000000 00000000 00000000 03030000", "OP-3c"},
        {Mxf_OperationalPattern_Name, "060E2B34 04010102 0D010201 10FF0000", "OP-Atom"},
        {Mxf_OperationalPattern_Name, "060E2B34 04010101 0D010201 01040000", ""},
        {Mxf_OperationalPattern_Name, "060E2B34 04010101 0D010201 04010000", ""},
        // Essence containers, with the SMPTE prefix only.
        {Mxf_EssenceContainer_Name, "060E2B34 04010101 0D010301 0201FFFF", "D-10 Audio"},
        {Mxf_EssenceContainer_Name, "060E2B34 0401010A 0D010301 02020102", "DV"},
        {Mxf_EssenceContainer_Name, "060E2B34 04010101 0D010301 02060300", "PCM"},
        {Mxf_EssenceContainer_Name, "060E2B34 04010101 0D010301 02110100", "VC-3"},
        {Mxf_EssenceContainer_Name, "060E2B34 04010101 0E040301 02060100", "VC-3"},
        {Mxf_EssenceContainer_Name, "060E2B34 04010101 0D010301 02030100", ""},
        {Mxf_EssenceContainer_Name, "060E2B34 02010101 0D010301 02020102", ""}, // bytes 4-6
        // Codings.
        {Mxf_EssenceCompression_Name, "060E2B34 04010103 04010202 01041000", "MPEG Video"},
        {Mxf_EssenceCompression_Name, "060E2B34 04010103 04010202 01110000", "MPEG Video"},
        {Mxf_EssenceCompression_Name, "060E2B34 04010103 04010202 01320000", "AVC"},
        {Mxf_EssenceCompression_Name, "060E2B34 0401010A 04010202 02020200", "DV"},
        {Mxf_EssenceCompression_Name, "060E2B34 04010101 04010201 01000000", "YUV"},
        {Mxf_EssenceCompression_Name, "060E2B34 04010101 04010202 03010000", "JPEG 2000"},
        {Mxf_EssenceCompression_Name, "060E2B34 04010101 04010202 01050000", ""}, // byte 12 = 01 is MPEG, 13 = 05 is none
        {Mxf_EssenceCompression_Name, "060E2B34 04010101 04020201 7F000000", "PCM"},
        {Mxf_EssenceCompression_Name, "060E2B34 04010101 04020201 80000000", ""},
        {Mxf_EssenceCompression_Name, "060E2B34 04010101 04020202 03021C00", "Dolby E"},
        {Mxf_EssenceCompression_Name, "060E2B34 04010101 04020202 03040800", "MPEG-4 Mobile Audio Internetworking Profile"},
        {Mxf_EssenceCompression_Name, "060E2B34 04010101 0E040201 02040000", "VC-3"},
        {Mxf_EssenceCompression_Name, "060E2B34 05010101 04010202 02020200", ""}, // bytes 4-6
        // Versions: bytes 9 to 14 only.
        {Mxf_EssenceCompression_Version, "060E2B34 04010103 04010202 01041000", "Version 2"},
        {Mxf_EssenceCompression_Version, "FFFFFFFF FFFFFFFF FF010202 01110000", "Version 1"},
        {Mxf_EssenceCompression_Version, "060E2B34 04010101 04020202 03020500", "Version 1"},
        {Mxf_EssenceCompression_Version, "060E2B34 04010101 04020202 03020600", "Version 2"},
        {Mxf_EssenceCompression_Version, "060E2B34 04010101 04020202 03020100", ""},
    };
    for (const Label_Case& c : cases) {
        SCOPED_TRACE(c.Label_Hex);
        // The text is compared, not the pointer. A null result would fail even where the expected
        // name is empty, so the lookups must return a real string for unknown labels.
        EXPECT_STREQ(c.Function(Label(c.Label_Hex)), c.Name);
    }
}

TEST(Mxf_Labels, Wrappings)
{
    // The fields are bytes 13 to 15 of a container label, and B13 decides which of the others
    // count. Under 0x02 the last byte chooses, 01 for Frame and 02 for Clip; under 0x06 the rows
    // differ in B14 alone.
    struct Case {
        std::uint8_t B13, B14, B15;
        const char* Name;
    } cases[] = {
        {0x01, 0x7F, 0x55, "Frame (D-10)"}, {0x02, 0x01, 0x01, "Frame"},       {0x02, 0x01, 0x02, "Clip"},
        {0x02, 0x01, 0x7F, ""},             {0x04, 0x60, 0x07, "Custom: Closed GOP"}, {0x10, 0x60, 0x7F, "Custom"},
        {0x05, 0x00, 0x03, "Line"},         {0x06, 0x03, 0x00, "Frame (AES)"}, {0x06, 0x09, 0x00, "Custom (AES)"},
        {0x06, 0x05, 0x00, ""},             {0x0A, 0x03, 0x00, "?"},           {0x11, 0x02, 0x00, "Clip"},
        {0x03, 0x01, 0x01, ""},
    };
    for (const Case& c : cases) {
        // Packs the three bytes into one number for the failure message: 02 01 02 is shown as 2 x
        // 65536 + 1 x 256 + 2 = 131330.
        SCOPED_TRACE(int(c.B13) * 65536 + c.B14 * 256 + c.B15);
        EXPECT_STREQ(Mxf_EssenceContainer_Wrapping(c.B13, c.B14, c.B15), c.Name);
    }
}

TEST(Mxf_Labels, ChromaSubsampling)
{
    File_Mxf::Descriptor d;
    // All calls work on the same descriptor, so each starts from the text the one before it left
    // and their order is part of the test. The count comes before the lookup to tell an absent
    // entry, "(none)", from one that is present but empty.
    auto with = [&d](std::uint32_t horizontal, std::uint32_t vertical) {
        d.SubSampling_Horizontal = horizontal;
        d.SubSampling_Vertical = vertical;
        File_Mxf::Fill_Chroma_Subsampling(d);
        return d.Infos.count("ChromaSubsampling") ? d.Infos["ChromaSubsampling"].Encode_Utf8() : "(none)";
    };
    EXPECT_EQ(with(2, 0xFFFFFFFF), "(none)"); // one factor unknown: nothing yet
    EXPECT_EQ(with(2, 2), "4:2:0");
    // The entry still exists here with empty text, hence "" and not "(none)": the 4:2:0 of the
    // call before must not outlive a vertical factor that fits no name.
    EXPECT_EQ(with(2, 3), "");                // emptied again
    EXPECT_EQ(with(2, 1), "4:2:2");
    // The expected 4:2:2 is the text left by the call above, so this line depends on following it.
    EXPECT_EQ(with(3, 1), "4:2:2");           // an unknown horizontal factor leaves it
    EXPECT_EQ(with(4, 1), "4:1:1");
    EXPECT_EQ(with(1, 1), "4:4:4");
}
