// File_ChannelGrouping: the channel buffers, the interleaving of a pair and its decision.
// All the work happens on the raw buffer; the framework's element steps see nothing left.
#include "parsers/audio/File_ChannelGrouping.h"

#include <algorithm>
#include <cstring>

#include "config/Options_PerFile.h"
#include "parsers/audio/File_Aes3.h"

namespace QuorvintaLib {

// ---- Buffers -----------------------------------------------------------------------------

Channel_Buffer::Channel_Buffer()
    : Data(std::make_unique<std::uint8_t[]>(Initial_Capacity)), Capacity(Initial_Capacity)
{
}

void Channel_Buffer::Reserve(std::uint64_t needed)
{
    if (needed <= Capacity)
        return;
    const std::uint64_t capacity = std::max(needed, Capacity * 2);
    auto grown = std::make_unique<std::uint8_t[]>(capacity);
    if (Filled)
        std::memcpy(grown.get(), Data.get(), Filled);
    Data = std::move(grown);
    Capacity = capacity;
}

void Channel_Buffer::Append(const std::uint8_t* bytes, std::uint64_t length)
{
    if (!bytes || length == 0)
        return;
    Reserve(File__Analyze::Sat_Add(Filled, length));
    std::memcpy(Data.get() + Filled, bytes, length);
    Filled += length;
}

void Channel_Buffer::Compact()
{
    if (Taken == 0 || Taken < Capacity / 2)
        return;
    const std::uint64_t left = Untaken();
    if (left)
        std::memmove(Data.get(), Data.get() + Taken, left);
    Filled = left;
    Taken = 0;
}

Channel_Group::Channel_Group(std::uint32_t channel_count) : Channels(channel_count), Aes3_Parser(std::make_unique<File_Aes3>()) {}

Channel_Group::~Channel_Group() = default;

// ---- The parser --------------------------------------------------------------------------

File_ChannelGrouping::File_ChannelGrouping()
{
    Parser_Name = u"ChannelGrouping";
    Level_Id_Digits[0] = 0;
    Level_Source_Ids[0] = 0xA7;
    Demux_Level = 2;
    Is_Elementary = true;
}

File_ChannelGrouping::~File_ChannelGrouping() = default;

bool File_ChannelGrouping::Reports() const
{
    return Group && Group->Is_Coded && Group->Reporting_Channel == std::int32_t(Channel_Index);
}

void File_ChannelGrouping::On_Input_Start()
{
    Channel_Count = std::clamp<std::uint32_t>(Channel_Count, 1, Max_Channels);
    // A second channel whose group does not have its channel (a creator's slip) reads
    // alone rather than outside the group's buffers.
    if (Group && Channel_Index >= Group->Channels.size())
        Group.reset();
    if (!Group) {
        if (Channel_Index >= Channel_Count)
            Channel_Count = std::min<std::uint32_t>(Channel_Index + 1, Max_Channels);
        if (Channel_Index >= Channel_Count)
            Channel_Index = 0;
        Group = std::make_shared<Channel_Group>(Channel_Count);
        File_Aes3& aes3 = *Group->Aes3_Parser;
        aes3.Sampling_Rate = Sampling_Rate;
        aes3.Block_Align = Sample_Bytes * Channel_Count;
        aes3.Demux_Under_Grouping = Keep_Pcm_Grouped;
        Element_Id = All_Ones;
        Feed_Start_Child(&aes3, this, Input_Size);
    }
    Confirm_Format();
    if (Config)
        Cut_Frames = Config->Read_Demux_Unpacketize();
}

void File_ChannelGrouping::On_Raw_Buffer()
{
    const std::uint64_t size = Element_Length;
    if (!Group || Channel_Index >= Group->Channels.size()) {
        Pass_Rest_Of_Element(); // fed without being started: nothing to group with
        return;
    }
    File_Aes3& aes3 = *Group->Aes3_Parser;
    if (Bytes_Taken >= size) {
        // Nothing new: the AES3 parser goes on with what it still holds.
        if (aes3.Held_Count != 0)
            Feed_Bytes_Child(&aes3, this, nullptr, 0, true);
        Ask_More_Data();
        return;
    }
    if (Group->Is_Pcm && !Keep_Pcm_Grouped)
        Deliver_Pcm_Block();
    else
        Group_Block();
}

// A PCM track delivers each block as one frame: those held while the group was undecided
// too, each at its own position with its own times and ordinal.
void File_ChannelGrouping::Deliver_Pcm_Block()
{
    Held.Note(*this);
    Bytes_Taken = 0;
    Demux_Level = 2;
    for (const Held_Unit& unit : Held.List()) {
        Frame_Info = unit.Times;
        Frame_Info.Show_Time = Frame_Info.Decode_Time;
        Frame_Number = unit.Frame_Number;
        Held_Units::Emit(*this, Parse_Offset, unit, unit.Length, true);
        ++Frame_Count;
        ++Frame_Count_This_Block;
        if (Frame_Number != All_Ones)
            ++Frame_Number;
    }
    // The times of this block were those of its last unit; older ones are spent.
    Frame_Info_Pending = QuorvintaLib::Frame_Info{};
    Held.Clear();
    Held_Blocks = 0;
    Pass_Rest_Of_Element();
    if (!Is_Populated())
        Enough_Seen();
}

void File_ChannelGrouping::Group_Block()
{
    Channel_Group& group = *Group;
    File_Aes3& aes3 = *group.Aes3_Parser;
    const std::uint64_t size = Element_Length;
    const std::uint8_t* bytes = Buffer + Parse_Offset;

    if (!group.Is_Coded) {
        ++Held_Blocks;
        Held.Note(*this);
    }
    if (Cut_Frames) {
        aes3.Cut_Own_Frames(); // the interleaved stream's frames
        Demux_Level = 4;
    }
    // With no sample size nothing can ever be interleaved: nothing is kept either.
    if (Sample_Bytes != 0)
        group.Channels[Channel_Index].Append(bytes + Bytes_Taken, size - Bytes_Taken);
    Bytes_Taken = group.Decided() ? 0 : size;

    Interleave();
    Drop_Unmatched();
    Feed_Interleaved();

    const bool was_decided = group.Decided();
    if (!was_decided)
        Decide();
    // The description of a coded pair waits until the AES3 parser has found the
    // payload's stream: decided at the first burst, it has none yet.
    if (Reports() && !Is_Populated() && aes3.Count_Items(Stream_Audio) > 0)
        Populate_Streams();

    if (group.Is_Pcm && !was_decided && !Keep_Pcm_Grouped) {
        // This parser decided PCM: what it held goes out now, block by block, rather
        // than being consumed unseen.
        Deliver_Pcm_Block();
    } else if (group.Decided()) {
        Pass_Rest_Of_Element();
        Bytes_Taken = 0;
        Held.Clear();
        Held_Blocks = 0;
    } else {
        Ask_More_Data(); // the framework keeps the buffer and appends the next block
    }

    if (aes3.Is_Done() && !Is_Done() && !Keep_Parsing) {
        if (!Is_Populated())
            Populate_Streams();
        if (!Keep_Parsing && Parse_Speed != 1.0f)
            Conclude_Parsing();
    }

    for (Channel_Buffer& channel : group.Channels)
        channel.Compact();
    group.Interleaved.Compact();
}

void File_ChannelGrouping::Interleave()
{
    Channel_Group& group = *Group;
    if (Sample_Bytes == 0)
        return;
    std::uint64_t m = All_Ones;
    for (const Channel_Buffer& channel : group.Channels)
        m = std::min(m, channel.Untaken());
    if (m < Sample_Bytes)
        return;
    const std::uint64_t samples = m / Sample_Bytes;
    const std::uint64_t moved = samples * Sample_Bytes;
    Channel_Buffer& out = group.Interleaved;
    out.Reserve(Sat_Add(out.Filled, moved * group.Channels.size()));
    std::uint8_t* to = out.Data.get() + out.Filled;
    for (std::uint64_t s = 0; s < samples; ++s)
        for (Channel_Buffer& channel : group.Channels) {
            std::memcpy(to, channel.Data.get() + channel.Taken, Sample_Bytes);
            to += Sample_Bytes;
            channel.Taken += Sample_Bytes;
        }
    out.Filled += moved * group.Channels.size();
}

// Bytes of this channel beyond what its partners can still match are dropped, oldest
// first, in whole samples.
void File_ChannelGrouping::Drop_Unmatched()
{
    Channel_Group& group = *Group;
    if (group.Channels.size() < 2)
        return;
    std::uint64_t partners = All_Ones;
    for (std::uint32_t c = 0; c < group.Channels.size(); ++c)
        if (c != Channel_Index)
            partners = std::min(partners, group.Channels[c].Untaken());
    Channel_Buffer& mine = group.Channels[Channel_Index];
    const std::uint64_t limit = Sat_Add(partners, Max_Unmatched_Bytes);
    if (mine.Untaken() <= limit)
        return;
    std::uint64_t drop = mine.Untaken() - limit;
    if (const std::uint64_t part = Sample_Bytes != 0 ? drop % Sample_Bytes : 0)
        drop = std::min(drop + (Sample_Bytes - part), mine.Untaken());
    mine.Taken += drop;
}

void File_ChannelGrouping::Feed_Interleaved()
{
    Channel_Group& group = *Group;
    Channel_Buffer& out = group.Interleaved;
    if (out.Untaken() == 0)
        return;
    File_Aes3& aes3 = *group.Aes3_Parser;
    aes3.Frame_Info = Frame_Info_Pending.Decode_Time != All_Ones ? Frame_Info_Pending : Frame_Info;
    const std::uint64_t length = out.Untaken();
    out.Taken = out.Filled;
    // The interleaved stream is made here: the AES3 parser counts positions in it.
    Feed_Bytes_Child(&aes3, this, out.Data.get() + out.Filled - length, std::size_t(length), true);
}

void File_ChannelGrouping::Decide()
{
    Channel_Group& group = *Group;
    File_Aes3& aes3 = *group.Aes3_Parser;
    if (!Is_Populated() && aes3.Is_Recognised()) {
        const WideText format =
            aes3.Count_Items(Stream_Audio) > 0 ? aes3.Read_Field_Named(Stream_Audio, 0, "Format") : WideText();
        if (format == u"PCM") {
            group.Is_Pcm = true;
        } else {
            group.Is_Coded = true;
            if (group.Reporting_Channel < 0)
                group.Reporting_Channel = std::int32_t(Channel_Index);
            Bytes_Taken = 0;
        }
    } else if (group.Interleaved.Filled == 0 && Held_Blocks >= 2) {
        group.Is_Pcm = true; // the other channel delivered nothing that could be interleaved
    }
}

void File_ChannelGrouping::On_Populate_Streams()
{
    File_Aes3* aes3 = Group ? Group->Aes3_Parser.get() : nullptr;
    // Described before the AES3 parser found the payload's stream (the container ends
    // early): the AES3 parser is finished first, so that what it found is not lost.
    if (aes3 && Reports() && aes3->Count_Items(Stream_Audio) == 0 && !aes3->Is_Done())
        Conclude_Child(this, aes3);

    const WideText format =
        aes3 && aes3->Count_Items(Stream_Audio) > 0 ? aes3->Read_Field_Named(Stream_Audio, 0, "Format") : WideText();
    if (!format.empty() && format != u"PCM") {
        if (!Group->Is_Coded)
            return;
        Put_Field_Named(Stream_General, 0, "Format", u"ChannelGrouping");
        if (Reports()) {
            aes3->Populate_Streams();
            Absorb_Parser_Streams(aes3);
        }
        return;
    }
    Put_Field_Named(Stream_General, 0, "Format", u"PCM");
    const std::int32_t created = Create_Stream(Stream_Audio);
    if (created < 0)
        return;
    const auto position = std::uint32_t(created);
    Put_Field_Named(Stream_Audio, position, "Format", u"PCM");
    Put_Field_Named(Stream_Audio, position, "Codec", u"PCM");
    Put_Field_Named(Stream_Audio, position, "BitRate_Mode", u"CBR");
    if (Endianness == 'B')
        Put_Field_Named(Stream_Audio, position, "Format_Settings_Endianness", u"Big");
    else if (Endianness == 'L')
        Put_Field_Named(Stream_Audio, position, "Format_Settings_Endianness", u"Little");
}

void File_ChannelGrouping::On_Conclude()
{
    if (Reports())
        Conclude_Child(this, Group->Aes3_Parser.get());
    Deliver_Held_Blocks();
}

// A track whose group is not coded and that ends, or is reset, while it still holds
// blocks (its partner never came, or they came before the decision) delivers them, each
// as its frame, rather than dropping them unseen.
void File_ChannelGrouping::Deliver_Held_Blocks()
{
    if (!Group || Group->Is_Coded || Keep_Pcm_Grouped || Bytes_Taken == 0 || Held.Empty() || !Buffer
        || Bytes_Taken > Buffer_Length || Held.Bytes() > Buffer_Length)
        return;
    const std::uint64_t parse_offset = Parse_Offset;
    Parse_Offset = 0;
    Element_Cursor = Element_Length = 0;
    Deliver_Pcm_Block();
    Parse_Offset = parse_offset;
}

void File_ChannelGrouping::On_Position_Reset()
{
    if (!Group)
        return;
    Deliver_Held_Blocks();
    Held.Clear();
    Held_Blocks = 0;
    Group->Aes3_Parser->Reset_Position();
    Bytes_Taken = 0;
    Group->Interleaved.Clear();
    for (Channel_Buffer& channel : Group->Channels)
        channel.Clear();
}

} // namespace QuorvintaLib
