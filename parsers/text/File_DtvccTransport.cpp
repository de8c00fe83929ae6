#include "parsers/text/File_DtvccTransport.h"

#include <cmath>

#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Format_Dvd = 2;

} // namespace

File_DtvccTransport::File_DtvccTransport()
{
    Parser_Name = u"DTVCC Transport";
    Level_Source_Ids[0] = 0xF1;
    Level_Id_Digits[0] = 1;
    Takes_Container_Times = 1;
}

std::unique_ptr<File__Analyze> File_DtvccTransport::Make_Decoder(std::size_t slot) { return Make_Cea_Decoder(slot); }

const char16_t* File_DtvccTransport::Muxing_Mode() const
{
    return Format == Format_Dvd ? u"DVD-Video" : u"DTVCC Transport";
}

void File_DtvccTransport::On_Raw_Buffer()
{
    Start_Payload();
    // ATSC A/53 Part 4 6.2.3 (cc_data), or the DVD-Video caption user data.
    std::uint8_t header = 0;
    Take_U8(header);
    bool process = true;
    std::uint8_t count = 0;
    if (Format == Format_Dvd) {
        count = header & 0x7F;
    } else {
        process = (header & 0x40) != 0;
        count = header & 0x1F;
        Pass_Bytes(1); // em_data
    }

    for (std::uint8_t entry = 0; process && entry < count && Current_Element_Is_Sound(); ++entry) {
        std::uint8_t flags = 0;
        std::uint8_t pair[2] = {0, 0};
        Take_U8(flags);
        Take_U8(pair[0]);
        Take_U8(pair[1]);
        if (!Current_Element_Is_Sound())
            break;
        // The first of the 5 marker bits must be 1 (in DVD-Video also the 2 bits before
        // cc_type); a 0 ends the payload, the pairs already fed stay fed.
        const bool markers = Format == Format_Dvd ? (flags & 0x86) == 0x86 : (flags & 0x80) != 0;
        if (!markers) {
            Distrust_Whole_Element();
            break;
        }
        const bool valid = Format == Format_Dvd || (flags & 0x04) != 0;
        const std::uint8_t cc_type = Format == Format_Dvd ? (flags & 0x01) : (flags & 0x03);
        if (!valid)
            continue;
        const std::size_t slot = cc_type == 3 ? Slot_708 : cc_type;
        if (slot == Slot_708) {
            auto& decoder = static_cast<File_Eia708&>(Decoder_Of(slot));
            if (Aspect_Ratio != 0 && std::isfinite(Aspect_Ratio))
                decoder.Aspect_Ratio = File_Eia708::Usable_Ratio(Aspect_Ratio);
            if (cc_type == 3 && !decoder.Is_Done()) {
                // A packet start: one more pass over what the decoder holds first.
                decoder.Cc_Type = 4;
                Feed_Bytes_Child(&decoder, this, nullptr, 0);
            }
            decoder.Cc_Type = cc_type;
        }
        Feed_Pair(slot, pair);
    }
    // The marker bits after the entries and the rest of the payload are passed over.
    Element_Cursor = Element_Length;
}

} // namespace QuorvintaLib
