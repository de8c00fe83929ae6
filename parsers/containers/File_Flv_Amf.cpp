// File_Flv: the script data tags, AMF0 values (an event name, then in practice an array
// of the encoder's properties). Known property names go to stream fields or to the
// parser's own members by the key tables below; other names become General fields of
// their own. Every count from the file ends at the end of the tag, and values nested
// deeper than Amf_Nesting_Limit end the tag.
#include <cmath>
#include <string_view>

#include "parsers/containers/File_Flv.h"

namespace QuorvintaLib {

namespace {

// AMF0 type markers.
struct Amf_Type {
    // The values are the marker bytes as they stand in the tag, so they must not be renumbered.
    // The enum is unscoped inside a struct, which lets Parse_Amf_Value compare and switch on the
    // raw byte without a cast.
    enum : std::uint8_t {
        Number = 0,
        Boolean = 1,
        String = 2,
        Object = 3,
        Movie_Clip = 4,
        Null = 5,
        Undefined = 6,
        Reference = 7,
        Ecma_Array = 8,
        Object_End = 9,
        Strict_Array = 10,
        Date = 11,
        Long_String = 12,
        Unsupported = 13,
        Record_Set = 14,
        Xml_Document = 15,
        Typed_Object = 16,
        Avm_Plus = 17,
    };
};

// ---- Number key table ----------------------------------------------------------------------

enum class Number_Action : std::uint8_t {
    // A known name whose value is dropped. This differs from a name missing from the table, which
    // becomes a General field of its own.
    Nothing,
    Width,
    Height,
    Duration,
    Audio_Data_Rate,
    Frame_Rate,
    Audio_Size,
    Video_Size,
    Video_Data_Rate,
    Video_Codec_Id,
    Audio_Delay,
    Audio_Sampling_Rate,
    Audio_Sample_Size,
    Total_Duration,
    Total_Data_Rate,
    Total_Frames,
    Byte_Length,
};

// The names view string literals, which live as long as the program, so a row owns nothing.
struct Number_Row {
    std::string_view Name;
    Number_Action Action;
};

// Names are compared exactly, case included, after Parse_Amf_Value has taken off one leading
// underscore. An entry such as "keyframes_times" is a joined name: the property "times" inside the
// object "keyframes".
const Number_Row Number_Keys[] = {
    {"width", Number_Action::Width},
    {"height", Number_Action::Height},
    {"duration", Number_Action::Duration},
    {"audiodatarate", Number_Action::Audio_Data_Rate},
    {"framerate", Number_Action::Frame_Rate},
    {"videoframerate", Number_Action::Frame_Rate},
    {"audiosize", Number_Action::Audio_Size},
    {"videosize", Number_Action::Video_Size},
    {"videodatarate", Number_Action::Video_Data_Rate},
    {"videocodecid", Number_Action::Video_Codec_Id},
    {"audiodelay", Number_Action::Audio_Delay},
    {"audiosamplerate", Number_Action::Audio_Sampling_Rate},
    {"audiosamplesize", Number_Action::Audio_Sample_Size},
    {"totalduration", Number_Action::Total_Duration},
    {"totaldatarate", Number_Action::Total_Data_Rate},
    {"totalframes", Number_Action::Total_Frames},
    {"bytelength", Number_Action::Byte_Length},
    {"filesize", Number_Action::Nothing},
    {"datasize", Number_Action::Nothing},
    {"lasttimestamp", Number_Action::Nothing},
    {"lastkeyframetimestamp", Number_Action::Nothing},
    {"lastkeyframelocation", Number_Action::Nothing},
    {"canSeekToEnd", Number_Action::Nothing},
    {"keyframes_times", Number_Action::Nothing},
    {"keyframes_filepositions", Number_Action::Nothing},
    {"aacaot", Number_Action::Nothing},
    {"audiochannels", Number_Action::Nothing},
    {"audiocodecid", Number_Action::Nothing},
    {"avclevel", Number_Action::Nothing},
    {"avcprofile", Number_Action::Nothing},
    {"moovPosition", Number_Action::Nothing},
};

// ---- Boolean names that write nothing -------------------------------------------------------

const std::string_view Silent_Booleans[] = {"haskeyframes", "hasKeyframes", "hasVideo",    "stereo",
                                            "canSeekToEnd", "hasAudio",     "hasmetadata", "hasMetadata",
                                            "hasCuePoints", "canseekontime"};

// ---- String key tables -----------------------------------------------------------------------

enum class Text_Action : std::uint8_t {
    Nothing,
    Field,          // the General field named in the row
    Date_Text,      // General "Encoded_Date", normalised
    Utc_Date_Text,  // General "Encoded_Date", "UTC " followed by the text
};

// Field is read for Text_Action::Field alone, so the rows of the other actions may hold a null
// pointer there. A new row with that action needs a real field name.
struct Text_Row {
    std::string_view Name;
    Text_Action Action;
    const char* Field;
};

// Short strings and long strings have separate tables, and a name listed in one is unknown to the
// other: "encoder" sent as a long string becomes a General field called "encoder".
const Text_Row String_Keys[] = {
    {"creator", Text_Action::Field, "Encoded_Application"},
    {"encoder", Text_Action::Field, "Encoded_Application"},
    {"Encoded_With", Text_Action::Field, "Encoded_Application"},
    {"Encoded_By", Text_Action::Field, "Encoded_Application"},
    {"creationdate", Text_Action::Date_Text, nullptr},
    {"metadatacreator", Text_Action::Field, "Tagged_Application"},
    {"creation_time", Text_Action::Utc_Date_Text, nullptr},
    {"sourcedata", Text_Action::Nothing, nullptr},
    {"audiocodecid", Text_Action::Nothing, nullptr},
    {"videocodecid", Text_Action::Nothing, nullptr},
    {"major_brand", Text_Action::Nothing, nullptr},
    {"minor_version", Text_Action::Nothing, nullptr},
    {"compatible_brands", Text_Action::Nothing, nullptr},
};

const Text_Row Long_String_Keys[] = {
    {"creator", Text_Action::Field, "Encoded_Application"},
    {"liveXML", Text_Action::Nothing, nullptr},
    {"metadatacreator", Text_Action::Field, "Tagged_Application"},
    {"creationdate", Text_Action::Date_Text, nullptr},
};

// Works for both row types, with the table size deduced from the array. The first exact match
// wins, and the pointer returned points into the static table. A null result means an unlisted
// name, which callers must keep apart from a row whose action is Nothing.
template <typename Row, std::size_t N> const Row* Find_Key(const Row (&rows)[N], std::string_view name)
{
    for (const Row& row : rows)
        if (row.Name == name)
            return &row;
    return nullptr;
}

WideText Number_Text(double value, std::uint8_t digits = 0) { return WideText::Text_Of_F64(value, digits); }

// The seconds of an AMF date (milliseconds since 1970 as a float), when the date form
// can hold them: finite, not negative, below 2^32.
bool Date_Seconds(double milliseconds, std::uint32_t& seconds)
{
    // The fraction is cut off: 1500 ms gives 1.5 and then 1 second. The range test is written as a
    // negated "inside" test so that a NaN, for which every comparison is false, is refused as
    // well. It has to come before the cast, since converting a double outside the range of the
    // 32-bit type is undefined.
    const double value = milliseconds / 1000;
    if (!(value >= 0 && value < 4294967296.0))
        return false;
    seconds = std::uint32_t(value);
    return true;
}

} // namespace

// ---- Script tag ----------------------------------------------------------------------------

void File_Flv::Parse_Script()
{
    // Level 0 holds the end mark of an array that is not inside any object. The marks in Amf_Ends
    // outlive the tag, so each object or array clears the mark of its level before it reads.
    Amf_Depth = 0;
    Amf_Nesting = 0;
    Parse_Amf_Value(std::string()); // the event name
    Parse_Amf_Value(std::string()); // its content
    if (!Metadata_Oversized)
        return;
    // The sizes do not match the file: nothing that depends on them holds.
    Metadata_Duration = 0;
    // Erasing waits until the whole tag is read because properties come in any order: a rate may
    // be stored before the size that proves the metadata wrong. Width, Height and FrameRate do not
    // depend on the sizes and stay.
    for (const char* name : {"StreamSize", "BitRate", "Bits-(Pixel*Frame)"})
        Erase_Field_Named(Stream_Video, 0, name);
    for (const char* name : {"StreamSize", "BitRate"})
        Erase_Field_Named(Stream_Audio, 0, name);
    for (const char* name : {"Duration", "OverallBitRate"})
        Erase_Field_Named(Stream_General, 0, name);
}

// An object's end is also read through here: the bytes 00 00 09 are an empty name followed by the
// Object_End marker, which sets the end mark instead of storing a value. If the name does not fit
// in the element, nothing is applied and the caller's loop stops on its soundness test.
void File_Flv::Parse_Amf_Property(const std::string& prefix)
{
    std::uint16_t length = 0;
    std::string name;
    Take_U16_BE(length);
    Take_Bytes_Narrow(length, name);
    if (!Current_Element_Is_Sound())
        return;
    Parse_Amf_Value(prefix + name);
}

// Reads one marker and its value, calling itself for values that hold others. Leaf values are
// handed to Apply_Amf_Number or Apply_Amf_String, or stored directly as General fields.
void File_Flv::Parse_Amf_Value(const std::string& property)
{
    // An object without a name gives its properties the prefix "_", so "width" arrives as "_width"
    // and must lose the underscore to match the key tables. Only one is removed.
    const std::string name = !property.empty() && property[0] == '_' ? property.substr(1) : property;
    std::uint8_t type = 0;
    Take_U8(type);
    if (!Current_Element_Is_Sound())
        return;

    // Values holding values: nested too deep, the rest of the tag is skipped.
    const bool holds_values = type == Amf_Type::Object || type == Amf_Type::Typed_Object
                              || type == Amf_Type::Ecma_Array || type == Amf_Type::Strict_Array
                              || type == Amf_Type::Record_Set;
    // Tested before the count goes up: the 32nd nested value sees 31 and is read, the 33rd sees 32
    // and is not. This bounds the recursion, whose depth the file would otherwise choose, and
    // keeps the 8-bit Amf_Depth from wrapping.
    if (holds_values && Amf_Nesting >= Amf_Nesting_Limit) {
        Pass_Rest_Of_Element();
        return;
    }
    // The cases below return from many places. The destructor takes the count back on each of
    // them, so values that follow one another do not add up as if they were nested.
    struct Nesting_Scope {
        std::uint32_t& Count;
        bool Active;
        ~Nesting_Scope()
        {
            if (Active)
                --Count;
        }
    } scope{Amf_Nesting, holds_values};
    if (holds_values)
        ++Amf_Nesting;

    // Counted and open-ended loops go on while the tag still holds bytes.
    auto more = [this] { return Current_Element_Is_Sound() && Bytes_Left() > 0; };

    switch (type) {
    case Amf_Type::Number: {
        double value = 0;
        Take_F64_BE(value);
        if (Current_Element_Is_Sound())
            Apply_Amf_Number(name, value);
        return;
    }
    case Amf_Type::Boolean: {
        std::uint8_t value = 0;
        Take_U8(value);
        if (!Current_Element_Is_Sound())
            return;
        // These flags are recognised by exact spelling, which is why some appear in two
        // capitalisations. Any other boolean becomes a General field with Yes or No.
        for (std::string_view silent : Silent_Booleans)
            if (silent == name)
                return;
        Put_Field_Named(Stream_General, 0, name.c_str(), value ? u"Yes" : u"No", true);
        return;
    }
    case Amf_Type::String: {
        std::uint16_t length = 0;
        WideText text;
        Take_U16_BE(length);
        Take_Text_Utf8(length, text);
        if (Current_Element_Is_Sound())
            Apply_Amf_String(name, text, false);
        return;
    }
    // Both carry a 32-bit length where String has 16 bits, and both use the long string table.
    case Amf_Type::Long_String:
    case Amf_Type::Xml_Document: {
        std::uint32_t length = 0;
        WideText text;
        Take_U32_BE(length);
        Take_Text_Utf8(length, text);
        if (Current_Element_Is_Sound())
            Apply_Amf_String(name, text, true);
        return;
    }
    case Amf_Type::Typed_Object:
    case Amf_Type::Object: {
        if (type == Amf_Type::Typed_Object) {
            std::uint16_t length = 0;
            Take_U16_BE(length);
            Pass_Bytes(length); // class name
        }
        // An object gets a level of its own, so that its end mark does not also end an array
        // around it.
        ++Amf_Depth;
        // Without this, the mark left by an earlier object at the same level would end this one
        // before its first property.
        Amf_Ends[Amf_Depth] = false;
        // Nested names grow from the outside in: "times" in "keyframes" becomes "keyframes_times".
        const std::string prefix = name + "_";
        // An object has no count. It runs to its end mark, or to the end of the tag when the mark
        // is missing.
        while (!Amf_Ends[Amf_Depth] && more())
            Parse_Amf_Property(prefix);
        --Amf_Depth;
        return;
    }
    case Amf_Type::Movie_Clip: {
        std::uint16_t length = 0;
        WideText text;
        Take_U16_BE(length);
        Take_Text_Local(length, text);
        if (!Current_Element_Is_Sound())
            return;
        // The text "unknown" is treated as no value, and the field is put with an empty text.
        if (text == u"unknown")
            text.clear();
        Put_Field_Named(Stream_General, 0, name.c_str(), text, true);
        return;
    }
    // The reference is not followed: its number is stored as the value.
    case Amf_Type::Reference: {
        std::uint16_t value = 0;
        Take_U16_BE(value);
        if (Current_Element_Is_Sound())
            Put_Field_Named(Stream_General, 0, name.c_str(), WideText::Text_Of_U16(value));
        return;
    }
    case Amf_Type::Ecma_Array: {
        std::uint32_t count = 0;
        // A top-level array in an earlier script tag may have left this mark set, which would stop
        // the loop at once.
        Amf_Ends[Amf_Depth] = false;
        Take_U32_BE(count);
        // Properties are read without a prefix, unlike those of an object: "width" in an array
        // keeps its plain name and reaches the key table. A count of 4294967295 in a short tag
        // does no harm to the loop, which stops once the bytes run out.
        for (std::uint32_t i = 0; i < count && !Amf_Ends[Amf_Depth] && more(); ++i)
            Parse_Amf_Property();
        return;
    }
    case Amf_Type::Object_End:
        Amf_Ends[Amf_Depth] = true;
        return;
    case Amf_Type::Strict_Array:
    case Amf_Type::Record_Set: {
        std::uint32_t count = 0;
        Take_U32_BE(count);
        // The elements have no names, so each is applied under the array's own. For
        // "keyframes_times" every number meets the same row and is dropped; under an unlisted name
        // each number is put to the same General field in turn.
        for (std::uint32_t i = 0; i < count && more(); ++i)
            Parse_Amf_Value(name);
        return;
    }
    case Amf_Type::Date: {
        double milliseconds = 0;
        Take_F64_BE(milliseconds);
        Pass_Bytes(2); // time zone
        std::uint32_t seconds = 0;
        // A date that is negative, not finite or too late is left out, but its 10 bytes have been
        // consumed, so the next property still starts at the right place.
        if (!Current_Element_Is_Sound() || !Date_Seconds(milliseconds, seconds))
            return;
        WideText text;
        text.Format_Date_S1970(seconds);
        Put_Field_Named(Stream_General, 0, name == "metadatadate" ? "Tagged_Date" : name.c_str(), text, true);
        return;
    }
    case Amf_Type::Null:
    case Amf_Type::Undefined:
    case Amf_Type::Unsupported:
        return;
    case Amf_Type::Avm_Plus: {
        std::uint32_t value = 0;
        Take_U32_BE(value);
        if (value >= 4)
            Pass_Rest_Of_Element();
        return;
    }
    default: // types this reader does not know: their size is unknown too
        Pass_Rest_Of_Element();
        return;
    }
}

void File_Flv::Apply_Amf_Number(const std::string& name, double value)
{
    // An audio rate of 0 writes nothing, but tells that the video rate is the video's.
    if (name == "audiodatarate")
        Metadata_Audio_Rate_Given = true;
    // Zero counts as "not given" for every key, so neither a field nor a flag such as Video_Wanted
    // changes.
    if (value == 0)
        return;
    const Number_Row* row = Find_Key(Number_Keys, name);
    if (!row) {
        Put_Field_Named(Stream_General, 0, name.c_str(), Number_Text(value, 3), true);
        return;
    }
    // The comparisons are made in double. File sizes below 2^53 convert exactly, which the
    // equality test on "bytelength" relies on. With an unknown input size, no "audiosize" or
    // "videosize" can exceed the infinite value.
    const double file_size = Input_Size == All_Ones ? HUGE_VAL : double(Input_Size);
    switch (row->Action) {
    case Number_Action::Nothing:
        return;
    case Number_Action::Width:
        Put_Field_Named(Stream_Video, 0, "Width", Number_Text(value), true);
        // Metadata about video keeps the video tags analysed, whatever the flags in the file
        // header said. It also holds back the jump to the file end, since Forward_Check waits
        // until this is false again.
        Video_Wanted = true;
        return;
    case Number_Action::Height:
        Put_Field_Named(Stream_Video, 0, "Height", Number_Text(value), true);
        Video_Wanted = true;
        return;
    case Number_Action::Duration:
        // Seconds become milliseconds, 12.5 giving 12500. The value is kept in a member and not
        // written as a field, and Parse_Script sets it to 0 when the sizes prove wrong.
        Metadata_Duration = value * 1000;
        return;
    case Number_Action::Audio_Data_Rate:
        // The metadata gives kilobits per second and the field takes bits: 128 becomes 128000.
        Put_Field_Named(Stream_Audio, 0, "BitRate", Number_Text(value * 1000), true);
        return;
    case Number_Action::Frame_Rate:
        Put_Field_Named(Stream_Video, 0, "FrameRate", Number_Text(value, 3), true);
        Put_Field_Named(Stream_Video, 0, "FrameRate_Mode", u"CFR", true);
        // The rate is now known, so time stamps are no longer needed to work it out, and
        // Forward_Check stops waiting for them.
        Video_Times_Complete = true;
        Video_Wanted = true;
        return;
    case Number_Action::Audio_Size:
        Put_Field_Named(Stream_Audio, 0, "StreamSize", Number_Text(value), true);
        // Only a stream larger than the whole file is impossible: 1000 bytes in a file of 900 sets
        // the mark, 800 does not. The field is written first all the same, and Parse_Script erases
        // it after the tag.
        if (file_size < value)
            Metadata_Oversized = true;
        return;
    case Number_Action::Video_Size:
        Put_Field_Named(Stream_Video, 0, "StreamSize", Number_Text(value), true);
        if (file_size < value)
            Metadata_Oversized = true;
        Video_Wanted = true;
        return;
    case Number_Action::Video_Data_Rate:
        Put_Field_Named(Stream_Video, 0, "BitRate", Number_Text(value * 1000), true);
        Video_Wanted = true;
        return;
    // The codec number itself is not stored; its presence only shows that there is video to
    // analyse.
    case Number_Action::Video_Codec_Id:
        Video_Wanted = true;
        return;
    case Number_Action::Audio_Delay:
        // Zero has already returned above, so this test keeps out negative values and NaN, as do
        // the two cases after it.
        if (value > 0)
            Put_Field_Named(Stream_Audio, 0, "Delay", Number_Text(value * 1000), true);
        return;
    case Number_Action::Audio_Sampling_Rate:
        if (value > 0)
            Put_Field_Named(Stream_Audio, 0, "SamplingRate", Number_Text(value), true);
        return;
    case Number_Action::Audio_Sample_Size:
        if (value > 0)
            Put_Field_Named(Stream_Audio, 0, "BitDepth", Number_Text(value), true);
        return;
    case Number_Action::Total_Duration:
        // Unlike "duration", this goes straight to the General field, so Parse_Script has to erase
        // it by name when the sizes do not match.
        Put_Field_Named(Stream_General, 0, "Duration", Number_Text(value * 1000), true);
        return;
    case Number_Action::Total_Data_Rate:
        Put_Field_Named(Stream_General, 0, "OverallBitRate", Number_Text(value * 1000), true);
        return;
    case Number_Action::Total_Frames:
        Put_Field_Named(Stream_Video, 0, "FrameCount", Number_Text(value), true);
        return;
    case Number_Action::Byte_Length:
        // The length of the whole file must match exactly, so a smaller value sets the mark as
        // well as a larger one.
        if (value != file_size)
            Metadata_Oversized = true;
        return;
    }
}

void File_Flv::Apply_Amf_String(const std::string& name, const WideText& text_in, bool long_string)
{
    WideText text = text_in;
    if (!long_string) {
        // A short string ends at its first line break.
        for (char16_t end : {u'\r', u'\n'}) {
            // Cutting at one character and then the other leaves the text before whichever came
            // first: "a\r\nb" and "a\nb\rc" both end as "a". Long strings skip this and keep their
            // line breaks.
            const std::size_t at = text.find(end);
            if (at != WideText::npos)
                text.resize(at);
        }
    }
    const Text_Row* row = long_string ? Find_Key(Long_String_Keys, name) : Find_Key(String_Keys, name);
    if (!row) {
        Put_Field_Named(Stream_General, 0, name.c_str(), text, true);
        return;
    }
    switch (row->Action) {
    case Text_Action::Nothing:
        return;
    case Text_Action::Field:
        Put_Field_Named(Stream_General, 0, row->Field, text, true);
        return;
    case Text_Action::Date_Text: {
        // The date formatter takes UTF-8 bytes and a length, so the encoded copy has to stay alive
        // until the call is done.
        const std::string bytes = text.Encode_Utf8();
        WideText date;
        date.Format_Date_Text(bytes.data(), bytes.size());
        Put_Field_Named(Stream_General, 0, "Encoded_Date", date, true);
        return;
    }
    // The text is kept as the file gives it, with only the zone put in front; it does not pass
    // through the date formatter as "creationdate" does.
    case Text_Action::Utc_Date_Text:
        Put_Field_Named(Stream_General, 0, "Encoded_Date", u"UTC " + text, true);
        return;
    }
}

} // namespace QuorvintaLib
