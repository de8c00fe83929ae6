// File_Mk: clusters, SimpleBlock and Block elements with their three lacings (RFC 9559,
// section 10), BlockDuration, and leaving the clusters once every track has what it needs.
#include "parsers/containers/File_Mk.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

constexpr std::size_t Timestamps_Wanted = 41;
constexpr std::uint32_t Blocks_Fed_At_Most = 300;
constexpr std::uint64_t Simple_Block_Id = 0x23; // 0xA3 without its length marker

enum Lacing : std::uint8_t { No_Lacing = 0, Xiph_Lacing = 1, Fixed_Lacing = 2, Ebml_Lacing = 3 };

constexpr std::uint64_t Header_Stripping = 3;

} // namespace

void File_Mk::Open_Cluster()
{
    if (First_Cluster == All_Ones && Level == Segment_Level + 1)
        First_Cluster = Element_Start;
    if (!Clusters_Reached) {
        Tracks_Wanted = 0;
        for (auto& [number, track] : Tracks) {
            track.Wants_Frames = track.Parser && !track.Parser->Is_Done();
            track.Wants_First_Timestamp = track.Stream_Kind == Stream_Video || track.Stream_Kind == Stream_Audio;
            track.Wants_Timestamps = track.Stream_Kind == Stream_Video;
            if (track.Wants_Anything())
                ++Tracks_Wanted;
            // From here on an "A_AAC/" track's blocks are raw frames.
            const Mk_Codec_Row& row = Mk_Codec_Row_Slot(track.Codec);
            if (track.Parser && row.Set_Aac_Mode && track.Stream_Kind == Stream_Audio) {
                const WideText codec_id = Read_Field_Named(Stream_Audio, Position_Of_Track(track), "CodecID");
                if (codec_id.size() >= 6 && std::u16string_view(codec_id).substr(0, 6) == u"A_AAC/")
                    row.Set_Aac_Mode(*track.Parser, 2);
            }
        }
        if (Tracks_Wanted == 0 && !Delivers_Every_Frame()) {
            Stay_In_Element = false;
            Leave_Clusters();
            return;
        }
    }
    Clusters_Reached = true;
    Cluster_Timecode = 0;
}

void File_Mk::Read_Cluster_Timecode()
{
    const std::uint64_t value = Read_Unsigned();
    if (Sound())
        Cluster_Timecode = value;
}

void File_Mk::Open_Block_Group()
{
    Block_Duration = All_Ones;
    Block_Group_Track = All_Ones;
}

void File_Mk::Read_Block_Duration()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound())
        return;
    if (Block_Group_Track == All_Ones) {
        Block_Duration = value; // for the Block that follows
        return;
    }
    const auto found = Tracks.find(Block_Group_Track);
    if (found != Tracks.end())
        ++found->second.Durations[value];
    Block_Group_Track = All_Ones;
}

void File_Mk::Read_Block()
{
    std::uint64_t number = 0;
    Take_Ebml_Size(number);
    if (!Sound())
        return;
    // A track no TrackEntry declared is passed over: no record is made for it, so that
    // blocks of varying numbers cannot grow the table.
    const auto found = Tracks.find(number);
    if (found == Tracks.end())
        return;
    Mk_TrackRecord& track = found->second;
    if (track.Block_Count != 0xFFFFFFFF)
        ++track.Block_Count;
    const bool wanted = track.Wants_Anything();
    if (!wanted && !Delivers_Every_Frame())
        return;

    std::uint16_t relative = 0;
    Take_U16_BE(relative);
    const std::uint64_t block_time = Cluster_Timecode + std::uint64_t(std::int64_t(std::int16_t(relative)));
    if (Sound()) {
        if (track.Wants_First_Timestamp) {
            track.First_Timestamp = block_time;
            track.Wants_First_Timestamp = false;
        }
        if (track.Wants_Timestamps) {
            track.Timestamps.push_back(block_time);
            if (track.Timestamps.size() >= Timestamps_Wanted)
                track.Wants_Timestamps = false;
        }
        if (Block_Duration != All_Ones) {
            ++track.Durations[Block_Duration];
            Block_Duration = All_Ones;
        }
        Block_Group_Track = number;
    }

    if ((track.Wants_Frames || Delivers_Every_Frame()) && Sound())
        Feed_Frames(number, track, block_time);
    Pass_Rest_Of_Element();

    if (wanted && !track.Wants_Anything() && --Tracks_Wanted == 0 && !Delivers_Every_Frame())
        Leave_Clusters();
}

bool File_Mk::Read_Lace_Sizes(std::uint8_t lacing, std::vector<std::uint64_t>& sizes)
{
    sizes.clear();
    if (lacing == No_Lacing) {
        sizes.push_back(Sat_Sub(Element_Length, Element_Cursor));
        return true;
    }
    std::uint8_t count = 0;
    Take_U8(count);
    if (lacing == Fixed_Lacing) {
        const std::uint64_t rest = Sat_Sub(Element_Length, Element_Cursor);
        sizes.assign(std::size_t(count) + 1, rest / (std::uint64_t(count) + 1));
        return Sound();
    }
    if (lacing == Xiph_Lacing) {
        for (std::uint8_t i = 0; i < count && Sound(); ++i) {
            std::uint64_t size = 0;
            std::uint8_t byte = 255;
            while (byte == 255 && Sound()) {
                Take_U8(byte);
                size += byte; // at most 255 per byte of the element: no wrap
            }
            sizes.push_back(size);
        }
    } else {
        std::uint64_t size = 0;
        Take_Ebml_Size(size);
        sizes.push_back(size);
        for (std::uint8_t i = 1; i < count && Sound(); ++i) {
            std::int64_t difference = 0;
            Take_Ebml_Signed(difference);
            // A size below zero, or beyond 2^64, is no size: the lacing is corrupt.
            const __int128 next = __int128(size) + difference;
            if (next < 0 || next > __int128(All_Ones))
                return false;
            size = std::uint64_t(next);
            sizes.push_back(size);
        }
    }
    if (!Sound())
        return false;
    // Every size and the running sum must fit in the rest, compared without an addition
    // that can wrap; the last frame is what is left.
    const std::uint64_t rest = Sat_Sub(Element_Length, Element_Cursor);
    std::uint64_t sum = 0;
    for (std::uint64_t size : sizes) {
        if (size > rest - sum)
            return false;
        sum += size;
    }
    sizes.push_back(rest - sum);
    return true;
}

void File_Mk::Feed_Frames(std::uint64_t track_number, Mk_TrackRecord& track, std::uint64_t block_time)
{
    std::uint8_t flags = 0;
    Take_U8(flags);
    const bool keyframe = Element_Id == Simple_Block_Id && (flags & 0x80) != 0;
    const auto lacing = std::uint8_t((flags >> 1) & 3);
    std::vector<std::uint64_t> sizes;
    if (!Read_Lace_Sizes(lacing, sizes) || !Sound()) {
        track.Wants_Frames = false; // corrupt lacing: this track is fed no more
        return;
    }

    File__Analyze* const parser = track.Parser.get();
    const std::uint64_t element_id = Element_Id;
    const QuorvintaLib::Frame_Info times = Frame_Info;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::uint64_t size = sizes[i];
        if (track.Compression != All_Ones && track.Compression != Header_Stripping)
            track.Wants_Frames = false; // zlib, bzlib, lzo1x: frames are not decompressed
        if (size > Sat_Sub(Element_Length, Element_Cursor))
            track.Wants_Frames = false;
        // A caller taking every frame (the container's frames delivered, the whole file
        // read) gets the frames of a track whose analysis has ended too, and of a track
        // no parser reads; a parser is fed only while it wants them.
        const bool feed = track.Wants_Frames && parser;
        if ((!feed && !Delivers_Every_Frame()) || size > Sat_Sub(Element_Length, Element_Cursor)
            || (track.Compression != All_Ones && track.Compression != Header_Stripping))
            break;
        // The event of each frame carries the track number as its stream id, and the
        // first frame of the block the block time.
        Element_Id = track_number;
        Frame_Info = QuorvintaLib::Frame_Info{};
        if (i == 0 && Timecode_Scale != 0) {
            const unsigned __int128 ns = (unsigned __int128)block_time * Timecode_Scale;
            Frame_Info.Show_Time = ns > All_Ones ? All_Ones : std::uint64_t(ns);
        }
        Frame_Mark = keyframe ? 1 : 0;
        if (track.Compression == Header_Stripping && !track.Strip_Header.empty()) {
            if (feed)
                Feed_Bytes_Child(parser, this, track.Strip_Header.data(), track.Strip_Header.size());
            Emit_Demux_Event(track.Strip_Header.size(), track.Strip_Header.data(), 0);
        }
        Emit_Demux_Event(size, Buffer + Parse_Offset + Element_Cursor, 0);
        Element_Id = element_id;
        if (!feed) {
            Pass_Bytes(size);
            continue;
        }
        Feed_Child_Bytes(parser, size);
        if (parser->Is_Populated() || parser->Is_Done() || track.Block_Count >= Blocks_Fed_At_Most)
            track.Wants_Frames = false;
    }
    Frame_Info = times;
    Frame_Mark = 0;
    Element_Id = element_id;
    Pass_Rest_Of_Element();
}

bool File_Mk::Delivers_Every_Frame() const
{
    return (Demux_Mask & Demux_Level) != 0 && Parse_Speed >= 1.0f;
}

void File_Mk::Leave_Clusters()
{
    std::sort(Seek_Positions.begin(), Seek_Positions.end());
    const std::uint64_t end = Element_Stack[Level].End;
    const auto next = std::upper_bound(Seek_Positions.begin(), Seek_Positions.end(), end);
    if (next != Seek_Positions.end())
        Jump_To_Offset(*next);
    if (!Jump_Pending() && !Is_Done())
        Jump_To_Offset(Segment_End);
}

} // namespace QuorvintaLib
