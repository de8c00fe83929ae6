// File_Mxf: the trade names of the file, from its one video stream: a name its
// sub-parser gave, DV, or the row of the table below that its format, GOP, colorimetry
// and bit rate match (D-10 "IMX" (SMPTE 356M), XDCAM HD long-GOP MPEG-2, AVC-Intra).
#include "parsers/broadcast/File_Mxf.h"

namespace QuorvintaLib {

namespace {

struct Commercial_Row {
    const char16_t* Format;
    bool Intra;                      // the GOP text is "N=1"; otherwise anything else, empty included
    const char16_t* Colorimetry;
    bool Bit_Rate_Only;              // only "BitRate" is compared, not the nominal and maximum rates
    const char16_t* Bit_Rate;
    const char16_t* Name;
    const char16_t* General_Commercial; // also written as the General commercial format; may be null
};

constexpr Commercial_Row Commercial_Rows[] = {
    {u"AVC", true, u"4:2:0", true, u"56064000", u"AVC-Intra 50", u"MXF AVC-Intra 50"},
    {u"AVC", true, u"4:2:2", true, u"113664000", u"AVC-Intra 100", u"MXF AVC-Intra 100"},
    {u"MPEG Video", true, u"4:2:2", false, u"30000000", u"IMX 30", nullptr},
    {u"MPEG Video", true, u"4:2:2", false, u"40000000", u"IMX 40", nullptr},
    {u"MPEG Video", true, u"4:2:2", false, u"50000000", u"IMX 50", nullptr},
    {u"MPEG Video", false, u"4:2:0", false, u"18000000", u"XDCAM HD 18", nullptr},
    {u"MPEG Video", false, u"4:2:0", false, u"25000000", u"XDCAM HD 25", nullptr},
    {u"MPEG Video", false, u"4:2:0", false, u"35000000", u"XDCAM HD 35", nullptr},
    {u"MPEG Video", false, u"4:2:2", false, u"50000000", u"XDCAM HD422", nullptr},
};

} // namespace

void File_Mxf::Fill_Commercial_Names()
{
    if (Count_Items(Stream_Video) != 1)
        return;
    // The derived fields (the bit rates among them) first.
    Settle_Each_Stream();
    const WideText named = Read_Field_Named(Stream_Video, 0, "Format_Commercial_IfAny");
    if (!named.empty()) {
        Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny", named, true);
        Put_Field_Named(Stream_General, 0, "Format_Commercial", u"MXF " + named, true);
        return;
    }
    const WideText format = Read_Field_Named(Stream_Video, 0, "Format");
    if (format == u"DV") {
        Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny", u"DV", true);
        Put_Field_Named(Stream_General, 0, "Format_Commercial", u"MXF DV", true);
        return;
    }
    const bool intra = Read_Field_Named(Stream_Video, 0, "Format_Settings_GOP") == u"N=1";
    const WideText colorimetry = Read_Field_Named(Stream_Video, 0, "Colorimetry");
    const WideText rates[] = {Read_Field_Named(Stream_Video, 0, "BitRate"),
                              Read_Field_Named(Stream_Video, 0, "BitRate_Nominal"),
                              Read_Field_Named(Stream_Video, 0, "BitRate_Maximum")};
    for (const Commercial_Row& row : Commercial_Rows) {
        if (format != row.Format || intra != row.Intra || colorimetry != row.Colorimetry)
            continue;
        bool rate_matches = rates[0] == row.Bit_Rate;
        if (!row.Bit_Rate_Only)
            rate_matches = rate_matches || rates[1] == row.Bit_Rate || rates[2] == row.Bit_Rate;
        if (!rate_matches)
            continue;
        Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny", row.Name, true);
        Put_Field_Named(Stream_Video, 0, "Format_Commercial_IfAny", row.Name, true);
        if (row.General_Commercial)
            Put_Field_Named(Stream_General, 0, "Format_Commercial", row.General_Commercial, true);
        return;
    }
}

} // namespace QuorvintaLib
