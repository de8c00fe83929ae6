// File_Mpeg4: the commercial name of a file of one video track: the bit rate of DVCPRO
// HD, a name the video parser found, and the XDCAM profiles of MPEG video told by their
// bit rates.
#include "parsers/mpeg4/File_Mpeg4.h"

namespace QuorvintaLib {

namespace {

struct Commercial_Row {
    const char16_t* Sampling;
    const char16_t* Rate;
    const char16_t* Name;
};
constexpr Commercial_Row Mpeg_Video_Names[] = {
    {u"4:2:0", u"18000000", u"XDCAM EX 18"},
    {u"4:2:0", u"25000000", u"XDCAM EX 25"},
    {u"4:2:0", u"35000000", u"XDCAM EX 35"},
    {u"4:2:2", u"50000000", u"XDCAM HD422"},
};

} // namespace

void File_Mpeg4::Fill_Commercial_Names()
{
    if (Count_Items(Stream_Video) != 1)
        return;
    Settle_Each_Stream(); // the derived video fields first
    auto video = [this](const char* name) { return Read_Field_Named(Stream_Video, 0, name); };

    if (video("Format") == u"DV" && video("Format_Commercial") == u"DVCPRO HD") {
        // Measured above the format's rate: the rate is the format's.
        const std::uint64_t rate = video("BitRate").Parse_U64();
        const std::uint64_t maximum = video("BitRate_Maximum").Parse_U64();
        if (maximum != 0 && rate >= maximum) {
            Erase_Field_Named(Stream_Video, 0, "BitRate_Maximum");
            Put_Field_Named_U64(Stream_Video, 0, "BitRate", maximum, true);
            Put_Field_Named(Stream_Video, 0, "BitRate_Mode", u"CBR", true);
        }
    }

    const WideText found = video("Format_Commercial_IfAny");
    if (!found.empty()) {
        Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny", found);
        Put_Field_Named(Stream_General, 0, "Format_Commercial",
                        Read_Field_Named(Stream_General, 0, "Format") + u" " + found);
        return;
    }

    if (video("Format") != u"MPEG Video" || video("Format_Settings_GOP") == u"N=1")
        return;
    const WideText sampling = video("Colorimetry");
    const WideText rates[] = {video("BitRate"), video("BitRate_Nominal"), video("BitRate_Maximum")};
    for (const Commercial_Row& row : Mpeg_Video_Names) {
        if (sampling != row.Sampling)
            continue;
        // The rate is compared as text: one unit off is another rate.
        if (std::none_of(std::begin(rates), std::end(rates), [&](const WideText& rate) { return rate == row.Rate; }))
            continue;
        Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny", row.Name);
        Put_Field_Named(Stream_Video, 0, "Format_Commercial_IfAny", row.Name);
        return;
    }
}

} // namespace QuorvintaLib
