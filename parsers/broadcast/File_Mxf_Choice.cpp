// File_Mxf: the sub-parser of each essence, chosen from the picture coding or sound
// compression label of its descriptor, then from its essence container label (SMPTE
// 379M mappings), and when these give none, from the essence element key itself (the
// item and element types of SMPTE 379M and SMPTE 326M content packages). Each maker
// says whether the essence is video or audio and records the settings it makes on its
// sub-parser.
//
// The classes the makers give are listed in one table; a class that is not built yet
// has no row, and its makers give a stand-in instead: a plain parser that is recognised
// and populated at once and changes no demux setting, so that File_Mxf still delivers
// the essence itself.
#include "parsers/broadcast/File_Mxf.h"

#include <array>

#include "framework/File_Unknown.h"
#include "parsers/audio/File_Aac.h"
#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/File_Aes3.h"
#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/broadcast/File_DvDif.h"
#include "parsers/image_archive/File_Jpeg.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/File_Vc3.h"

namespace QuorvintaLib {

namespace {

using Kind = File_Mxf::Essence_Parser;
using Parser_Ptr = File_Mxf::Parser_Ptr;

Parser_Ptr Make_Bare(File_Mxf&, const File_Mxf::Parser_Choice&) { return std::make_shared<File__Analyze>(); }

Parser_Ptr Make_DvDif(File_Mxf&, const File_Mxf::Parser_Choice&) { return std::make_shared<File_DvDif>(); }

Parser_Ptr Make_Avc(File_Mxf&, const File_Mxf::Parser_Choice&) { return std::make_shared<File_Avc>(); }

Parser_Ptr Make_Mpeg4v(File_Mxf&, const File_Mxf::Parser_Choice& choice)
{
    auto mpeg4v = std::make_shared<File_Mpeg4v>();
    if (choice.Start_Synchronised) {
        // The essence starts on its headers: synchronised at once, and groups of VOP and
        // VOPs read even before a video object layer.
        mpeg4v->On_First_Sync();
        mpeg4v->Wanted_Start_Codes[0xB3] = true;
        mpeg4v->Wanted_Start_Codes[0xB6] = true;
    }
    return mpeg4v;
}

Parser_Ptr Make_Mpegv(File_Mxf& owner, const File_Mxf::Parser_Choice& choice)
{
    auto mpegv = std::make_shared<File_Mpegv>();
    // The sub-parser gets the address of the owner's Shared_Ancillary member, not its present
    // value. An ancillary parser that Make_Parser_Gc_Data creates later is therefore still reached
    // through it, and the owner has to outlive this parser for as long as the pointer is used.
    if (choice.Gets_Shared_Ancillary)
        mpegv->Container_Ancillary = &owner.Shared_Ancillary;
    return mpegv;
}

Parser_Ptr Make_Jpeg(File_Mxf&, const File_Mxf::Parser_Choice& choice)
{
    auto jpeg = std::make_shared<File_Jpeg>();
    // The same class serves still images and video, so the kind has to be told from outside.
    // Make_Parser_Jpeg sets Video_Kind, which gives Stream_Video.
    jpeg->Target_Kind = choice.Video_Kind ? Stream_Video : Stream_Image;
    jpeg->Interlaced = choice.Interlaced;
    return jpeg;
}

Parser_Ptr Make_Vc3(File_Mxf&, const File_Mxf::Parser_Choice&) { return std::make_shared<File_Vc3>(); }
// Its picture settings come from the first video descriptor, as the packets are fed.
Parser_Ptr Make_Ancillary(File_Mxf&, const File_Mxf::Parser_Choice&) { return std::make_shared<File_Ancillary>(); }
Parser_Ptr Make_Aac(File_Mxf&, const File_Mxf::Parser_Choice&) { return std::make_shared<File_Aac>(); }
Parser_Ptr Make_Ac3(File_Mxf&, const File_Mxf::Parser_Choice&) { return std::make_shared<File_Ac3>(); }
Parser_Ptr Make_Mpega(File_Mxf&, const File_Mxf::Parser_Choice&) { return std::make_shared<File_Mpega>(); }

// One channel of a pair of mono sound tracks; the second shares the first one's group.
Parser_Ptr Make_Channel_Grouping(File_Mxf& owner, const File_Mxf::Parser_Choice& choice)
{
    auto grouping = std::make_shared<File_ChannelGrouping>();
    grouping->Channel_Index = choice.Channel_Position;
    grouping->Channel_Count = choice.Group_Channels;
    grouping->Sampling_Rate = choice.Sampling_Rate;
    grouping->Sample_Bytes = choice.Bytes_Per_Channel_Sample;
    grouping->Endianness = choice.Byte_Order;
    if (choice.Unpacketize) // delivered unpacketized: the sound parsers deliver their own
        grouping->Cut_Own_Frames();
    // Position 1 is the second channel of a pair. It looks up the essence recorded in
    // Group_First_Track and takes over its Group, so that both parsers work on one group. If that
    // essence is gone, or its parser is null or of another class, the cast gives null and this
    // parser keeps the group it was constructed with.
    if (choice.Channel_Position != 0) {
        const auto first = owner.Essences.find(choice.Group_First_Track);
        if (first != owner.Essences.end())
            if (const auto* partner = dynamic_cast<const File_ChannelGrouping*>(first->second.Parser.get()))
                grouping->Group = partner->Group;
    }
    return grouping;
}

// D-10 sound elements (SMPTE 331M) and the other sound essences: the descriptor's
// settings.
Parser_Ptr Make_Aes3(File_Mxf&, const File_Mxf::Parser_Choice& choice)
{
    // Serves both the D10_Audio and the Pcm kinds. The first sets Element_Mode and the bit depth,
    // the second the block alignment and channel count; what a maker leaves unset arrives here as
    // the default of Parser_Choice.
    auto aes3 = std::make_shared<File_Aes3>();
    aes3->From_Mxf_Element = choice.Element_Mode;
    aes3->Quantization_Bits = choice.Quantization_Bits;
    aes3->Sampling_Rate = choice.Sampling_Rate;
    aes3->Block_Align = choice.Block_Align;
    aes3->Channel_Count = choice.Channel_Count;
    aes3->Endianness = choice.Byte_Order;
    if (choice.Unpacketize)
        aes3->Cut_Own_Frames();
    return aes3;
}

Parser_Ptr Make_Nested_Mxf(File_Mxf& owner, const File_Mxf::Parser_Choice&)
{
    auto nested = std::make_shared<File_Mxf>();
    // The child sits one level deeper than its owner. Make_Parser_Gc_System compares this depth
    // with Maximum_Nesting, so without the increment a file of nested system items could create
    // parsers without end.
    nested->Nesting_Depth = owner.Nesting_Depth + 1;
    return nested;
}

// Uncompressed pictures and A-law: a placeholder that carries the one stream whose
// format the label gives.
Parser_Ptr Make_Placeholder(File_Mxf& owner, StreamCategory kind, const char16_t* format)
{
    auto placeholder = std::make_shared<File_Unknown>();
    File__Analyze::Feed_Start_Child(placeholder.get(), &owner, owner.Input_Size);
    const std::int32_t position = placeholder->Create_Stream(kind);
    // A negative position means that no stream was created; the cast to unsigned would turn it
    // into a huge index, so the format is then left out and the placeholder is returned without
    // it.
    if (position >= 0)
        placeholder->Put_Field_Named(kind, std::uint32_t(position), "Format", format);
    return placeholder;
}
Parser_Ptr Make_Yuv(File_Mxf& owner, const File_Mxf::Parser_Choice&) { return Make_Placeholder(owner, Stream_Video, u"YUV"); }
Parser_Ptr Make_Rgb(File_Mxf& owner, const File_Mxf::Parser_Choice&) { return Make_Placeholder(owner, Stream_Video, u"RV24"); }
Parser_Ptr Make_Alaw(File_Mxf& owner, const File_Mxf::Parser_Choice&) { return Make_Placeholder(owner, Stream_Audio, u"Alaw"); }

// The classes built so far. The issue that builds one of the others adds its row: its
// factory makes the settings that the choice records.
struct Sub_Parser_Class {
    // The key by which Class_Of finds the row. Each kind has at most one row, since the search
    // stops at the first match.
    Kind Parser_Kind;
    // Called by Build_Sub_Parser with the choice already complete. It reads the settings and
    // returns a new parser; recording the choice in the essence is not its task.
    Parser_Ptr (*Make)(File_Mxf& owner, const File_Mxf::Parser_Choice& choice);
    bool Cuts_Frames; // can cut a clip-wrapped essence into frames itself
};
constexpr Sub_Parser_Class Sub_Parser_Classes[] = {
    {Kind::Bare, &Make_Bare, false},
    {Kind::DvDif, &Make_DvDif, true},
    {Kind::Avc, &Make_Avc, false},
    {Kind::Mpeg4v, &Make_Mpeg4v, true},
    {Kind::Mpegv, &Make_Mpegv, true},
    {Kind::Jpeg, &Make_Jpeg, false},
    {Kind::Vc3, &Make_Vc3, true},
    {Kind::Aac, &Make_Aac, true},
    {Kind::Ac3, &Make_Ac3, true},
    {Kind::Mpega, &Make_Mpega, true},
    {Kind::D10_Audio, &Make_Aes3, false},
    {Kind::Pcm, &Make_Aes3, false},
    {Kind::Yuv, &Make_Yuv, false},
    {Kind::Rgb, &Make_Rgb, false},
    {Kind::Alaw, &Make_Alaw, false},
    {Kind::ChannelGrouping, &Make_Channel_Grouping, false},
    {Kind::Mxf, &Make_Nested_Mxf, false},
    {Kind::Ancillary, &Make_Ancillary, false},
};

// Null is a normal result here, meaning that the kind has no class in the table; callers must test
// it before using the row.
const Sub_Parser_Class* Class_Of(Kind kind)
{
    for (const Sub_Parser_Class& row : Sub_Parser_Classes)
        if (row.Parser_Kind == kind)
            return &row;
    return nullptr;
}

// Unpacks a label into an array, so that the row tables can be compared by byte index, counted
// from 0 as in their comments.
std::array<std::uint8_t, 16> Bytes_Of(const OrnLib::Unsigned128& label)
{
    std::array<std::uint8_t, 16> out{};
    for (unsigned i = 0; i < 16; ++i)
        out[i] = File_Mxf::Label_Byte(label, i);
    return out;
}

// Coding labels with byte 8 = 04: bytes 9 to 11, then a range for each of bytes 12 to 14.
struct Compression_Row {
    // These three bytes must match exactly; the ranges below include both of their ends, and 00 to
    // FF accepts every value.
    std::uint8_t B9, B10, B11;
    std::uint8_t B12_First, B12_Last, B13_First, B13_Last, B14_First, B14_Last;
    File_Mxf::Maker Make;
};
// No two rows accept the same label, so their order does not matter; a new row that overlaps an
// old one would make it matter, as the first match wins. For example, bytes 9 to 14 of 02 02 02 03
// 02 05 pass the row whose byte 14 runs from 04 to 06 and give Make_Parser_Mpega.
constexpr Compression_Row Compression_Rows[] = {
    {0x01, 0x02, 0x01, 0x01, 0x01, 0x00, 0xFF, 0x00, 0xFF, &File_Mxf::Make_Parser_Yuv},
    {0x01, 0x02, 0x01, 0x7F, 0x7F, 0x00, 0xFF, 0x00, 0xFF, &File_Mxf::Make_Parser_Rgb},
    {0x01, 0x02, 0x02, 0x01, 0x01, 0x01, 0x04, 0x00, 0xFF, &File_Mxf::Make_Parser_Mpegv},
    {0x01, 0x02, 0x02, 0x01, 0x01, 0x11, 0x11, 0x00, 0xFF, &File_Mxf::Make_Parser_Mpegv},
    {0x01, 0x02, 0x02, 0x01, 0x01, 0x20, 0x20, 0x00, 0xFF, &File_Mxf::Make_Parser_Mpeg4v},
    // H.264 by profile (31) and the intra profiles (32), SMPTE ST 381-3.
    {0x01, 0x02, 0x02, 0x01, 0x01, 0x31, 0x32, 0x00, 0xFF, &File_Mxf::Make_Parser_Avc},
    {0x01, 0x02, 0x02, 0x02, 0x02, 0x00, 0xFF, 0x00, 0xFF, &File_Mxf::Make_Parser_DvDif},
    {0x01, 0x02, 0x02, 0x03, 0x03, 0x01, 0x01, 0x00, 0xFF, &File_Mxf::Make_Parser_Jpeg},
    {0x01, 0x02, 0x02, 0x71, 0x71, 0x00, 0xFF, 0x00, 0xFF, &File_Mxf::Make_Parser_Vc3},
    {0x02, 0x02, 0x01, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, &File_Mxf::Make_Parser_Pcm},
    {0x02, 0x02, 0x02, 0x03, 0x03, 0x01, 0x01, 0x01, 0x01, &File_Mxf::Make_Parser_Alaw_Or_Pcm},
    {0x02, 0x02, 0x02, 0x03, 0x03, 0x01, 0x01, 0x10, 0x10, &File_Mxf::Make_Parser_Pcm},
    {0x02, 0x02, 0x02, 0x03, 0x03, 0x02, 0x02, 0x01, 0x01, &File_Mxf::Make_Parser_Ac3},
    {0x02, 0x02, 0x02, 0x03, 0x03, 0x02, 0x02, 0x04, 0x06, &File_Mxf::Make_Parser_Mpega},
    {0x02, 0x02, 0x02, 0x03, 0x03, 0x02, 0x02, 0x1C, 0x1C, &File_Mxf::Make_Parser_ChannelGrouping},
    {0x02, 0x02, 0x02, 0x03, 0x03, 0x03, 0x03, 0x01, 0x01, &File_Mxf::Make_Parser_Aac},
    {0x02, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x01, 0x08, &File_Mxf::Make_Parser_Aac},
};

// Essence container labels: bytes 8 to 13 (bytes 0 to 7 are not tested).
struct Container_Row {
    // Bytes[i] is compared with byte 8 + i of the label, without ranges. Bytes 14 and 15 are not
    // tested either, so labels that differ there share a maker.
    std::uint8_t Bytes[6];
    File_Mxf::Maker Make;
};
// The last byte of a row tells the mappings of one family apart: 0D 01 03 01 02 0C leads to JPEG,
// the same bytes ending in 10 to AVC. The row starting with 0E has its own family, so its final 06
// does not clash with the sound mapping 06.
constexpr Container_Row Container_Rows[] = {
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x01}, &File_Mxf::Make_Parser_D10_By_Kind},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x05}, &File_Mxf::Make_Parser_Yuv},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x06}, &File_Mxf::Make_Parser_Pcm_By_Channels},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x0A}, &File_Mxf::Make_Parser_Alaw},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x0C}, &File_Mxf::Make_Parser_Jpeg},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x10}, &File_Mxf::Make_Parser_Avc},
    {{0x0D, 0x01, 0x03, 0x01, 0x02, 0x11}, &File_Mxf::Make_Parser_Vc3},
    {{0x0E, 0x04, 0x03, 0x01, 0x02, 0x06}, &File_Mxf::Make_Parser_Vc3},
};

// SMPTE generic container and content package items, by item type (key byte 12).
using Key_Maker = void (File_Mxf::*)(File_Mxf::Essence&, const File_Mxf::Descriptor*);
// W2 is the third 32-bit word of the element key, bytes 8 to 11, and has to match together with
// the item type. The makers named here set essence.Parser themselves and return nothing, unlike
// the makers of the label tables.
struct Item_Row {
    std::uint32_t W2;
    std::uint8_t Item_Type;
    Key_Maker Make;
    // When false, the maker receives a null descriptor even if the caller had one, so the settings
    // that would be read from it keep their defaults.
    bool With_Descriptor;
};
constexpr Item_Row Item_Rows[] = {
    {0x0D010301, 0x05, &File_Mxf::Make_Parser_Cp_Picture, false},
    {0x0D010301, 0x06, &File_Mxf::Make_Parser_Cp_Sound, true},
    {0x0D010301, 0x07, &File_Mxf::Make_Parser_Cp_Data, false},
    {0x0D010301, 0x14, &File_Mxf::Make_Parser_Gc_System, false},
    {0x0D010301, 0x15, &File_Mxf::Make_Parser_Gc_Picture, true},
    {0x0D010301, 0x16, &File_Mxf::Make_Parser_Gc_Sound, false},
    {0x0D010301, 0x17, &File_Mxf::Make_Parser_Gc_Data, false},
    {0x0D010301, 0x18, &File_Mxf::Make_Parser_Gc_Compound, false},
    {0x0E040301, 0x15, &File_Mxf::Make_Parser_Private_Picture, false},
};

// The element types (key byte 14) of one item family: a range, its maker, and the
// first element type of a Frame, Clip, Custom wrapping triple (0: no wrapping info).
struct Element_Row {
    // Both ends belong to the range. Element types outside all the rows of a table get a bare
    // parser.
    std::uint8_t First, Last;
    File_Mxf::Maker Make;
    std::uint8_t Wrapping_Base;
};
constexpr Element_Row Cp_Picture_Rows[] = {{0x01, 0x01, &File_Mxf::Make_Parser_Mpegv, 0}};
constexpr Element_Row Cp_Sound_Rows[] = {{0x10, 0x10, &File_Mxf::Make_Parser_D10_Audio, 0}};
// Types 05 to 07 are one coding in three wrappings: with the base 05, type 05 is Frame, 06 is Clip
// and 07 is Custom. The rows with base 0 record no wrapping.
constexpr Element_Row Gc_Picture_Rows[] = {
    {0x01, 0x01, &File_Mxf::Make_Parser_Rgb, 0},     {0x02, 0x02, &File_Mxf::Make_Parser_Yuv, 0},
    {0x05, 0x07, &File_Mxf::Make_Parser_Mpegv, 0x05}, {0x08, 0x08, &File_Mxf::Make_Parser_Jpeg, 0},
    {0x0D, 0x0D, &File_Mxf::Make_Parser_Vc3, 0},
};
constexpr Element_Row Gc_Sound_Rows[] = {
    {0x01, 0x04, &File_Mxf::Make_Parser_Pcm, 0},
    {0x05, 0x05, &File_Mxf::Make_Parser_Mpega, 0},
    {0x08, 0x0A, &File_Mxf::Make_Parser_Alaw, 0x08},
};
constexpr Element_Row Gc_Compound_Rows[] = {{0x01, 0x02, &File_Mxf::Make_Parser_DvDif, 0}};
constexpr Element_Row Private_Picture_Rows[] = {{0x05, 0x07, &File_Mxf::Make_Parser_Vc3, 0x05}};

// The order is fixed by the subtraction in Make_By_Element_Type: the distance from the wrapping
// base is the index into this array.
constexpr const char16_t* Wrapping_Names[] = {u"Frame", u"Clip", u"Custom"};

// Leaves out untouched when it returns false, that is for a null descriptor, an absent field or an
// empty one. Callers pass an uninitialised variable and may read it only after a true result.
bool Info_Number(const File_Mxf::Descriptor* descriptor, const char* name, std::uint64_t& out)
{
    if (!descriptor)
        return false;
    const auto it = descriptor->Infos.find(name);
    if (it == descriptor->Infos.end() || it->second.empty())
        return false;
    out = it->second.Parse_U64();
    return true;
}

// An absent descriptor or field counts as not equal, so callers get their other case by default:
// little-endian byte order, or not interlaced.
bool Info_Is(const File_Mxf::Descriptor* descriptor, const char* name, const char16_t* value)
{
    if (!descriptor)
        return false;
    const auto it = descriptor->Infos.find(name);
    return it != descriptor->Infos.end() && it->second == value;
}

} // namespace

// ---- Building ----------------------------------------------------------------------------

bool File_Mxf::Cuts_Own_Frames(const Parser_Choice& choice)
{
    // Answers from the kind alone, so it can be asked of a choice before or after its parser is
    // built.
    const Sub_Parser_Class* row = Class_Of(choice.Kind);
    return row && row->Cuts_Frames;
}

File_Mxf::Parser_Ptr File_Mxf::Build_Sub_Parser(Essence& essence, const Parser_Choice& choice)
{
    // The choice is stored before the factory runs, and replaces whatever an earlier attempt left
    // in the essence. Stand_In is then set on the stored copy, so the essence tells afterwards
    // whether a real class was found.
    essence.Choice = choice;
    if (const Sub_Parser_Class* row = Class_Of(choice.Kind)) {
        essence.Choice.Stand_In = false;
        return row->Make(*this, choice);
    }
    essence.Choice.Stand_In = true;
    auto stand_in = std::make_shared<File__Analyze>();
    stand_in->Status |= Status_Recognised | Status_Populated;
    return stand_in;
}

// ---- Choice by label ---------------------------------------------------------------------

File_Mxf::Parser_Ptr File_Mxf::Choose_Parser_By_Compression(const Descriptor& descriptor, Essence& essence)
{
    const auto b = Bytes_Of(descriptor.EssenceCompression);
    // Byte 7, the registry version in SMPTE labels, is left out of the test, so the same coding is
    // recognised whichever version its label carries.
    const bool smpte = b[0] == 0x06 && b[1] == 0x0E && b[2] == 0x2B && b[3] == 0x34 && b[4] == 0x04 && b[5] == 0x01
                       && b[6] == 0x01;
    // Only a label with this prefix and 04 in byte 8 is looked up in Compression_Rows; any other
    // hands the decision to the container label.
    if (!smpte || b[8] != 0x04)
        return Choose_Parser_By_Container(descriptor, essence);
    // A coding label of the registry: no fallback to the container label.
    for (const Compression_Row& row : Compression_Rows)
        if (b[9] == row.B9 && b[10] == row.B10 && b[11] == row.B11 && b[12] >= row.B12_First && b[12] <= row.B12_Last
            && b[13] >= row.B13_First && b[13] <= row.B13_Last && b[14] >= row.B14_First && b[14] <= row.B14_Last)
            return (this->*row.Make)(essence, &descriptor);
    // No maker has run at this point, so the essence keeps its stream kind and its choice as they
    // were.
    return nullptr;
}

File_Mxf::Parser_Ptr File_Mxf::Choose_Parser_By_Container(const Descriptor& descriptor, Essence& essence)
{
    const auto b = Bytes_Of(descriptor.EssenceContainer);
    for (const Container_Row& row : Container_Rows) {
        bool match = true;
        // The match flag is part of the loop condition, so the comparison ends at the first byte
        // that differs.
        for (unsigned i = 0; i < 6 && match; ++i)
            match = b[8 + i] == row.Bytes[i];
        if (match)
            return (this->*row.Make)(essence, &descriptor);
    }
    return nullptr; // DV (mapping 02) among them: it is not chosen by its container label
}

// ---- Choice by key -----------------------------------------------------------------------

void File_Mxf::Choose_Parser_By_Key(Essence& essence, const Descriptor* descriptor)
{
    // The last key word holds bytes 12 to 15: item type, element count, element type and element
    // number. For example 0x15010601 gives item type 15 here, element type 06 in
    // Make_By_Element_Type and element number 01 in Set_Key_Family_Kind.
    const std::uint8_t item_type = std::uint8_t(Current_Key[3] >> 24);
    for (const Item_Row& row : Item_Rows)
        if (Current_Key[2] == row.W2 && item_type == row.Item_Type) {
            (this->*row.Make)(essence, row.With_Descriptor ? descriptor : nullptr);
            return;
        }
    // An unknown item still gets a bare parser, where the choices by label return null. A null
    // parser can come out of the choice by key as well, but from the item makers that set it on
    // purpose.
    essence.Parser = Make_Parser_Bare(essence, descriptor);
}

// Takes the stream kind from the item family and the position from the lowest key byte, the
// element number. It runs before the element type is looked at, so an element that ends up with a
// bare parser still has both.
void File_Mxf::Set_Key_Family_Kind(Essence& essence, StreamCategory kind)
{
    essence.StreamKind = kind;
    essence.StreamPos = std::int32_t(Current_Key[3] & 0xFF);
}

void File_Mxf::Set_Wrapping_Info(Essence& essence, std::uint8_t wrapping) const
{
    // The bound keeps an index past the three names from being used; the essence then simply gets
    // no wrapping field.
    if (wrapping < std::size(Wrapping_Names))
        essence.Infos["Format_Settings_Wrapping"] = Wrapping_Names[wrapping];
}

namespace {

// The table is taken by reference to an array so that its length N is deduced and the loop covers
// each row, whatever the size of the family's table. The first row whose range holds the element
// type decides.
template <std::size_t N>
void Make_By_Element_Type(File_Mxf& owner, File_Mxf::Essence& essence, const File_Mxf::Descriptor* descriptor,
                          const Element_Row (&rows)[N])
{
    const std::uint8_t element_type = std::uint8_t(owner.Current_Key[3] >> 8);
    for (const Element_Row& row : rows)
        if (element_type >= row.First && element_type <= row.Last) {
            // A base of 0 stands for no wrapping information and must skip this call, or the
            // element type itself would serve as the index. With the A-law row, type 0A less base
            // 08 gives 2, Custom.
            if (row.Wrapping_Base)
                owner.Set_Wrapping_Info(essence, std::uint8_t(element_type - row.Wrapping_Base));
            // The maker returns the parser instead of storing it, because the same makers also
            // serve the choices by label; here the result is put into the essence.
            essence.Parser = (owner.*row.Make)(essence, descriptor);
            return;
        }
    essence.Parser = owner.Make_Parser_Bare(essence, descriptor);
}

} // namespace

void File_Mxf::Make_Parser_Cp_Picture(Essence& essence, const Descriptor* descriptor)
{
    Set_Key_Family_Kind(essence, Stream_Video);
    Make_By_Element_Type(*this, essence, descriptor, Cp_Picture_Rows);
}

// The descriptor is passed on because the D-10 audio maker reads byte order, sampling rate and bit
// depth from it.
void File_Mxf::Make_Parser_Cp_Sound(Essence& essence, const Descriptor* descriptor)
{
    Set_Key_Family_Kind(essence, Stream_Audio);
    Make_By_Element_Type(*this, essence, descriptor, Cp_Sound_Rows);
}

// No stream kind or position is set for these items; the essence keeps what it had.
void File_Mxf::Make_Parser_Cp_Data(Essence& essence, const Descriptor* descriptor)
{
    essence.Parser = Make_Parser_Bare(essence, descriptor);
}

void File_Mxf::Make_Parser_Gc_System(Essence& essence, const Descriptor* descriptor)
{
    if (std::uint8_t(Current_Key[3] >> 8) != 0x01) {
        essence.Parser = Make_Parser_Bare(essence, descriptor);
        return;
    }
    // A system item parsed by a File_Mxf may hold a system item of its own, and so on:
    // the nesting stops at a fixed depth, past which the elements are passed over.
    if (Nesting_Depth >= Maximum_Nesting) {
        // The choice is cleared along with the parser, so that the essence does not keep settings
        // for a parser it does not have.
        essence.Choice = Parser_Choice{};
        essence.Parser = nullptr;
        return;
    }
    Parser_Choice choice;
    choice.Kind = Essence_Parser::Mxf;
    essence.Parser = Build_Sub_Parser(essence, choice);
}

void File_Mxf::Make_Parser_Gc_Picture(Essence& essence, const Descriptor* descriptor)
{
    Set_Key_Family_Kind(essence, Stream_Video);
    Make_By_Element_Type(*this, essence, descriptor, Gc_Picture_Rows);
}

void File_Mxf::Make_Parser_Gc_Sound(Essence& essence, const Descriptor*)
{
    Set_Key_Family_Kind(essence, Stream_Audio);
    // No descriptor is at hand: the PCM settings come from the file's first descriptor.
    const Descriptor* first = Descriptors.empty() ? nullptr : &Descriptors.begin()->second;
    // If the file has no descriptor, first is null and the makers accept that: the PCM byte order
    // becomes little-endian and the other settings keep their defaults.
    Make_By_Element_Type(*this, essence, first, Gc_Sound_Rows);
}

void File_Mxf::Make_Parser_Gc_Data(Essence& essence, const Descriptor* descriptor)
{
    const std::uint8_t element_type = std::uint8_t(Current_Key[3] >> 8);
    if (element_type == 0x02) {
        // SMPTE 436M ancillary data: one parser for every such essence of the file.
        Parser_Choice choice;
        choice.Kind = Essence_Parser::Ancillary;
        // The first such essence builds the parser and later ones reuse it, so the parsers that
        // were given the address of Shared_Ancillary see a single source.
        if (!Shared_Ancillary)
            Shared_Ancillary = Build_Sub_Parser(essence, choice);
        else {
            essence.Choice = choice;
            essence.Choice.Stand_In = !Class_Of(Essence_Parser::Ancillary);
        }
        essence.Parser = Shared_Ancillary;
        Ancillary_Seen = true;
    } else if (element_type >= 0x08 && element_type <= 0x0A) {
        essence.Choice = Parser_Choice{};
        essence.Parser = nullptr;
    } else {
        essence.Parser = Make_Parser_Bare(essence, descriptor);
    }
}

void File_Mxf::Make_Parser_Gc_Compound(Essence& essence, const Descriptor* descriptor)
{
    Set_Key_Family_Kind(essence, Stream_Video);
    Make_By_Element_Type(*this, essence, descriptor, Gc_Compound_Rows);
}

// This family has a first key word of its own in Item_Rows but reads its element types like the
// others: 05 to 07 are VC-3 with Frame, Clip or Custom wrapping.
void File_Mxf::Make_Parser_Private_Picture(Essence& essence, const Descriptor* descriptor)
{
    Set_Key_Family_Kind(essence, Stream_Video);
    Make_By_Element_Type(*this, essence, descriptor, Private_Picture_Rows);
}

// ---- The makers --------------------------------------------------------------------------

namespace {

// Starts from the defaults of Parser_Choice, so a maker has to set just the fields in which its
// parser differs.
File_Mxf::Parser_Choice Choice_Of(Kind kind)
{
    File_Mxf::Parser_Choice choice;
    choice.Kind = kind;
    return choice;
}

} // namespace

// Leaves StreamKind alone, so a kind that Set_Key_Family_Kind has set beforehand survives.
File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Bare(Essence& essence, const Descriptor*)
{
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::Bare));
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Avc(Essence& essence, const Descriptor*)
{
    // The maker sets the kind itself because a choice by label does not pass through
    // Set_Key_Family_Kind. The position is not touched here, as a label does not give one.
    essence.StreamKind = Stream_Video;
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::Avc));
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_DvDif(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Video;
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::DvDif));
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Mpeg4v(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Video;
    Parser_Choice choice = Choice_Of(Essence_Parser::Mpeg4v);
    choice.Start_Synchronised = true;
    return Build_Sub_Parser(essence, choice);
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Mpegv(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Video;
    Parser_Choice choice = Choice_Of(Essence_Parser::Mpegv);
    // Lets Make_Mpegv connect the parser to the owner's ancillary data, whether or not any has
    // been met so far.
    choice.Gets_Shared_Ancillary = true;
    return Build_Sub_Parser(essence, choice);
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Yuv(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Video;
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::Yuv));
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Rgb(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Video;
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::Rgb));
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Vc3(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Video;
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::Vc3));
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Jpeg(Essence& essence, const Descriptor* descriptor)
{
    essence.StreamKind = Stream_Video;
    Parser_Choice choice = Choice_Of(Essence_Parser::Jpeg);
    choice.Video_Kind = true;
    // Stays false without a descriptor or a ScanType field, so a picture counts as interlaced only
    // when the descriptor says so.
    choice.Interlaced = Info_Is(descriptor, "ScanType", u"Interlaced");
    return Build_Sub_Parser(essence, choice);
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Aac(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Audio;
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::Aac));
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Ac3(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Audio;
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::Ac3));
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Mpega(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Audio;
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::Mpega));
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Alaw(Essence& essence, const Descriptor*)
{
    essence.StreamKind = Stream_Audio;
    return Build_Sub_Parser(essence, Choice_Of(Essence_Parser::Alaw));
}

// Settings common to the D-10 and PCM makers. It accepts a null descriptor: the byte order is then
// 'L' and the sampling rate stays at its default.
void File_Mxf::Take_Pcm_Settings(Parser_Choice& choice, const Descriptor* descriptor) const
{
    choice.Byte_Order = Info_Is(descriptor, "Format_Settings_Endianness", u"Big") ? 'B' : 'L';
    std::uint64_t rate;
    if (Info_Number(descriptor, "SamplingRate", rate))
        choice.Sampling_Rate = rate;
    // With this parser cutting frames, the AES3 parsers deliver their own.
    choice.Unpacketize = Cut_Frames;
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_D10_Audio(Essence& essence, const Descriptor* descriptor)
{
    essence.StreamKind = Stream_Audio;
    Parser_Choice choice = Choice_Of(Essence_Parser::D10_Audio);
    choice.Element_Mode = true;
    Take_Pcm_Settings(choice, descriptor);
    // 255 is treated as no value given, so it must not reach the sub-parser as a bit depth.
    if (descriptor && descriptor->QuantizationBits != 255)
        choice.Quantization_Bits = descriptor->QuantizationBits;
    return Build_Sub_Parser(essence, choice);
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Pcm(Essence& essence, const Descriptor* descriptor)
{
    essence.StreamKind = Stream_Audio;
    Parser_Choice choice = Choice_Of(Essence_Parser::Pcm);
    Take_Pcm_Settings(choice, descriptor);
    // 0xFFFF is the mark for no value in this 16-bit field; it is tested before copying, so the
    // default of the choice stays in place.
    if (descriptor && descriptor->BlockAlign != 0xFFFF)
        choice.Block_Align = descriptor->BlockAlign;
    std::uint64_t channels;
    if (Info_Number(descriptor, "Channel(s)", channels))
        choice.Channel_Count = std::uint32_t(channels);
    return Build_Sub_Parser(essence, choice);
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_ChannelGrouping(Essence& essence, const Descriptor* descriptor)
{
    // Mono tracks go two by two: element numbers 1 and 2 (or 0 and 1) make a pair, then
    // 3 and 4, and so on.
    const std::int64_t index = std::int64_t(essence.StreamPos) - (Element_Numbers_From_One ? 1 : 0);
    Parser_Choice choice = Choice_Of(Essence_Parser::ChannelGrouping);
    // Element 0 in a file counted from one gives -1. In C++ -1 % 2 is -1, not 0, so the separate
    // test for a negative index is what makes it a first channel.
    if (index < 0 || index % 2 == 0) {
        choice.Channel_Position = 0;
        std::uint64_t rate;
        if (Info_Number(descriptor, "SamplingRate", rate))
            choice.Sampling_Rate = rate;
        // Marks the pair as open. The second channel checks this flag, so the first must have been
        // chosen before it.
        essence.ChannelGrouping_Started = true;
    } else {
        const auto first = Essences.find(Essence_Track_Number - 1);
        // The subtraction above is meaningless for track number 0, so that case is refused
        // whatever the lookup found. The PCM maker then builds a fresh choice and nothing of the
        // half-filled grouping choice is kept.
        if (Essence_Track_Number == 0 || first == Essences.end() || !first->second.ChannelGrouping_Started)
            return Make_Parser_Pcm(essence, descriptor); // a second channel without an open pair
        choice.Channel_Position = 1;
        // Make_Channel_Grouping uses this number to find the first channel's parser and join its
        // group.
        choice.Group_First_Track = Essence_Track_Number - 1;
        // The first channel is taken to have the track ID just below this one: ID 3 gives 2. For 0
        // and 0xFFFFFFFF no such ID can be derived, and All_Ones says so.
        choice.Group_Stream_Number =
            essence.TrackID != 0xFFFFFFFF && essence.TrackID != 0 ? std::uint64_t(essence.TrackID) - 1 : All_Ones;
        choice.Group_Second_Stream_Number = 0;
    }
    choice.Group_Channels = 2;
    choice.Byte_Order = Info_Is(descriptor, "Format_Settings_Endianness", u"Big") ? 'B' : 'L';
    // The alignment may describe one channel or the whole pair. Up to 4 bytes it is taken as the
    // sample of one channel, above that as both together: 3 stays 3, while 6 is halved to 3.
    if (descriptor && descriptor->BlockAlign != 0xFFFF)
        choice.Bytes_Per_Channel_Sample = descriptor->BlockAlign <= 4 ? descriptor->BlockAlign : descriptor->BlockAlign / 2;
    choice.Unpacketize = Cut_Frames;
    // Set late, as the return to Make_Parser_Pcm above sets the kind itself.
    essence.StreamKind = Stream_Audio;
    return Build_Sub_Parser(essence, choice);
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Alaw_Or_Pcm(Essence& essence, const Descriptor* descriptor)
{
    // A-law coding inside an AES/BWF container mapping is PCM-wrapped.
    const bool aes_bwf = descriptor && Label_Byte(descriptor->EssenceContainer, 12) == 0x02
                         && Label_Byte(descriptor->EssenceContainer, 13) == 0x06;
    return aes_bwf ? Make_Parser_Pcm(essence, descriptor) : Make_Parser_Alaw(essence, descriptor);
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_D10_By_Kind(Essence& essence, const Descriptor* descriptor)
{
    // D-10: the one container mapping for picture and sound.
    if (descriptor && descriptor->StreamKind == Stream_Video)
        return Make_Parser_Mpegv(essence, descriptor);
    if (descriptor && descriptor->StreamKind == Stream_Audio)
        return Make_Parser_D10_Audio(essence, descriptor);
    // The container label alone cannot tell picture from sound, so without a descriptor of either
    // kind no parser is chosen.
    return nullptr;
}

File_Mxf::Parser_Ptr File_Mxf::Make_Parser_Pcm_By_Channels(Essence& essence, const Descriptor* descriptor)
{
    // A single channel is tried as half of a pair. Make_Parser_ChannelGrouping may itself go back
    // to Make_Parser_Pcm, which calls neither of the two again, so the fallback ends there.
    if (descriptor && descriptor->ChannelCount == 1)
        return Make_Parser_ChannelGrouping(essence, descriptor);
    return Make_Parser_Pcm(essence, descriptor);
}

} // namespace QuorvintaLib
