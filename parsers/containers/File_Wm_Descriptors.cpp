// File_Wm: the descriptive header objects: titles, typed descriptors of the file and of
// each stream, the codec list, languages, markers, script commands, encryption and
// branding, and the objects that only describe relations between streams.
#include "parsers/containers/File_Wm.h"

#include <string_view>

#include "config/Field_Index.h"
#include "config/Options_Global.h"

namespace QuorvintaLib {

namespace {

// What an Extended Content Description descriptor does with its value, by name.
enum class Descriptor_Action : std::uint8_t {
    Nothing,
    Aspect_Ratio_X,
    Aspect_Ratio_Y,
    Is_Vbr,
    Put,         // the General field named, not replacing
    Put_Replace, // the General field named, replacing
    Cover,
    Encoding_Time,
    Genre_Id,
    Language,
    Tool_Version,
    Track,
    Unique_File_Identifier,
};

struct Descriptor_Row {
    std::u16string_view Name;
    Descriptor_Action Action;
    const char* Field;
};

using D = Descriptor_Action;
const Descriptor_Row Descriptor_Names[] = {
    {u"Agility FPS", D::Nothing, nullptr},
    {u"ASFLeakyBucketPairs", D::Nothing, nullptr},
    {u"Buffer Average", D::Nothing, nullptr},
    {u"DVR Index Granularity", D::Nothing, nullptr},
    {u"DVR File Version", D::Nothing, nullptr},
    {u"VBR Peak", D::Nothing, nullptr},
    {u"WMFSDKVersion", D::Nothing, nullptr},
    {u"WMFSDKNeeded", D::Nothing, nullptr},
    {u"WM/MediaPrimaryClassID", D::Nothing, nullptr},
    {u"WM/MCDI", D::Nothing, nullptr},
    {u"AspectRatioX", D::Aspect_Ratio_X, nullptr},
    {u"AspectRatioY", D::Aspect_Ratio_Y, nullptr},
    {u"IsVBR", D::Is_Vbr, "OverallBitRate_Mode"},
    {u"WM/AlbumTitle", D::Put, "Album"},
    {u"WM/AlbumArtist", D::Put_Replace, "Performer"},
    {u"WM/ArtistSortOrder", D::Put, "Performer/Sort"},
    {u"WM/AuthorURL", D::Put, "Author/Url"},
    {u"WM/BeatsPerMinute", D::Put, "BPM"},
    {u"WM/Binary", D::Cover, "Cover"},
    {u"WM/Picture", D::Cover, "Cover"},
    {u"WM/Comments", D::Put_Replace, "Comment"},
    {u"WM/Composer", D::Put, "Composer"},
    {u"WM/Conductor", D::Put, "Conductor"},
    {u"WM/EncodedBy", D::Put, "EncodedBy"},
    {u"WM/EncoderSettings", D::Put, "Encoded_Library_Settings"},
    {u"WM/EncodingTime", D::Encoding_Time, "Encoded_Date"},
    {u"WM/Genre", D::Put_Replace, "Genre"},
    {u"WM/GenreID", D::Genre_Id, "Genre"},
    {u"WM/Language", D::Language, nullptr},
    {u"WM/MediaCredits", D::Put, "ThanksTo"},
    {u"WM/ModifiedBy", D::Put, "RemixedBy"},
    {u"WM/OriginalAlbumTitle", D::Put, "Original/Album"},
    {u"WM/OriginalReleaseTime", D::Put, "Original/Released_Date"},
    {u"WM/ParentalRating", D::Put, "LawRating"},
    {u"WM/ParentalRatingReason", D::Put, "LawRating_Reason"},
    {u"WM/Provider", D::Put, "Provider"},
    {u"WM/Publisher", D::Put, "Publisher"},
    {u"WM/RadioStationName", D::Put, "ServiceName"},
    {u"WM/RadioStationOwner", D::Put, "ServiceProvider"},
    {u"WM/SubTitle", D::Put, "Title/More"},
    {u"WM/SubTitleDescription", D::Put, "Title/More"},
    {u"WM/ToolName", D::Put, "Encoded_Application"},
    {u"WM/ToolVersion", D::Tool_Version, "Encoded_Application"},
    {u"WM/TrackNumber", D::Put_Replace, "Track/Position"},
    {u"WM/Track", D::Track, "Track/Position"},
    {u"WM/UniqueFileIdentifier", D::Unique_File_Identifier, "UniqueID"},
    {u"WM/Writer", D::Put, "WrittenBy"},
    {u"WM/Year", D::Put, "Recorded_Date"},
};

const Descriptor_Row* Find_Descriptor(const WideText& name)
{
    for (const Descriptor_Row& row : Descriptor_Names)
        if (row.Name == std::u16string_view(name))
            return &row;
    return nullptr;
}

constexpr std::uint16_t Type_Text = 0;
constexpr std::uint16_t Type_Bytes = 1;

} // namespace

// ---- Typed values -----------------------------------------------------------------------

void File_Wm::Take_Typed_Value(std::uint16_t type, std::uint64_t length, std::uint8_t bool_size, WideText& text,
                               std::uint64_t& number)
{
    const std::uint64_t start = Element_Cursor;
    text.clear();
    number = 0;
    switch (type) {
    case Type_Text:
        Take_Text_Utf16_LE(length, text);
        break;
    case Type_Bytes:
        Pass_Bytes(length);
        text = u"(Binary)";
        break;
    case 2: // BOOL
        if (bool_size == 4) {
            std::uint32_t value = 0;
            Take_U32_LE(value);
            number = value;
        } else {
            std::uint16_t value = 0;
            Take_U16_LE(value);
            number = value;
        }
        text = number ? u"Yes" : u"No";
        break;
    case 3: {
        std::uint32_t value = 0;
        Take_U32_LE(value);
        number = value;
        text = WideText::Text_Of_U64(number);
        break;
    }
    case 4:
        Take_U64_LE(number);
        text = WideText::Text_Of_U64(number);
        break;
    case 5: {
        std::uint16_t value = 0;
        Take_U16_LE(value);
        number = value;
        text = WideText::Text_Of_U64(number);
        break;
    }
    default:
        Pass_Bytes(length);
        text = u"(Unknown)";
        break;
    }
    End_Value_At(start, length);
    if (!Current_Element_Is_Sound())
        text.clear();
}

void File_Wm::End_Value_At(std::uint64_t start, std::uint64_t length)
{
    // A value is as long as its length says, whatever the width of its type: the next
    // one starts there.
    const std::uint64_t end = Sat_Add(start, length);
    if (Element_Cursor < end)
        Pass_Bytes(end - Element_Cursor);
    else if (Element_Cursor > end && Current_Element_Is_Sound())
        Element_Cursor = end;
}

// ---- Content Description and Extended Content Description -----------------------------

void File_Wm::Parse_Content_Description()
{
    std::uint16_t lengths[5] = {};
    for (std::uint16_t& length : lengths)
        Take_U16_LE(length);
    WideText texts[5];
    for (int i = 0; i < 5; ++i)
        if (lengths[i] != 0)
            Take_Text_Utf16_LE(lengths[i], texts[i]);
    if (!Current_Element_Is_Sound())
        return;
    static const std::size_t fields[5] = {Field_General::Title, Field_General::Performer, Field_General::Copyright,
                                          Field_General::Comment, Field_General::Rating};
    for (int i = 0; i < 5; ++i)
        Put_Field(Stream_General, 0, std::int32_t(fields[i]), texts[i]);
}

void File_Wm::Parse_Extended_Content_Description()
{
    std::uint16_t count = 0;
    Take_U16_LE(count);
    for (std::uint16_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        std::uint16_t name_length = 0, type = 0, value_length = 0;
        WideText name, text;
        std::uint64_t number = 0;
        Push_Element();
        Take_U16_LE(name_length);
        Take_Text_Utf16_LE(name_length, name);
        Take_U16_LE(type);
        Take_U16_LE(value_length);
        if (type == Type_Bytes && name == u"ASFLeakyBucketPairs") {
            const std::uint64_t start = Element_Cursor;
            Parse_Leaky_Bucket_Pairs(value_length);
            End_Value_At(start, value_length);
        } else {
            Take_Typed_Value(type, value_length, 4, text, number);
        }
        Pop_Element();
        if (!Current_Element_Is_Sound() || text.empty())
            continue;
        Apply_Descriptor(name, text, number);
    }
}

void File_Wm::Apply_Descriptor(const WideText& name, const WideText& text, std::uint64_t number)
{
    const Descriptor_Row* row = Find_Descriptor(name);
    if (!row) {
        const std::string local_name = name.Encode_Local();
        if (!local_name.empty())
            Put_Field_Named(Stream_General, 0, local_name.c_str(), text);
        return;
    }
    switch (row->Action) {
    case D::Nothing:
        return;
    case D::Aspect_Ratio_X:
        Aspect_Ratio_X = number;
        return;
    case D::Aspect_Ratio_Y:
        Aspect_Ratio_Y = number;
        return;
    case D::Is_Vbr:
        Put_Field_Named(Stream_General, 0, row->Field, number ? u"VBR" : u"CBR");
        return;
    case D::Put:
        Put_Field_Named(Stream_General, 0, row->Field, text);
        return;
    case D::Put_Replace:
        Put_Field_Named(Stream_General, 0, row->Field, text, true);
        return;
    case D::Cover:
        Put_Field_Named(Stream_General, 0, row->Field, u"Y");
        return;
    case D::Encoding_Time:
        // A FILETIME: 100-ns units since 1601-01-01, as the File Properties dates.
        Put_Field_Named(Stream_General, 0, row->Field, WideText().Format_Date_S1601(number / 10000000));
        return;
    case D::Genre_Id:
        if (Read_Field_Named(Stream_General, 0, row->Field).empty())
            Put_Field_Named(Stream_General, 0, row->Field, text);
        return;
    case D::Language:
        Wm_Language = text;
        return;
    case D::Tool_Version:
        Put_Field_Named(Stream_General, 0, row->Field, Read_Field_Named(Stream_General, 0, row->Field) + u" " + text,
                        true);
        return;
    case D::Track:
        if (Read_Field_Named(Stream_General, 0, row->Field).empty())
            Put_Field_Named(Stream_General, 0, row->Field, WideText::Text_Of_U64(std::uint64_t(text.Parse_U32()) + 1));
        return;
    case D::Unique_File_Identifier: {
        if (text[0] == u';')
            return;
        WideText value = text;
        const std::size_t separator = value.find(u';');
        if (separator != WideText::npos)
            value.replace(separator, 1, Global_Options().Read_TagSeparator());
        Put_Field_Named(Stream_General, 0, row->Field, value);
        return;
    }
    }
}

void File_Wm::Parse_Leaky_Bucket_Pairs(std::uint16_t length)
{
    Pass_Bytes(2); // Reserved
    if (length <= 2)
        return;
    const std::uint32_t pairs = (std::uint32_t(length) - 2 + 7) / 8;
    for (std::uint32_t i = 0; i < pairs && Current_Element_Is_Sound(); ++i) {
        Push_Element();
        Pass_Bytes(4); // Bit Rate
        Pass_Bytes(4); // Buffer Window
        Pop_Element();
    }
}

// ---- Metadata ---------------------------------------------------------------------------

void File_Wm::Parse_Metadata()
{
    std::uint16_t count = 0;
    Take_U16_LE(count);
    float x = 0, y = 0;
    for (std::uint16_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        std::uint16_t stream_number = 0, name_length = 0, type = 0;
        std::uint32_t data_length = 0;
        WideText name, text;
        std::uint64_t number = 0;
        Push_Element();
        Pass_Bytes(2); // Reserved
        Take_U16_LE(stream_number);
        Take_U16_LE(name_length);
        Take_U16_LE(type);
        Take_U32_LE(data_length);
        Take_Text_Utf16_LE(name_length, name);
        Take_Typed_Value(type, data_length, 2, text, number);
        Pop_Element();
        if (!Current_Element_Is_Sound())
            break;

        Wm_StreamRecord& record = Stream_Of(stream_number);
        const auto pixel_aspect_ratio = [&] {
            if (x != 0 && y != 0)
                record.Info["PixelAspectRatio"] = WideText::Text_Of_F32(x / y, 3);
        };
        if (name == u"IsVBR") {
            record.Info["BitRate_Mode"] = number ? u"VBR" : u"CBR";
        } else if (name == u"AspectRatioX") {
            x = text.Parse_F32();
            pixel_aspect_ratio();
        } else if (name == u"AspectRatioY") {
            y = text.Parse_F32();
            pixel_aspect_ratio();
        } else if (name == u"DeviceConformanceTemplate") {
            if (text.find(u'@') != WideText::npos && text.size() > 1)
                record.Info["Format_Profile"] = text;
        } else if (name == u"WM/WMADRCPeakReference" || name == u"WM/WMADRCAverageReference"
                   || name == u"WM/WMADRCAverageTarget" || name == u"WM/WMADRCPeakTarget") {
        } else {
            const std::string local_name = name.Encode_Local();
            if (!local_name.empty())
                record.Info[local_name] = text;
        }
    }
}

// ---- Codec List, Language List, Marker, Script Command ---------------------------------

void File_Wm::Parse_Codec_List()
{
    std::uint32_t count = 0;
    Pass_Bytes(16); // Reserved
    Take_U32_LE(count);
    // An entry takes at least 8 bytes: the count never runs the loop past the object, and
    // entries are kept as they are read.
    for (std::uint32_t i = 0; i < count && Bytes_Left() >= 8 && Current_Element_Is_Sound(); ++i) {
        std::uint16_t type = 0, name_length = 0, description_length = 0, information_length = 0;
        WideText name, description;
        Push_Element();
        Take_U16_LE(type);
        Take_U16_LE(name_length);
        Take_Text_Utf16_LE(std::uint64_t(name_length) * 2, name);
        Take_U16_LE(description_length);
        Take_Text_Utf16_LE(std::uint64_t(description_length) * 2, description);
        Take_U16_LE(information_length);
        Pass_Bytes(information_length);
        Pop_Element();
        if (!Current_Element_Is_Sound())
            break;
        if (!description.empty())
            name += u" - " + description;
        Codec_Entries.emplace_back(type, std::move(name));
    }
}

void File_Wm::Parse_Language_List()
{
    std::uint16_t count = 0;
    Take_U16_LE(count);
    for (std::uint16_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        std::uint8_t length = 0;
        WideText language;
        Push_Element();
        Take_U8(length);
        if (length != 0)
            Take_Text_Utf16_LE(length, language);
        Pop_Element();
        if (Current_Element_Is_Sound())
            Languages.push_back(std::move(language));
    }
}

void File_Wm::Parse_Marker()
{
    std::uint32_t count = 0;
    std::uint16_t name_length = 0;
    Pass_Bytes(16); // Reserved
    Take_U32_LE(count);
    Pass_Bytes(2); // Reserved
    Take_U16_LE(name_length);
    Pass_Bytes(name_length);
    if (!Current_Element_Is_Sound())
        return;
    if (count != 0)
        Create_Stream(Stream_Menu);
    // Offset, Presentation Time, Entry Length, Send Time, Flags and the description's
    // length: a marker that does not fit in what is left ends the walk.
    constexpr std::uint64_t marker_fixed_size = 8 + 8 + 2 + 4 + 4 + 4;
    for (std::uint32_t i = 0; i < count && Bytes_Left() >= marker_fixed_size; ++i) {
        std::uint32_t description_length = 0;
        Push_Element();
        Pass_Bytes(8 + 8 + 2 + 4 + 4);
        Take_U32_LE(description_length);
        const bool fits = std::uint64_t(description_length) * 2 <= Bytes_Left();
        if (fits)
            Pass_Bytes(std::uint64_t(description_length) * 2);
        Pop_Element();
        if (!fits)
            break;
    }
}

void File_Wm::Parse_Script_Command()
{
    std::uint16_t command_count = 0, type_count = 0;
    Pass_Bytes(16); // Reserved
    Take_U16_LE(command_count);
    Take_U16_LE(type_count);
    for (std::uint16_t i = 0; i < type_count && Current_Element_Is_Sound(); ++i) {
        std::uint16_t length = 0;
        Push_Element();
        Take_U16_LE(length);
        Pass_Bytes(std::uint64_t(length) * 2);
        Pop_Element();
    }
    for (std::uint16_t i = 0; i < command_count && Current_Element_Is_Sound(); ++i) {
        std::uint16_t length = 0;
        Push_Element();
        Pass_Bytes(4); // Presentation Time
        Pass_Bytes(2); // Type Index
        Take_U16_LE(length);
        Pass_Bytes(std::uint64_t(length) * 2);
        Pop_Element();
    }
}

// ---- Encryption, signature, branding ---------------------------------------------------

void File_Wm::Parse_Content_Encryption()
{
    std::uint32_t length = 0;
    WideText license_url;
    for (int i = 0; i < 3; ++i) { // secret data, protection type, key ID
        Take_U32_LE(length);
        Pass_Bytes(length);
    }
    Take_U32_LE(length);
    Take_Text_Local(length, license_url);
    if (Current_Element_Is_Sound())
        Put_Field_Named(Stream_General, 0, "Encryption", license_url);
}

void File_Wm::Parse_Extended_Content_Encryption()
{
    std::uint32_t size = 0;
    Take_U32_LE(size);
    Pass_Bytes(size);
}

void File_Wm::Parse_Digital_Signature()
{
    std::uint32_t length = 0;
    Pass_Bytes(4); // Signature Type
    Take_U32_LE(length);
    Pass_Bytes(length);
}

void File_Wm::Parse_Content_Branding()
{
    std::uint32_t length = 0;
    WideText url;
    Pass_Bytes(4); // Banner Image Type
    Take_U32_LE(length);
    Pass_Bytes(length);
    Take_U32_LE(length);
    Take_Text_Local(length, url); // Banner Image URL
    Take_U32_LE(length);
    Take_Text_Local(length, url); // Copyright URL
}

// ---- Objects that relate streams ------------------------------------------------------

void File_Wm::Parse_Bitrate_Mutual_Exclusion()
{
    std::uint16_t count = 0;
    Pass_Bytes(16); // Exclusion Type
    Take_U16_LE(count);
    Pass_Bytes(std::uint64_t(count) * 2);
}

void File_Wm::Parse_Advanced_Mutual_Exclusion()
{
    Parse_Bitrate_Mutual_Exclusion(); // the same layout
}

void File_Wm::Parse_Stream_Prioritization()
{
    std::uint16_t count = 0;
    Take_U16_LE(count);
    Pass_Bytes(std::uint64_t(count) * 4); // Stream Number and Priority Flags
}

void File_Wm::Parse_Index_Parameters()
{
    std::uint16_t count = 0;
    Pass_Bytes(4); // Index Entry Time Interval
    Take_U16_LE(count);
    Pass_Bytes(std::uint64_t(count) * 4); // Stream Number and Index Type
}

} // namespace QuorvintaLib
