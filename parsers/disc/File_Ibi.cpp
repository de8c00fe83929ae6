#include "parsers/disc/File_Ibi.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <zlib.h>

#include "config/Options_PerFile.h"
#include "parsers/disc/Ibi_Format.h"
#include "parsers/disc/Ibi_Writer.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Absent = ~std::uint64_t(0);

// Input held back for an unfinished element, once the document is known to be an index.
constexpr std::uint64_t Confirmed_Hold_Limit = 8u * 1024 * 1024;

} // namespace

File_Ibi::File_Ibi()
{
    Parser_Name = u"Ibi";
    Demux_Level = 2;
    // Lists are entered before their end has arrived; each element that is decoded
    // waits for itself to be whole.
    Wait_For_Whole_Element = false;
    Inflated_Total = &Own_Inflated_Total;
}

File_Ibi::File_Ibi(Frame_Index* target) : File_Ibi() { Index = target; }

File_Ibi::~File_Ibi()
{
    if (Owns_Index)
        delete Index;
}

// ---- Framework operations ----------------------------------------------------------------

void File_Ibi::On_Format_Confirmed()
{
    Put_Field_Named(Stream_General, 0, "Format", WideText(u"Ibi"), false);
    if (!Index) {
        Index = new Frame_Index;
        Owns_Index = true;
    }
}

void File_Ibi::On_Conclude()
{
    // As the parser of an IBI file, it stays with the analysis instance to answer
    // queries. Embedded in another parser it leaves its caller's settings alone.
    if (!Is_Child && Config)
        Config->Set_KeepInfo(true);
    if (!Index)
        return;
    for (const auto& [id, stream] : *Index) {
        const std::int32_t position = Create_Stream(Stream_Video);
        if (position < 0)
            break;
        Put_Field_Named(Stream_Video, std::uint32_t(position), "ID", WideText::Text_Of_U64(id), false);
    }
}

const WideText& File_Ibi::Field_Info_Named(StreamCategory kind, std::uint32_t position, const WideText& name,
                                           std::uint32_t info_kind, std::uint32_t search_column)
{
    // Only a frame number is a query of the index; every other name is a field.
    if (name.empty() || !name.Is_Digits())
        return File__Analyze::Field_Info_Named(kind, position, name, info_kind, search_column);

    Answer.clear();
    const Frame_Index_Stream* stream = Index ? Index->First() : nullptr;
    if (!stream || stream->Entries.size() < 2)
        return Answer;
    const std::uint64_t frame = name.Parse_U64();
    const auto& entries = stream->Entries;
    // The entry that holds the frame: its own number, or the last one before a greater
    // number. The last entry (the end of the file) holds no frame.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        if (entries[i].FrameNumber == frame || entries[i + 1].FrameNumber > frame) {
            Answer = u"StreamOffset=";
            Answer += WideText::Text_Of_U64(entries[i].StreamOffset);
            Answer += u" / FrameNumber=";
            Answer += WideText::Text_Of_U64(entries[i].FrameNumber);
            Answer += u" / Dts=";
            Answer += WideText::Text_Of_U64(entries[i].Dts);
            break;
        }
    }
    return Answer;
}

// ---- Elements ----------------------------------------------------------------------------

void File_Ibi::Read_Element_Header()
{
    if (Element_Length == 0) {
        Distrust_Current_Element();
        return;
    }
    std::uint8_t first;
    Look_U8(first);
    if (first == 0x00) {
        // Not a valid EBML id: taken as a one-byte filler.
        Pass_Bytes(1);
        Set_Element_Id(Ibi::Filler);
        Set_Element_Total_Size(1);
        return;
    }
    std::uint64_t id;
    std::uint64_t size;
    Take_Ebml_Size(id);
    Take_Ebml_Size(size);
    if (!Current_Element_Is_Sound())
        return;
    Set_Element_Id(id);
    Set_Element_Total_Size(Sat_Add(Element_Cursor, size));
}

void File_Ibi::Read_Element_Body()
{
    if (Reading_Ended)
        return;
    if (Level == 1) {
        // An index document starts with its EBML header: anything else first (or after
        // a header without the DocType) is another format, which needs no further reading.
        if (!Is_Recognised() && Element_Id != Ibi::Ebml_Header) {
            Refuse_Format();
            return;
        }
        switch (Element_Id) {
        case Ibi::Ebml_Header:
            Stay_In_Element = true;
            return;
        case Ibi::Stream:
            Stay_In_Element = true;
            Current_Stream_Id = Absent;
            Unnamed_Written = false;
            return;
        case Ibi::Compressed:
            Read_Compressed();
            return;
        default:
            // Not part of an index document: what was read so far stays.
            Reading_Ended = true;
            Enough_Seen();
            return;
        }
    }
    if (Level != 2)
        return;
    switch (Id_Of_Element_At_Depth(1)) {
    case Ibi::Ebml_Header:
        Header_Child();
        return;
    case Ibi::Stream:
        Stream_Child();
        return;
    default:
        return;
    }
}

bool File_Ibi::Whole_Or_Wait()
{
    if (Current_Element_Is_Whole())
        return true;
    Ask_More_Data();
    return false;
}

void File_Ibi::Header_Child()
{
    switch (Element_Id) {
    case Ibi::Ebml_DocType:
        if (Whole_Or_Wait())
            Read_DocType();
        return;
    case Ibi::Ebml_DocTypeReadVersion:
    case Ibi::Ebml_Version:
    case Ibi::Ebml_DocTypeVersion:
    case Ibi::Ebml_MaxIdLength:
    case Ibi::Ebml_MaxSizeLength:
    case Ibi::Ebml_ReadVersion:
    case Ibi::Ebml_Crc32:
    case Ibi::Ebml_Void:
        if (Whole_Or_Wait())
            Pass_Ebml_Unsigned();
        return;
    default:
        return; // skipped to its end, a filler byte included
    }
}

void File_Ibi::Stream_Child()
{
    switch (Element_Id) {
    case Ibi::Stream_Id:
        if (Whole_Or_Wait())
            Read_Stream_Id();
        return;
    case Ibi::StreamOffsets:
    case Ibi::FrameNumbers:
    case Ibi::Dts:
        if (Whole_Or_Wait())
            Read_Value_List(Element_Id);
        return;
    case Ibi::Ebml_Crc32:
    case Ibi::Ebml_Void:
        if (Whole_Or_Wait())
            Pass_Ebml_Unsigned();
        return;
    default:
        return;
    }
}

void File_Ibi::Read_DocType()
{
    WideText doc_type;
    Take_Text_Local(Element_Length - Element_Cursor, doc_type);
    if (Current_Element_Is_Sound() && doc_type == WideText::Text_Of_Utf8(Ibi::Doc_Type)) {
        Confirm_Format();
        Maximum_Held_Bytes = Confirmed_Hold_Limit;
        return;
    }
    Refuse_Format();
}

Frame_Index_Stream* File_Ibi::Current_Stream()
{
    if (!Index || !Is_Recognised())
        return nullptr;
    Frame_Index_Stream* stream = Index->Find(Current_Stream_Id);
    if (!stream) {
        if (Index->Count() >= Ibi::Max_Streams)
            return nullptr;
        stream = &Index->Find_Or_Create(Current_Stream_Id);
    }
    if (Current_Stream_Id == Absent)
        Unnamed_Written = true;
    return stream;
}

void File_Ibi::Read_Stream_Id()
{
    std::uint64_t id;
    Take_Ebml_Size(id);
    Current_Stream_Id = id;
    // Values read before the id in this stream element went to the record without id:
    // they belong to this stream. A record without id from an earlier stream element
    // stays where it is.
    if (Current_Element_Is_Sound() && Index && Is_Recognised() && Unnamed_Written && id != Absent)
        Index->Move(Absent, id);
    Unnamed_Written = false;
}

void File_Ibi::Store(Frame_Index_Stream& stream, std::size_t entry, std::uint64_t list, std::uint64_t value)
{
    auto& entries = stream.Entries;
    if (entry >= entries.size()) {
        // A point first met in this list: the other lists may still give its values.
        Frame_Index_Entry added;
        added.Continuous = 1;
        entries.push_back(added);
    }
    Frame_Index_Entry& target = entries[entry];
    switch (list) {
    case Ibi::StreamOffsets:
        target.StreamOffset = value;
        break;
    case Ibi::FrameNumbers:
        target.FrameNumber = value;
        break;
    default:
        target.Dts = value;
        break;
    }
}

void File_Ibi::Read_Value_List(std::uint64_t list)
{
    Frame_Index_Stream* stream = nullptr;
    if (list == Ibi::Dts) {
        std::uint64_t numerator;
        std::uint64_t denominator;
        Take_Ebml_Size(numerator);
        if (Current_Element_Is_Sound() && (stream = Current_Stream()))
            stream->Dts_Numerator = numerator;
        Take_Ebml_Size(denominator);
        if (Current_Element_Is_Sound() && (stream = Current_Stream()))
            stream->Dts_Denominator = denominator;
        // A frequency is never below one tick per second: a pair written the other way
        // round is read as meant.
        if (stream && stream->Dts_Numerator < stream->Dts_Denominator)
            std::swap(stream->Dts_Numerator, stream->Dts_Denominator);
    }

    // Every list restarts at the first entry: the lists of one stream element describe
    // the same points, in order.
    std::uint64_t sum = 0;
    std::size_t entry = 0;
    while (Element_Cursor < Element_Length) {
        std::uint64_t delta;
        Take_Ebml_Size(delta);
        if (!Current_Element_Is_Sound())
            break; // a number cut by the element's end: the values before it stay
        sum += delta; // modulo 2^64, as written
        if (!stream && !(stream = Current_Stream()))
            continue;
        Store(*stream, entry, list, sum);
        ++entry;
    }
}

void File_Ibi::Read_Compressed()
{
    if (!Whole_Or_Wait())
        return;
    std::uint64_t plain_length;
    Take_Ebml_Size(plain_length);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint64_t compressed_length = Element_Length - Element_Cursor;
    const std::uint8_t* compressed = Buffer + Parse_Offset + Element_Cursor;
    Pass_Bytes(compressed_length);

    // The stated length decides the allocation: it must be one that this many
    // compressed bytes can give, within the limit of the whole document, and blocks
    // do not nest.
    if (!Index || !Is_Recognised() || plain_length == 0 || Compressed_Depth >= Ibi::Max_Compressed_Depth
        || !Ibi::Inflated_Length_Believable(plain_length, compressed_length)
        || plain_length > Ibi::Max_Plain_Length - std::min(*Inflated_Total, Ibi::Max_Plain_Length))
        return;

    std::vector<std::uint8_t> plain(plain_length);
    uLongf inflated_length = uLongf(plain_length);
    if (uncompress(plain.data(), &inflated_length, compressed, uLong(compressed_length)) != Z_OK)
        return; // skipped; the rest of the document is still read
    *Inflated_Total += inflated_length;

    // The inflated bytes are a document of their own (header first, so the DocType is
    // tested again) whose streams fill the same index.
    File_Ibi nested(Index);
    nested.Is_Child = true;
    nested.Compressed_Depth = Compressed_Depth + 1;
    nested.Inflated_Total = Inflated_Total;
    nested.Feed_Start(inflated_length);
    nested.Feed_Bytes(plain.data(), std::size_t(inflated_length));
    if (!nested.Is_Done())
        nested.Conclude_Parsing();
}

// ---- Codec for the framework -------------------------------------------------------------

namespace {

class Ibi_Codec final : public Frame_Index_Codec {
public:
    bool Read_Index(const std::uint8_t* bytes, std::size_t length, Frame_Index_Stream& out) override
    {
        Frame_Index index;
        {
            File_Ibi reader(&index);
            reader.Is_Child = true; // embedded: no completion, no index of its own
            reader.Feed_Start(length);
            reader.Feed_Bytes(bytes, length);
            if (!reader.Is_Done())
                reader.Conclude_Parsing();
        }
        const Frame_Index_Stream* first = index.First();
        if (!first)
            return false;
        out = *first;
        return true;
    }

    WideText Write_Index_Base64(const Frame_Index_Stream& stream) override
    {
        Frame_Index index;
        index.Insert(Frame_Index::No_Stream_Id, stream);
        Ibi_Writer writer;
        writer.Add_Index(index);
        return writer.Get_Document_Base64();
    }
};

[[maybe_unused]] const bool Installed_At_Start = (Install_Ibi_Codec(), true);

} // namespace

void Install_Ibi_Codec()
{
    static Ibi_Codec codec;
    Register_Frame_Index_Codec(&codec);
}

} // namespace QuorvintaLib
