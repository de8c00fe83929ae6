/*
 * Takes the fields of the identification packet in byte order, then fills one Audio stream from
 * them if the element is still sound. The channel count serves twice: it sizes the mapping that
 * must be passed, and it indexes Opus_ChannelLayouts for the position texts. Nothing is stored
 * before the last read, so a packet found unsound creates no stream here.
 */
#include "parsers/audio/File_Opus.h"

#include <iterator>


namespace QuorvintaLib {

const Opus_Channel_Layout Opus_ChannelLayouts[9] = {
    {u"", u""},
    {u"Front: C", u"1/0/0"},
    {u"Front: L R", u"2/0/0"},
    {u"Front: L C R", u"2/1/0"},
    {u"Front: L R,   Rear: L R", u"2/2/0"},
    {u"Front: L C R, Rear: L R", u"3/2/0"},
    {u"Front: L C R, Rear: L R, LFE", u"3/2/1"},
    {u"Front: L C R, Side: L R, Rear: C, LFE", u"3/2/2"},
    {u"Front: L C R, Side: L R, Rear: L R, LFE", u"3/2/3"},
};

File_Opus::File_Opus() { Parser_Name = u"Opus"; }

void File_Opus::Read_Identification_Header()
{
    WideText signature;
    std::uint8_t channels = 0, family = 0;
    std::uint32_t sampling_rate = 0;
    Take_Text_Local(8, signature);
    Pass_Bytes(1); // version
    Take_U8(channels);
    Pass_Bytes(2); // pre-skip
    Take_U32_LE(sampling_rate);
    Pass_Bytes(2); // output gain
    Take_U8(family);
    // The mapping is passed only for a nonzero family: 6 channels take 2 + 6 = 8 bytes.
    if (family != 0)
        Pass_Bytes(2 + std::uint64_t(channels)); // stream and coupled counts, the mapping
    Pass_Rest_Of_Element();

    if (Current_Element_Is_Sound()) {
        Confirm_Format();
        Create_Stream(Stream_Audio);
        Put_Field_Named(Stream_Audio, 0, "Format", u"Opus");
        Put_Field_Named(Stream_Audio, 0, "Codec", u"Opus");
        if (!signature.empty()) {
            // The rate of the input before encoding; Opus itself always runs at 48 kHz.
            Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", sampling_rate ? sampling_rate : 48000);
            Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", channels);
        }
        // Family 1 defines up to 8 channels: more have no known positions.
        const bool ordered = (family == 0 && channels <= 2) || family == 1;
        // The size test keeps the index within the nine entries: family 1 with 9 channels, like
        // family 0 with 3, gets no positions.
        if (ordered && channels < std::size(Opus_ChannelLayouts)) {
            const Opus_Channel_Layout& layout = Opus_ChannelLayouts[channels];
            // A text equal to the table's is not put a second time.
            if (Read_Field_Named(Stream_Audio, 0, "ChannelPositions") != layout.Positions)
                Put_Field_Named(Stream_Audio, 0, "ChannelPositions", layout.Positions);
            if (Read_Field_Named(Stream_Audio, 0, "ChannelPositions/String2") != layout.Counts)
                Put_Field_Named(Stream_Audio, 0, "ChannelPositions/String2", layout.Counts);
        }
    }
}

} // namespace QuorvintaLib
