// The stream_type look-ups: every row of every table, the registration families, and
// the values no table names.
#include <gtest/gtest.h>

#include <string>

#include "parsers/mpeg_systems/MpegTs_ProgramRecord.h"
#include "parsers/mpeg_systems/Mpeg_Stream_Types.h"

using namespace QuorvintaLib;

namespace {

// One expectation for the three look-ups, which share the same pair of inputs. An empty Format or
// Codec means that no name is given, and the two can differ: 0x84 under "HDMV" has a format but no
// codec.
struct Row {
    std::uint8_t Stream_Type;
    std::uint32_t Registration;
    const char* Format;
    const char* Codec;
    StreamCategory Kind;
};

constexpr std::uint32_t Hdmv = Mpeg_Code4("HDMV");
constexpr std::uint32_t Ga94 = Mpeg_Code4("GA94");

// Compares a row with all three look-ups. The checks are EXPECT, not ASSERT, so one mismatch does
// not hide the others of the same row.
void Check(const Row& row)
{
    // Both numbers are printed in decimal, so a failure of stream_type 0x81 is reported as 129.
    SCOPED_TRACE("stream_type " + std::to_string(row.Stream_Type) + " registration " + std::to_string(row.Registration));
    EXPECT_STREQ(StreamType_FormatName(row.Stream_Type, row.Registration), row.Format);
    EXPECT_STREQ(StreamType_CodecName(row.Stream_Type, row.Registration), row.Codec);
    EXPECT_EQ(StreamType_KindOf(row.Stream_Type, row.Registration), row.Kind);
}

} // namespace

TEST(Mpeg_Stream_Types, StandardTypesWinOverEveryRegistration)
{
    // The registration of 0 in these rows is only a filler; the loop below overwrites it before
    // each check.
    const Row standard[] = {
        {0x01, 0, "MPEG Video", "MPEG-1V", Stream_Video},  {0x02, 0, "MPEG Video", "MPEG-2V", Stream_Video},
        {0x03, 0, "MPEG Audio", "MPEG-1A", Stream_Audio},  {0x04, 0, "MPEG Audio", "MPEG-2A", Stream_Audio},
        {0x0F, 0, "AAC", "AAC", Stream_Audio},             {0x10, 0, "MPEG-4 Visual", "MPEG-4V", Stream_Video},
        {0x11, 0, "AAC", "AAC", Stream_Audio},             {0x1B, 0, "AVC", "AVC", Stream_Video},
        {0x1C, 0, "AAC", "AAC", Stream_Audio},             {0x1D, 0, "Timed Text", "Text", Stream_Text},
        {0x1E, 0, "MPEG Video", "MPEG-2V", Stream_Video},  {0x1F, 0, "AVC", "AVC", Stream_Video},
        {0x20, 0, "AVC", "AVC", Stream_Video},
    };
    // Runs the 13 rows under 5 registrations, 65 checks in all. No_Registration is among them: it
    // silences the private types, but must leave these standard ones named.
    for (const std::uint32_t registration : {0u, Hdmv, Ga94, No_Registration, Mpeg_Code4("TSHV")})
        for (Row row : standard) {
            // The row is a copy, so setting its registration leaves the table unchanged for the
            // next pass.
            row.Registration = registration;
            Check(row);
        }
}

// From 0x80 up the meaning depends on the registration: 0x82 is text under "S14A", DTS under
// "HDMV" and nothing under 0. Zero and No_Registration differ too, as 0x81 is AC-3 under the first
// and unnamed under the second. Name and kind are chosen apart: 0x81 under "TSHV" is called AC-3
// but has the kind Stream_None.
TEST(Mpeg_Stream_Types, PrivateTypesByRegistration)
{
    const Row rows[] = {
        // ATSC and SCTE
        {0x80, Ga94, "MPEG Video", "MPEG-2V", Stream_Video},
        {0x81, Mpeg_Code4("CUEI"), "AC-3", "AC3", Stream_Audio},
        {0x82, Mpeg_Code4("S14A"), "Text", "Text", Stream_Text},
        {0x87, Mpeg_Code4("SCTE"), "E-AC-3", "AC3+", Stream_Audio},
        {0x88, Ga94, "", "", Stream_None},
        // Blu-ray
        {0x80, Hdmv, "PCM", "PCM", Stream_Audio},
        {0x81, Hdmv, "AC-3", "AC3", Stream_Audio},
        {0x82, Hdmv, "DTS", "DTS", Stream_Audio},
        {0x83, Hdmv, "AC-3", "AC3+", Stream_Audio},
        {0x84, Hdmv, "E-AC-3", "", Stream_Audio},
        {0x85, Hdmv, "DTS", "", Stream_Audio},
        {0x86, Hdmv, "DTS", "DTS", Stream_Audio},
        {0x90, Hdmv, "PGS", "PGS", Stream_Text},
        {0xA1, Hdmv, "AC-3", "", Stream_Audio},
        {0xA2, Hdmv, "DTS", "", Stream_Audio},
        {0xEA, Hdmv, "VC-1", "VC1", Stream_Video},
        {0x87, Hdmv, "", "", Stream_None},
        // The recorder data of "TSHV": General, named from the generic table
        {0xA0, Mpeg_Code4("TSHV"), "", "", Stream_General},
        {0xA1, Mpeg_Code4("TSHV"), "", "", Stream_General},
        {0x81, Mpeg_Code4("TSHV"), "AC-3", "AC3", Stream_None},
        // The generic table, under no registration or any other one
        {0x80, 0, "MPEG Video", "MPEG-2V", Stream_Video},
        {0x81, 0, "AC-3", "AC3", Stream_Audio},
        {0x87, Mpeg_Code4("ABCD"), "E-AC-3", "AC3+", Stream_Audio},
        {0x88, 0, "VC-1", "VC-1", Stream_Video},
        {0xD1, 0, "Dirac", "Dirac", Stream_Video},
        {0x82, 0, "", "", Stream_None},
        // No registration to be consulted
        {0x81, No_Registration, "", "", Stream_None},
        // Private PES data and reserved values name nothing
        {0x06, 0, "", "", Stream_None},
        {0x06, Hdmv, "", "", Stream_None},
        {0x06, Ga94, "", "", Stream_None},
        {0x00, 0, "", "", Stream_None},
        {0x05, 0, "", "", Stream_None},
        {0xFF, 0, "", "", Stream_None},
    };
    // Here each row keeps its own registration, since the pair of values is what selects the
    // answer.
    for (const Row& row : rows)
        Check(row);
}
