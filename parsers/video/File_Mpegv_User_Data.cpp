// File_Mpegv: user data (start code B2). Broadcast and DVD encoders carry closed captions
// there (ATSC A/53 cc_data, SCTE 20, the DVD-Video 43 43 01 F8 form), the active format
// description ("DTG1", ETSI TS 101 154) and A/53 bar data; many encoders write their
// name and version as text. Captions that come with each picture are kept in the
// picture records and handed on in display order, each with its own time.
#include <algorithm>

#include "parsers/text/File_AfdBarData.h"
#include "parsers/text/File_Scte20.h"
#include "parsers/video/Encoder_Text.h"
#include "parsers/text/File_DtvccTransport.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Mpegv_Names.h"

namespace QuorvintaLib {

namespace {

// The innermost stream id of each kind of caption payload.
constexpr std::uint64_t Atsc_Caption_Id = 0x4741393400000003ull;   // "GA94", type 3
constexpr std::uint64_t Dvd_Caption_Id = 0x434301F800000000ull;
constexpr std::uint64_t Scte20_Caption_Id = 0x0000000300000000ull;

// File_DtvccTransport::Format and File_AfdBarData::Format.
constexpr std::uint32_t Captions_Atsc = 1;
constexpr std::uint32_t Captions_Dvd = 2;
constexpr std::uint32_t Afd_From_Dtg1 = 1;
constexpr std::uint32_t Afd_From_Bar_Data = 2;

// ATSC A/53 user_data_type_code.
constexpr std::uint8_t Atsc_Cc_Data = 3;
constexpr std::uint8_t Atsc_Bar_Data = 6;

// A/53 and SCTE 20 captions wait for their pictures' headers; a record this far ahead of
// the next record to hand over makes the parser look for where the gap starts.
constexpr std::size_t Caption_Lag_Limit = 8;
// SCTE 20 blocks kept for one picture: a stream that repeats them cannot fill memory.
constexpr std::size_t Scte20_Chunks_Kept = 16;

// The user-data kinds, by the element's first four bytes (masked), as data.
struct User_Data_Row {
    std::uint32_t Start;
    std::uint32_t Mask;
    void (File_Mpegv::*Read)();
};
constexpr User_Data_Row User_Data_Readers[] = {
    {0x434301F8, 0xFFFFFFFF, &File_Mpegv::Read_Dvd_Captions},
    {0x44544731, 0xFFFFFFFF, &File_Mpegv::Read_Dtg1_Active_Format}, // "DTG1"
    {0x47413934, 0xFFFFFFFF, &File_Mpegv::Read_Atsc_User_Data},     // "GA94"
    {0x03000000, 0xFF000000, &File_Mpegv::Read_Scte20_Captions},
};

// Encoder names and versions by the start of the library text, first match first. The
// version is the text after Version_After, up to Version_Before when that is not empty.
struct Library_Row {
    std::u16string_view Prefix;
    std::u16string_view Name; // empty: see Name_Of
    std::u16string_view Version_After;
    std::u16string_view Version_Before;
};
constexpr Library_Row Library_Names[] = {
    {u"encoded by avi2mpg1 ver ", u"avi2mpg1", u"encoded by avi2mpg1 ver ", u""},
    {u"encoded by TMPGEnc (ver. ", u"TMPGEnc", u"encoded by TMPGEnc (ver. ", u")"},
    {u"encoded by TMPGEnc 4.0 XPress Version. ", u"TMPGEnc XPress", u"encoded by TMPGEnc 4.0 XPress Version. ", u""},
    {u"encoded by TMPGEnc MPEG Editor ", u"TMPGEnc MPEG Editor", u"Version. ", u""},
    {u"encoded by TMPGEnc ", u"TMPGEnc", u"encoded by TMPGEnc ", u""},
    {u"MPEG Encoder v", u"", u"MPEG Encoder v", u" by"},
};

bool Begins_With(const WideText& text, std::u16string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The coded aspect code of File_AfdBarData for a display aspect ratio: 0 4:3, 1 16:9,
// 255 (unknown) for any other.
std::uint8_t Coded_Aspect_Code(double ratio)
{
    if (ratio >= 1.33 && ratio < 1.336)
        return 0;
    if (ratio >= 1.774 && ratio < 1.78)
        return 1;
    return 255;
}

// The element id a caption payload is emitted and traced with, for one hand-over.
class Caption_Level {
public:
    Caption_Level(File_Mpegv& parser, std::uint64_t id) : Parser(parser), Saved(parser.Element_Id)
    {
        Parser.Push_Element();
        Parser.Element_Id = id;
    }
    ~Caption_Level()
    {
        Parser.Element_Id = Saved;
        Parser.Pop_Element();
    }
    Caption_Level(const Caption_Level&) = delete;
    Caption_Level& operator=(const Caption_Level&) = delete;

private:
    File_Mpegv& Parser;
    std::uint64_t Saved;
};

} // namespace

// ---- Dispatch -----------------------------------------------------------------------------

void File_Mpegv::Read_User_Data()
{
    if (Element_Length >= 4) {
        std::uint32_t start = 0;
        Look_U32_BE(start);
        for (const User_Data_Row& row : User_Data_Readers)
            if ((start & row.Mask) == row.Start) {
                (this->*row.Read)();
                return;
            }
    }
    Read_Encoder_Text();
}

// ---- Times given to the children ----------------------------------------------------------

std::uint64_t File_Mpegv::Frames_Earlier(std::uint64_t time, std::uint64_t frames_back) const
{
    if (time == All_Ones)
        return All_Ones; // a time not set stays not set
    std::uint64_t back = 0;
    if (__builtin_mul_overflow(frames_back, Frame_Duration_Ns, &back))
        return 0;
    return Sat_Sub(time, back);
}

void File_Mpegv::Copy_Times_To(File__Analyze& child, std::uint64_t frames_back)
{
    if (!child.Takes_Container_Times)
        return;
    QuorvintaLib::Frame_Info times; // taken up by the next feed, as a container's times are
    times.Clock_Time = Frame_Info.Clock_Time;
    times.Show_Time = Frames_Earlier(Frame_Info.Show_Time, frames_back);
    times.Decode_Time = Frames_Earlier(Frame_Info.Decode_Time, frames_back);
    child.Frame_Info_Next = times;
}

void File_Mpegv::Hand_Over_Chunk(File__Analyze& child, const std::vector<std::uint8_t>& chunk,
                                 std::uint64_t frames_back)
{
    Copy_Times_To(child, frames_back);
    // The payload carries the time of its own picture too.
    const QuorvintaLib::Frame_Info saved = Frame_Info;
    Frame_Info.Show_Time = Frames_Earlier(Frame_Info.Show_Time, frames_back);
    Frame_Info.Decode_Time = Frames_Earlier(Frame_Info.Decode_Time, frames_back);
    Emit_Demux_Event(chunk.size(), chunk.data(), 0);
    Frame_Info = saved;
    Feed_Bytes_Child(&child, this, chunk.data(), chunk.size());
}

// ---- DVD-Video captions ------------------------------------------------------------------

void File_Mpegv::Read_Dvd_Captions()
{
    Pass_Bytes(4);
    if (!Dvd_Caption_Parser) {
        Dvd_Captions_Seen = true;
        Wants_Longer_Parse = true;
        Give_Up_Limit = All_Ones;
        auto made = std::make_unique<File_DtvccTransport>();
        made->Format = Captions_Dvd;
        Feed_Start_Child(made.get(), this, Input_Size);
        Dvd_Caption_Parser = std::move(made);
    }
    Copy_Times_To(*Dvd_Caption_Parser, 0);
    const Caption_Level level(*this, Dvd_Caption_Id);
    Emit_Demux_Event(Element_Length - Element_Cursor, Buffer + Parse_Offset + Element_Cursor, 0);
    Feed_Child_Rest_Of_Element(Dvd_Caption_Parser.get());
}

// ---- Active format description and bar data ------------------------------------------------

double File_Mpegv::Coded_Display_Aspect() const
{
    const double width = Width();
    const double height = Height();
    // No sequence header yet, or a reserved code: no ratio (never a division by zero).
    if (Syntax_Version == 1) {
        const double pixel = Mpegv_Pixel_Aspect_Value(Aspect_Ratio_Information);
        return height != 0 && pixel != 0 ? width / height / pixel : 0;
    }
    if (Aspect_Ratio_Information == 1)
        return height != 0 ? width / height : 0;
    if (Aspect_Ratio_Information == 0)
        return 0;
    const double display = Mpegv_Display_Aspect_Value(Aspect_Ratio_Information);
    if (Display_Horizontal_Size != 0 && Display_Vertical_Size != 0)
        return height != 0
                   ? width / height * display / (double(Display_Horizontal_Size) / double(Display_Vertical_Size))
                   : 0;
    return display;
}

void File_Mpegv::Read_Dtg1_Active_Format()
{
    Pass_Bytes(4);
    if (!Dtg1_Afd_Parser) {
        Dtg1_Afd_Parser = std::make_unique<File_AfdBarData>();
        Dtg1_Afd_Parser->Format = Afd_From_Dtg1;
        if (const std::uint8_t code = Coded_Aspect_Code(Coded_Display_Aspect()); code != 255)
            Dtg1_Afd_Parser->Coded_Aspect = code;
        Feed_Start_Child(Dtg1_Afd_Parser.get(), this, Input_Size);
    }
    Copy_Times_To(*Dtg1_Afd_Parser, 0);
    Feed_Child_Rest_Of_Element(Dtg1_Afd_Parser.get());
}

void File_Mpegv::Read_Atsc_User_Data()
{
    Pass_Bytes(4);
    std::uint8_t user_data_type_code = 0;
    Take_U8(user_data_type_code);
    if (user_data_type_code == Atsc_Cc_Data)
        Read_Atsc_Cc_Data();
    else if (user_data_type_code == Atsc_Bar_Data)
        Read_Atsc_Bar_Data();
    else
        Pass_Rest_Of_Element();
}

void File_Mpegv::Read_Atsc_Bar_Data()
{
    if (!Atsc_Bar_Parser) {
        Atsc_Bar_Parser = std::make_unique<File_AfdBarData>();
        Atsc_Bar_Parser->Format = Afd_From_Bar_Data;
        Feed_Start_Child(Atsc_Bar_Parser.get(), this, Input_Size);
    }
    Copy_Times_To(*Atsc_Bar_Parser, 0);
    Feed_Child_Rest_Of_Element(Atsc_Bar_Parser.get());
}

// ---- Captions in display order ---------------------------------------------------------------

std::uint32_t File_Mpegv::Caption_Restart(std::size_t index, bool (*complete)(const Mpegv_Picture_Record*)) const
{
    // Walks back over the records that are ready; the next to hand over follows the
    // first one that is not.
    for (std::size_t j = index; j > 1;) {
        --j;
        if (!complete(Picture_Records[j].get()))
            return std::uint32_t(j + 1);
    }
    return 1;
}

namespace {

bool Atsc_Complete(const Mpegv_Picture_Record* record) { return record && record->Header_Seen && record->Atsc_Chunk; }
bool Scte20_Complete(const Mpegv_Picture_Record* record)
{
    return record && record->Header_Seen && !record->Scte20_Chunks.empty();
}

} // namespace

void File_Mpegv::Read_Atsc_Cc_Data()
{
    Atsc_Captions_Seen = true;
    Wants_Longer_Parse = true;
    Give_Up_Limit = All_Ones;
    const std::size_t index = std::size_t(Records_Base) + Temporal_Reference;
    const std::size_t records = Picture_Records.size();
    if (index >= records)
        return; // no picture header for it: dropped
    if (std::size_t(Atsc_Next_Record) + Caption_Lag_Limit < index)
        Atsc_Next_Record = Caption_Restart(index, Atsc_Complete);

    auto& record = Picture_Records[index];
    if (!record)
        record = std::make_unique<Mpegv_Picture_Record>();
    const std::uint8_t* rest = Buffer + Parse_Offset + Element_Cursor;
    record->Atsc_Chunk = std::make_unique<std::vector<std::uint8_t>>(rest, rest + (Element_Length - Element_Cursor));
    Pass_Rest_Of_Element();

    for (std::size_t j = Atsc_Next_Record; j < records; ++j)
        if (!Atsc_Complete(Picture_Records[j].get()))
            return;
    for (std::size_t j = Atsc_Next_Record; j < records; ++j) {
        const Caption_Level level(*this, Atsc_Caption_Id);
        if (!Atsc_Caption_Parser) {
            auto made = std::make_unique<File_DtvccTransport>();
            made->Format = Captions_Atsc;
            Feed_Start_Child(made.get(), this, Input_Size);
            Atsc_Caption_Parser = std::move(made);
        }
        if (auto* dtvcc = dynamic_cast<File_DtvccTransport*>(Atsc_Caption_Parser.get()))
            dtvcc->Aspect_Ratio = Aspect_Table_Value();
        Hand_Over_Chunk(*Atsc_Caption_Parser, *Picture_Records[j]->Atsc_Chunk, records - j - 1);
    }
    Atsc_Next_Record = std::uint32_t(records);
}

void File_Mpegv::Read_Scte20_Captions()
{
    Pass_Bytes(1);
    Scte20_Captions_Seen = true;
    Wants_Longer_Parse = true;
    Give_Up_Limit = All_Ones;
    const std::size_t index = std::size_t(Records_Base) + Temporal_Reference;
    const std::size_t records = Picture_Records.size();
    if (index >= records)
        return;
    if (std::size_t(Scte20_Next_Record) + Caption_Lag_Limit < index)
        Scte20_Next_Record = Caption_Restart(index, Scte20_Complete);

    auto& record = Picture_Records[index];
    if (!record)
        record = std::make_unique<Mpegv_Picture_Record>();
    auto& chunks = record->Scte20_Chunks;
    auto& delivered = record->Scte20_Delivered;
    if (chunks.size() >= Scte20_Chunks_Kept) {
        // A further block takes the place of the oldest one not handed over.
        const auto oldest = std::find(delivered.begin(), delivered.end(), false);
        const std::size_t drop = oldest != delivered.end() ? std::size_t(oldest - delivered.begin()) : 0;
        chunks.erase(chunks.begin() + std::ptrdiff_t(drop));
        delivered.erase(delivered.begin() + std::ptrdiff_t(drop));
    }
    const std::uint8_t* rest = Buffer + Parse_Offset + Element_Cursor;
    chunks.emplace_back(rest, rest + (Element_Length - Element_Cursor));
    delivered.push_back(false);
    // A further block for a picture already handed over: that picture goes again.
    if (chunks.size() >= 2 && delivered[delivered.size() - 2] && Scte20_Next_Record == index + 1)
        Scte20_Next_Record = std::uint32_t(index);
    Pass_Rest_Of_Element();

    const std::size_t first = Scte20_Next_Record;
    for (std::size_t j = first; j < records; ++j) {
        const Mpegv_Picture_Record* candidate = Picture_Records[j].get();
        if (!Scte20_Complete(candidate))
            return;
        // An interlaced frame waits for the blocks of both its fields.
        if (!Progressive_Sequence && !candidate->Progressive_Frame && candidate->Picture_Structure == 3
            && candidate->Scte20_Chunks.size() < Picture_Records[first]->Scte20_Chunks.size())
            return;
    }
    for (std::size_t j = first; j < records; ++j) {
        Mpegv_Picture_Record& ready = *Picture_Records[j];
        const Caption_Level level(*this, Scte20_Caption_Id);
        if (!Scte20_Parser) {
            auto made = std::make_unique<File_Scte20>();
            Feed_Start_Child(made.get(), this, Input_Size);
            Scte20_Parser = std::move(made);
        }
        if (auto* scte20 = dynamic_cast<File_Scte20*>(Scte20_Parser.get())) {
            scte20->Picture_Structure = ready.Picture_Structure;
            scte20->Progressive = Progressive_Sequence || ready.Progressive_Frame;
            scte20->Top_Field_First = ready.Top_Field_First;
        }
        for (std::size_t c = 0; c < ready.Scte20_Chunks.size(); ++c) {
            if (ready.Scte20_Delivered[c])
                continue;
            Hand_Over_Chunk(*Scte20_Parser, ready.Scte20_Chunks[c], records - j - 1);
            ready.Scte20_Delivered[c] = true;
            std::vector<std::uint8_t>().swap(ready.Scte20_Chunks[c]); // handed over: its bytes go
        }
    }
    Scte20_Next_Record = std::uint32_t(records);
}

// ---- Encoder text ------------------------------------------------------------------------------

void File_Mpegv::Read_Encoder_Text()
{
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (!Find_Encoder_Text(Buffer + Parse_Offset, Element_Length, start, end)) {
        Pass_Rest_Of_Element();
        return;
    }
    WideText text;
    Pass_Bytes(start);
    Take_Text_Local(end - start, text);
    Trim_Encoder_Text(text);
    text.Strip_Leading(u'0');
    // Padding after the text is zero bytes; anything else is no encoder's text.
    if (!Element_Ends_Exactly() || text.empty())
        return;

    // A build number written apart completes the text before it.
    if (Begins_With(text, u"build"))
        Encoded_Library += u" " + text;
    else
        Encoded_Library = text;

    if (Begins_With(text, u"Created with Nero")) {
        Encoded_Library_Name = u"Ahead Nero";
        return;
    }
    for (const Library_Row& row : Library_Names)
        if (Begins_With(Encoded_Library, row.Prefix)) {
            Encoded_Library_Name = row.Name.empty() ? Author_Named(Encoded_Library) : WideText(std::u16string(row.Name));
            Encoded_Library_Version = Encoded_Library.Between(row.Version_After, row.Version_Before);
            return;
        }
    Encoded_Library_Name = Encoded_Library;
}

WideText File_Mpegv::Author_Named(const WideText& library)
{
    // "MPEG Encoder v1.0 by Someone": the product with its author, without the version.
    const WideText author = library.Between(u" by ", u"");
    return author.empty() ? WideText(u"MPEG Encoder") : WideText(u"MPEG Encoder by " + author);
}

} // namespace QuorvintaLib
