// Recognition, population and conclusion, with the events they send.
#include <algorithm>

#include "config/Event_Records.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"

namespace QuorvintaLib {

void File__Analyze::Confirm_Format()
{
    if (Is_Recognised() || Is_Done())
        return;
    Status |= Status_Recognised;

    if (!Stream_Values || Count_Items(Stream_General) == 0) {
        if (!Stream_Values) {
            Stream_Values = new StreamValueTable;
            Stream_Extras = new StreamExtraTable;
            Owns_Stream_Tables = true;
        }
        Create_Stream(Stream_General);
        On_Format_Confirmed();
    }

    if (Is_Child || !Config)
        return;

    Accepted_Event event{};
    event.Event_Word = Accepted_Event_Word;
    const std::string name = Parser_Name.Encode_Local();
    std::memcpy(event.Parser_Name, name.data(), std::min<std::size_t>(name.size(), sizeof event.Parser_Name - 1));
    Config->Deliver_Event(&event, sizeof event);

    if (!No_Pause_On_Accept && Config->Read_NextPacket() && Config->Has_Event_Receiver())
        Set_Frame_Pending(true);
}

void File__Analyze::Refuse_Inline()
{
    Status &= ~Status_Recognised;
    Status |= Status_Done;
    Remove_All_Streams();
}

void File__Analyze::Refuse_Format() { Refuse_Inline(); }

void File__Analyze::Remove_All_Streams()
{
    if (Stream_Values)
        for (auto& kind : Stream_Values->Kinds)
            kind.clear();
    if (Stream_Extras)
        for (auto& kind : Stream_Extras->Kinds)
            kind.clear();
}

void File__Analyze::Populate_Streams()
{
    if (!Is_Recognised() || Is_Populated() || Is_Done())
        return;
    On_Populate_Streams();
    Status |= Status_Populated | Status_Changed;

    // Without a size (pushed input) a bit rate can only come from the times seen. A show
    // time before the first one (pictures reordered, a clock restart) spans no time forward:
    // it gives no rate rather than one computed from a wrapped difference.
    if (Input_Size == All_Ones && Frame_Info.Show_Time != All_Ones && First_Show_Time != All_Ones
        && Frame_Info.Show_Time > First_Show_Time && Last_Kind != Stream_General && Last_Kind < Stream_None) {
        const std::uint64_t span = Frame_Info.Show_Time - First_Show_Time;
        // Bytes x 8 x 10^9 / ns, in 128 bits so that large byte counts do not wrap.
        const unsigned __int128 product = static_cast<unsigned __int128>(Bytes_Reached()) * 8000000000ull;
        const unsigned __int128 rate = product / span;
        const std::uint64_t bit_rate = rate > All_Ones ? All_Ones : std::uint64_t(rate);
        Put_Field_Named_U64(Last_Kind, 0, "BitRate_Instantaneous", bit_rate, false);
        if (Stream_Extras && !Stream_Extras->Kinds[Last_Kind].empty()) {
            auto& extras = Stream_Extras->Kinds[Last_Kind][0];
            for (auto& row : extras)
                if (!row.empty() && row[0] == u"BitRate_Instantaneous") {
                    if (row.size() < 4)
                        row.resize(4);
                    row[3] = u"N NI";
                }
        }
    }
}

void File__Analyze::Refresh_Streams()
{
    On_Refresh_Streams();
    Status &= ~(Status_Changed | Status_Kind_Changed_Mask);
}

void File__Analyze::Enough_Seen()
{
    if (Is_Done() || Keep_Parsing)
        return;
    if (!Is_Populated())
        Populate_Streams();
    if (!Keep_Parsing && Parse_Speed != 1.0f)
        Conclude_Parsing();
}

void File__Analyze::Conclude_Parsing()
{
    if (Is_Done())
        return;
    Make_Deferred_Reading();
    if (Is_Done())
        return;
    if (!Is_Recognised() && Input_End_Parsed)
        On_Input_End();
    WideText own_size; // what the parser's conclusion left in the field below
    if (Is_Recognised()) {
        // A frame delivered in next-packet mode pauses the conclusion; it runs again from
        // the start when the caller comes back.
        Populate_Streams();
        if (Frame_Pending())
            return;
        On_Conclude();
        {
            const StreamCategory kind = Last_Kind == Stream_Text ? Stream_Video : Last_Kind;
            if (kind < Stream_None)
                own_size = Read_Field_Named(kind, 0, "StreamSize");
        }
        Close_Index();
        if (Frame_Pending())
            return;
        if (Status & Status_Changed) {
            Refresh_Streams();
            if (Is_Child)
                Status |= Status_Changed; // so that the parent sees the change
        }
        if (Frame_Pending())
            return;
        Settle_Streams_Global();
        if (Frame_Pending())
            return;
    }
    Status |= Status_Done;

    // Inside a pass the bytes it has reached count too: the size must not depend on
    // where the blocks were cut. A size the parser measured itself (the audio between
    // the tags of an audio file) is the stream's, and the bytes of tags are not.
    const std::uint64_t stream_size = Sat_Sub(Bytes_Reached(), Tag_Bytes_Parsed);
    if (Parse_Speed == 1.0f && Is_Elementary && stream_size != 0) {
        if (Last_Kind == Stream_Text)
            Last_Kind = Stream_Video;
        if (own_size.empty() || own_size.Parse_U64() == Concluded_Stream_Size) {
            Put_Field_Named_U64(Last_Kind, 0, "StreamSize", stream_size, true);
            Concluded_Stream_Size = stream_size;
        }
    }
}

} // namespace QuorvintaLib
