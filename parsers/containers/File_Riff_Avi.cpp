// File_Riff: the AVI form and its header chunks that are not stream formats: the main
// header (avih), the OpenDML extended header (dmlh), the stream list (strl, which opens
// a stream id), the stream format dispatch (strf), the small informational chunks
// (Cr8r, cset, exif, goog, GMET) and the OpenDML extension form (AVIX).
#include "parsers/containers/File_Riff.h"

#include "config/Field_Index.h"

namespace QuorvintaLib {

namespace {

// Held back input beyond which an AVI file is concluded: its chunks can be large.
constexpr std::uint64_t Avi_Hold_Limit = 0x2000000;

} // namespace

std::uint32_t File_Riff::Avi_Stream_Id(std::uint32_t number)
{
    if (number > Last_Stream_Number)
        return No_Stream_Id;
    return (std::uint32_t('0' + number / 10) << 24) | (std::uint32_t('0' + number % 10) << 16);
}

std::uint32_t File_Riff::Avi_Stream_Number(std::uint32_t id)
{
    const std::uint32_t tens = (id >> 24) & 0xFF;
    const std::uint32_t units = (id >> 16) & 0xFF;
    return (tens >= '0' ? tens - '0' : 0) * 10 + (units >= '0' ? units - '0' : 0);
}

void File_Riff::Avi_Form()
{
    if (Is_Recognised()) {
        // A second AVI form: nothing more is read of it.
        Stay_In_Element = false;
        Pass_Bytes(Element_Length);
        return;
    }
    Confirm_Format();
    Maximum_Held_Bytes = Avi_Hold_Limit;
    Put_Field_Named(Stream_General, 0, "Format", u"AVI");
    File_Kind = Kind_Avi;
}

void File_Riff::Avix_Form() { Put_Field_Named(Stream_General, 0, "Format_Profile", u"OpenDML", true); }

void File_Riff::Avi_Avih()
{
    std::uint32_t microseconds_per_frame, flags, total_frames;
    Take_U32_LE(microseconds_per_frame);
    Pass_Bytes(8); // maximum bytes per second, granularity
    Take_U32_LE(flags);
    Take_U32_LE(total_frames);
    if (!Current_Element_Is_Sound())
        return;
    Avih_Total_Frames = total_frames;
    if (microseconds_per_frame != 0)
        Avih_Frame_Rate = 1000000.0 / double(microseconds_per_frame);
}

void File_Riff::Avi_Dmlh()
{
    std::uint32_t total_frames;
    Take_U32_LE(total_frames);
    if (Current_Element_Is_Sound())
        Dmlh_Total_Frames = total_frames;
}

void File_Riff::Avi_Strl()
{
    // The stream number is the count of strl lists before this one.
    const std::uint32_t number = Streams_Searching;
    if (Streams_Searching != 0xFFFFFFFF)
        ++Streams_Searching;
    // The stream header writes its fields before the format creates the row: they are
    // held for the row the format makes.
    Last_Kind = Stream_None;
    Last_Position = -1;
    Current_Stream_Id = Avi_Stream_Id(number);
}

void File_Riff::Avi_Strf()
{
    if (Current_Stream_Id == No_Stream_Id)
        return;
    using Reader = void (File_Riff::*)();
    static constexpr struct {
        std::uint32_t Type;
        Reader Read;
    } readers[] = {
        {Riff_Code("auds"), &File_Riff::Avi_Strf_Auds}, {Riff_Code("iavs"), &File_Riff::Avi_Strf_Iavs},
        {Riff_Code("mids"), &File_Riff::Avi_Strf_Mids}, {Riff_Code("txts"), &File_Riff::Avi_Strf_Txts},
        {Riff_Code("vids"), &File_Riff::Avi_Strf_Vids},
    };
    const StreamCategory kind_before = Last_Kind;
    const std::int32_t position_before = Last_Position;
    const std::uint32_t type = Stream_At(Current_Stream_Id).Stream_Type;
    for (const auto& reader : readers)
        if (reader.Type == type)
            (this->*reader.Read)();
    // The row the format made, or none.
    const bool made = Last_Position >= 0 && (Last_Kind != kind_before || Last_Position != position_before);
    Riff_StreamRecord& described = Stream_At(Current_Stream_Id);
    described.Stream_Kind = made ? Last_Kind : Stream_None;
    described.Stream_Position = made ? std::uint32_t(Last_Position) : 0;
}

void File_Riff::Avi_Cr8r() { Pass_Body(); }

void File_Riff::Avi_Cset() { Pass_Body(); }

void File_Riff::Avi_Exif_Item()
{
    WideText value;
    Take_Text_Local(Element_Length, value);
    if (!Current_Element_Is_Sound())
        return;
    static constexpr struct {
        std::uint32_t Id;
        const char* Field;
    } items[] = {
        {Riff_Code("ecor"), "Make"},
        {Riff_Code("emdl"), "Model"},
        {Riff_Code("emnt"), "MakerNotes"},
        {Riff_Code("erel"), "RelatedImageFile"},
        {Riff_Code("etim"), "Written_Date"},
        {Riff_Code("eucm"), "Comment"},
        {Riff_Code("ever"), nullptr},
    };
    for (const auto& item : items)
        if (Element_Id == item.Id) {
            if (item.Field)
                Put_Field_Named(Stream_General, 0, item.Field, value);
            return;
        }
    WideText name;
    name.Format_Code4(std::uint32_t(Element_Id));
    Put_Field_Named(Stream_General, 0, name.Encode_Utf8().c_str(), value);
}

void File_Riff::Avi_Goog() { Put_Field_Named(Stream_General, 0, "Format", u"Google Video", true); }

void File_Riff::Avi_Gmet()
{
    WideText text;
    Take_Text_Local(Element_Length, text);
    if (!Current_Element_Is_Sound())
        return;
    static constexpr struct {
        std::u16string_view Name;
        const char* Field;
    } names[] = {
        {u"title", "Title"}, {u"description", "Title/More"}, {u"url", "Title/Url"}, {u"docid", "UniqueID"},
    };
    const std::u16string_view all(text);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = all.size();
        const std::u16string_view line = all.substr(start, end - start);
        const std::size_t colon = line.find(u':');
        if (colon != std::u16string_view::npos) {
            const std::u16string_view name = line.substr(0, colon);
            for (const auto& entry : names)
                if (entry.Name == name)
                    Put_Field_Named(Stream_General, 0, entry.Field, WideText(std::u16string(line.substr(colon + 1))));
        }
        start = end + 1;
    }
}

} // namespace QuorvintaLib
