#include "parsers/audio/File__Tagged_Audio.h"

#include <array>

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t F = 0xFF;

// In Tagged_Audio_Kind order.
constexpr std::array<Tagged_Audio_Frame, std::size_t(Tagged_Audio_Kind::Count)> Frames = {{
    {{'A', 'L', 'S', 0}, {F, F, F, F}, 4, false},
    {{'M', 'A', 'C', ' '}, {F, F, F, F}, 4, false},
    {{'f', 'L', 'a', 'C'}, {F, F, F, F}, 4, true},
    {{'L', 'A', '0', 0}, {F, F, F, 0}, 3, false},
    {{'M', 'P', '+', 0x07}, {F, F, F, 0x0F}, 4, false},
    {{'M', 'P', 'C', 'K'}, {F, F, F, F}, 4, false},
    {{'R', 'K', 'A', 0}, {F, F, F, 0}, 3, false},
    {{'t', 'B', 'a', 'K'}, {F, F, F, F}, 4, false},
    {{'T', 'T', 'A', '1'}, {F, F, F, F}, 4, false},
    {{'w', 'v', 'p', 'k'}, {F, F, F, F}, 4, false},
}};

} // namespace

const Tagged_Audio_Frame& Tagged_Audio_Frame_Of(Tagged_Audio_Kind kind)
{
    const auto index = std::size_t(kind);
    return Frames[index < Frames.size() ? index : 0];
}

File__Tagged_Audio::File__Tagged_Audio(Tagged_Audio_Kind kind) : Frame(Tagged_Audio_Frame_Of(kind))
{
    Owner = this;
}

bool File__Tagged_Audio::Check_File_Header()
{
    if (!Parse_Tag_Block())
        return false; // a leading tag is being read, or too few bytes to tell
    const std::uint64_t needed = Signature_Offset + Frame.Signature_Length;
    if (Sat_Sub(Buffer_Length, Parse_Offset) < needed)
        return false;
    const std::uint8_t* at = Buffer + Parse_Offset + Signature_Offset;
    bool matches = true;
    for (std::uint8_t i = 0; i < Frame.Signature_Length; ++i)
        matches = matches && (at[i] & Frame.Signature_Mask[i]) == Frame.Signature[i];
    if (matches)
        return true;
    if (Frame.Mismatch_Ends_Audio)
        End_Audio_Keep_Tag_Search("Signature");
    else
        Refuse_Format();
    return false;
}

void File__Tagged_Audio::On_Raw_Buffer()
{
    bool at_tag = false;
    const bool told = Check_Sync_Point(0, at_tag);
    if (told && at_tag)
        Parse_Tag_Block();
    // Whatever waits here (the end of the audio for the end-tag search, a tag signature
    // cut by the block's end, a tag that only the input's end can tell) keeps the bytes,
    // so that the buffer grows to hold what is waited for however the input is split.
    const bool more_to_come = Sat_Add(Buffer_Start, Buffer_Length) < Input_Size;
    if (!told && !Tag_In_Progress() && !Jump_Pending() && (Tags_Jump_Pending || more_to_come))
        Ask_More_Data();
}

void File__Tagged_Audio::On_Conclude() { Add_Tag_Sizes(); }

void File__Tagged_Audio::Recognise_Audio()
{
    Confirm_Format();
    // Every parser of the frame merges the tag it kept, not only those of formats known
    // to begin with one: a leading ID3v2 tag of any of them would otherwise be lost.
    Absorb_Kept_Tag();
    Ensure_Audio_Stream();
}

} // namespace QuorvintaLib
