// File_Riff: the smaller AVI chunks: the stream header (strh) with its frame rate and
// duration, the stream name (strn), the OpenDML video properties (vprp), the INFO list
// items of AVI, WAVE and RMP3 files, the JUNK signatures of known writers, the MD5
// chunk, PrmA, the Tdat time codes and the CADP form.
#include "parsers/containers/File_Riff.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "parsers/containers/Riff_Codec_Makers.h"
#include "util/Unsigned128.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Junk_Signature_Size = 8;
constexpr std::uint64_t Junk_Info_Text_Offset = 12;
constexpr std::uint64_t Vprp_Field_Size = 32;
constexpr std::uint64_t Md5_Size = 16;

// The frame rate of a stream header, snapped to a whole rate or to a whole rate x
// 1000/1001 when it lies that close.
float Snap_Stream_Rate(float f)
{
    // The negated test also turns away a NaN, and rates up to 1 come back unchanged.
    if (!(f > 1))
        return f;
    const float whole = std::floor(f);
    const float frac = f - whole;
    // Within a hundredth of a whole rate the whole rate wins: 25.004 gives 25 through this test,
    // and 24.995 gives 25 through the next one.
    if (frac < 0.01f)
        return whole;
    if (frac > 0.99f)
        return whole + 1;
    // Scaling by 1001/1000 turns a x 1000/1001 rate into a near whole number. For 29.97, g is
    // about 29.99997, so its fraction passes 0.999 and the result is 30 x 1000/1001, about
    // 29.97003. Both sides are tested because float rounding can leave g just under or just over
    // the whole number.
    const float g = f * 1001 / 1000;
    const float g_whole = std::floor(g);
    const float frac2 = g - g_whole;
    if (frac2 < 0.001f)
        return g_whole * 1000 / 1001;
    if (frac2 > 0.999f)
        return (g_whole + 1) * 1000 / 1001;
    // A rate near neither family stays as given: 12.5 has a fraction of 0.5, and of about 0.51
    // after scaling.
    return f;
}

// One INFO item code and the General field its text goes to. Info_Item scans the rows in order and
// stops at the first match; several codes may share a field.
struct Info_Row {
    std::uint32_t Id;
    const char* Field;
};

// INFO items written to General.
constexpr Info_Row Info_General[] = {
    {0x00000000, "Comment"},
    {Riff_Code("ICMT"), "Comment"},
    {Riff_Code("IARL"), "Archival_Location"},
    {Riff_Code("IART"), "Director"},
    {Riff_Code("ICDS"), "CostumeDesigner"},
    {Riff_Code("ICMS"), "CommissionedBy"},
    {Riff_Code("ICNM"), "DirectorOfPhotography"},
    {Riff_Code("ICNT"), "Movie/Country"},
    {Riff_Code("ICOP"), "Copyright"},
    {Riff_Code("ICRD"), "Recorded_Date"},
    {Riff_Code("ICRP"), "Cropped"},
    {Riff_Code("IDIM"), "Dimensions"},
    {Riff_Code("IDIT"), "Mastered_Date"},
    {Riff_Code("IDPI"), "DotsPerInch"},
    {Riff_Code("IDST"), "DistributedBy"},
    {Riff_Code("IEDT"), "EditedBy"},
    {Riff_Code("IENG"), "EncodedBy"},
    {Riff_Code("ITCH"), "EncodedBy"},
    {Riff_Code("IFRM"), "Part/Position_Total"},
    {Riff_Code("IGNR"), "Genre"},
    {Riff_Code("ISGN"), "Genre"},
    {Riff_Code("IKEY"), "Keywords"},
    {Riff_Code("ILGT"), "Lightness"},
    {Riff_Code("IMED"), "OriginalSourceMedium"},
    {Riff_Code("IMUS"), "MusicBy"},
    {Riff_Code("INAM"), "Title"},
    {Riff_Code("IPDS"), "ProductionDesigner"},
    {Riff_Code("IPLT"), "OriginalSourceForm/NumColors"},
    {Riff_Code("IPRD"), "OriginalSourceForm/Name"},
    {Riff_Code("IPRO"), "Producer"},
    {Riff_Code("IPRT"), "Part/Position"},
    {Riff_Code("IRTD"), "LawRating"},
    {Riff_Code("ISBJ"), "Subject"},
    {Riff_Code("ISFT"), "Encoded_Application"},
    {Riff_Code("ISHP"), "OriginalSourceForm/Sharpness"},
    {Riff_Code("ISRC"), "OriginalSourceForm/DistributedBy"},
    {Riff_Code("ISRF"), "OriginalSourceForm"},
    {Riff_Code("ISTD"), "ProductionStudio"},
    {Riff_Code("ISTR"), "Performer"},
    {Riff_Code("IWEB"), "Movie/Url"},
    {Riff_Code("IWRI"), "WrittenBy"},
};

// INFO items giving the language of an Audio stream: its position.
constexpr struct {
    std::uint32_t Id;
    // Position of the Audio stream, counted from 0: IAS3 names position 2. ILNG and IAS1 both give
    // the language of the first one.
    std::uint32_t Audio;
} Info_Languages[] = {
    {Riff_Code("ILNG"), 0}, {Riff_Code("IAS1"), 0}, {Riff_Code("IAS2"), 1}, {Riff_Code("IAS3"), 2},
    {Riff_Code("IAS4"), 3}, {Riff_Code("IAS5"), 4}, {Riff_Code("IAS6"), 5}, {Riff_Code("IAS7"), 6},
    {Riff_Code("IAS8"), 7}, {Riff_Code("IAS9"), 8},
};

// Texts of time codes: digits and separators only.
bool Is_Time_Code_Text(const WideText& text)
{
    // An empty text has no character to refuse and so passes.
    for (const char16_t c : text)
        if (!((c >= u'0' && c <= u'9') || c == u':' || c == u';'))
            return false;
    return true;
}

} // namespace

// ---- Stream header, name and video properties -----------------------------------------------

void File_Riff::Avi_Strh()
{
    // Avi_Strl sets No_Stream_Id when the stream number is too high for a two-digit id, so such a
    // stream gets no record here.
    if (Current_Stream_Id == No_Stream_Id)
        return;
    std::uint32_t type, handler, scale, rate, start, length, sample_size;
    Take_U32_BE(type);
    // The type is read big-endian so that it compares with Riff_Code values. The handler is read
    // the same way except for audio, where the same four bytes are taken as a little-endian
    // number.
    if (type == Riff_Code("auds"))
        Take_U32_LE(handler);
    else
        Take_U32_BE(handler);
    Pass_Bytes(4 + 2 + 2 + 4); // flags, priority, language, initial frames
    Take_U32_LE(scale);
    Take_U32_LE(rate);
    Take_U32_LE(start);
    Take_U32_LE(length);
    Pass_Bytes(4 + 4); // suggested buffer size, quality
    Take_U32_LE(sample_size);
    std::uint16_t left_bits, top_bits, right_bits, bottom_bits;
    Take_U16_LE(left_bits);
    Take_U16_LE(top_bits);
    Take_U16_LE(right_bits);
    Take_U16_LE(bottom_bits);
    // The test keeps the unsigned subtraction from wrapping when the cursor is already past the
    // end.
    Pass_Bytes(Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0);

    // The frame rate.
    float f = 0;
    // A zero in either term leaves f at 0, which also skips the duration and the FrameRate below.
    if (rate != 0 && scale != 0)
        f = Snap_Stream_Rate(float(rate) / float(scale));

    // The duration, only when it lies within a tenth of the main header's. A rate the file
    // makes tiny gives a huge value: the test and the range check come before any
    // conversion to an integer.
    if (f != 0 && Avih_Total_Frames != 0) {
        // Milliseconds: a length of 250 at 25 frames per second gives 10000.
        const float d = float(length) * 1000 / f;
        const double a = double(Avih_Total_Frames) / Avih_Frame_Rate * 1000;
        // Without a main header rate there is nothing to compare with, and the duration is
        // accepted. Otherwise both bounds are exclusive: 250 main header frames at 25 per second
        // make a 10000, so d must lie between 9000 and 11000.
        const bool in_window = Avih_Frame_Rate == 0 || (0.9 * a < double(d) && double(d) < 1.1 * a);
        // The bound is the largest double below 2^64, so a value that passes still fits an
        // unsigned 64-bit integer.
        if (in_window && std::isfinite(d) && double(d) < 18446744073709549568.0)
            Put_Field_Named_U64(Stream_None, 0, "Duration", Round_Half_Up(double(d)));
    }
    if (type == Riff_Code("vids") && f > 0)
        Put_Field_Named(Stream_None, 0, "FrameRate", WideText::Text_Of_F32(f, 3));
    if (type == Riff_Code("vids") || type == Riff_Code("txts")) {
        // The edges are signed 16-bit values read as unsigned ones, so they are cast back before
        // widening: a left edge of 0xFFF0 is -16, and with a right edge of 704 the width is 720.
        // Subtracting as int cannot overflow, and a size of zero or less is not written.
        const int width = int(std::int16_t(right_bits)) - int(std::int16_t(left_bits));
        const int height = int(std::int16_t(bottom_bits)) - int(std::int16_t(top_bits));
        if (width > 0)
            Put_Field_Named(Stream_None, 0, "Width", WideText::Text_Of_S32(width), true);
        if (height > 0)
            Put_Field_Named(Stream_None, 0, "Height", WideText::Text_Of_S32(height), true);
    }

    // Avi_Strf looks up Stream_Type in this record to choose its format reader, so strh has to be
    // read before the strf of the same list.
    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    record.Stream_Type = type;
    record.Handler = handler;
    record.Scale = scale;
    record.Rate = rate;
    record.Start = start;
    record.Length = length;
    record.Sample_Size = sample_size;
}

// Names the row that is current when strn arrives. After a strf that made a row, this is that row;
// before it, Avi_Strl has left Stream_None and -1, so the title is held at position 0 with the
// other fields waiting for the row.
void File_Riff::Avi_Strn()
{
    if (Current_Stream_Id == No_Stream_Id)
        return;
    WideText title;
    Take_Text_Local(Element_Length, title);
    if (Current_Element_Is_Sound())
        Put_Field_Named(Last_Kind, Last_Position >= 0 ? std::uint32_t(Last_Position) : 0, "Title", title);
}

void File_Riff::Avi_Vprp()
{
    if (Current_Stream_Id == No_Stream_Id)
        return;
    std::uint16_t vertical, horizontal;
    std::uint32_t fields;
    Pass_Bytes(20); // format token, standard, refresh rate, horizontal and vertical totals
    // The aspect ratio is stored with its vertical term first: the words 3 and 4 mean 4:3 and give
    // 1.333.
    Take_U16_LE(vertical);
    Take_U16_LE(horizontal);
    Pass_Bytes(8); // frame width and height
    Take_U32_LE(fields);
    // The count comes from the file, so the loop also ends once the element is no longer sound. A
    // count larger than the chunk can hold then drops the ratio as well.
    for (std::uint32_t i = 0; i < fields && Current_Element_Is_Sound(); ++i)
        Pass_Bytes(Vprp_Field_Size);
    if (!Current_Element_Is_Sound() || vertical == 0 || horizontal == 0)
        return;
    Put_Field_Named(Stream_Video, 0, "DisplayAspectRatio",
                    WideText::Text_Of_F32(float(horizontal) / float(vertical), 3));
}

// ---- INFO items -------------------------------------------------------------------------

void File_Riff::Info_Item()
{
    // An id wider than 32 bits is clamped, and wide_id keeps the clamped value from being matched
    // against any known code.
    const std::uint32_t id = Element_Id <= 0xFFFFFFFFu ? std::uint32_t(Element_Id) : 0xFFFFFFFFu;
    const bool wide_id = Element_Id > 0xFFFFFFFFu;
    const bool date = !wide_id && (id == Riff_Code("ICRD") || id == Riff_Code("IDIT"));
    WideText text;
    if (date) {
        std::string raw;
        Take_Bytes_Narrow(Element_Length, raw);
        // Cuts the date at its first zero byte, so padding does not reach the date formatter.
        raw.resize(std::strlen(raw.c_str()));
        text.Format_Date_Text(raw.data(), raw.size());
    } else {
        Take_Text_Local(Element_Length, text);
    }
    if (!Current_Element_Is_Sound())
        return;

    // Held in a member instead of being written as a field. This comes before the empty test, so
    // an empty ISMP also replaces the held text.
    if (!wide_id && id == Riff_Code("ISMP")) {
        Time_Code_Ismp = text;
        return;
    }
    if (!wide_id && id == Riff_Code("IGNR")) {
        // The genre of IGNR comes before one an ISGN item gave.
        const WideText before = Read_Field_Named(Stream_General, 0, "Genre");
        // Emptying the field first lets the next two writes land in the wanted order: with Rock
        // already there and Jazz in IGNR, Jazz is written before Rock.
        Put_Field_Named(Stream_General, 0, "Genre", WideText(), true);
        Put_Field_Named(Stream_General, 0, "Genre", text);
        Put_Field_Named(Stream_General, 0, "Genre", before);
        return;
    }
    if (text.empty())
        return;
    if (!wide_id) {
        for (const auto& row : Info_General)
            if (row.Id == id) {
                Put_Field_Named(Stream_General, 0, row.Field, text);
                return;
            }
        for (const auto& row : Info_Languages)
            if (row.Id == id) {
                Put_Field_Named(Stream_Audio, row.Audio, "Language", text);
                return;
            }
    }
    // An item in neither table is kept under a field named by its own four-character code.
    WideText name;
    name.Format_Code4(id);
    Put_Field_Named(Stream_General, 0, name.Encode_Utf8().c_str(), text, true);
}

// Runs a child ID3 parser over the rest of the element and merges what it found into General. The
// child must be started, fed and concluded before it is absorbed, and it is owned here until the
// return. When no parser can be made, the item is left alone.
void File_Riff::Info_Iid3()
{
    std::unique_ptr<File__Analyze> tag(Make_Riff_Codec_Parser(Riff_Codec::Id3, {}));
    if (!tag)
        return;
    Feed_Start_Child(tag.get(), this, Input_Size);
    Feed_Child_Rest_Of_Element(tag.get());
    Conclude_Child(this, tag.get());
    Absorb_Parser_Stream(0, tag.get(), Stream_General, 0);
}

// ---- Side chunks -----------------------------------------------------------------------------

void File_Riff::Avi_Junk()
{
    // The signature is looked at in place, without moving the element cursor. A chunk too short to
    // hold one is ignored.
    if (Element_Length < Junk_Signature_Size)
        return;
    const char* body = reinterpret_cast<const char*>(Buffer + Parse_Offset);
    const std::string_view start(body, Junk_Signature_Size);
    // A library name already present is kept by the MPlayer, Scenalyzer and plain text cases
    // below.
    const bool no_library = Read_Field_Named(Stream_General, 0, "Encoded_Library").empty();
    // Only five bytes are compared, so whatever follows the blank does not matter.
    if (start.substr(0, 5) == "DivX ") {
        Put_Field_Named(Stream_General, 0, "Format", u"DivX", true);
    } else if (start == "[= MPlay") {
        if (no_library)
            Put_Field_Named(Stream_General, 0, "Encoded_Library", u"MPlayer");
    } else if (start == "scenalyz") {
        if (no_library)
            Put_Field_Named(Stream_General, 0, "Encoded_Library", u"Scenalyzer");
    } else if (start == "odmldmlh") {
        Dmlh_Total_Frames = 0; // an OpenDML header placeholder left unfilled
    } else if (start == "INFOISFT" || start == "INFOIENG") {
        // A nested INFO item: its length, then its text, both within the chunk.
        if (Element_Length < Junk_Info_Text_Offset)
            return;
        const std::uint8_t* length_bytes = Buffer + Parse_Offset + Junk_Signature_Size;
        std::uint64_t length = std::uint32_t(length_bytes[0]) | std::uint32_t(length_bytes[1]) << 8
                               | std::uint32_t(length_bytes[2]) << 16 | std::uint32_t(length_bytes[3]) << 24;
        // The stated length is cut to what follows the 12 bytes of codes and length: in a 20-byte
        // chunk, a length of 100 becomes 8. The size test above keeps the subtraction from
        // wrapping.
        length = std::min<std::uint64_t>(length, Element_Length - Junk_Info_Text_Offset);
        const char* text = body + Junk_Info_Text_Offset;
        Put_Field_Chars(Stream_General, 0, std::int32_t(Field_General::Encoded_Library), text,
                        strnlen(text, std::size_t(length)));
    } else if (body[0] >= 'A' && body[0] <= 'z') {
        // The chunk starts with a letter, or one of the few signs between Z and a, so it is taken
        // as a writer's name; zero padding does not get here. The text need not end in a zero
        // byte, hence the bounded length.
        if (no_library)
            Put_Field_Chars(Stream_General, 0, std::int32_t(Field_General::Encoded_Library), body,
                            strnlen(body, std::size_t(Element_Length)));
    }
}

void File_Riff::Avi_Md5()
{
    // The chunk is a run of 16-byte values, each giving one text. An incomplete last one ends the
    // loop, and the texts already added stay.
    while (Element_Cursor < Element_Length && Current_Element_Is_Sound()) {
        OrnLib::Unsigned128 value;
        Take_U128_LE(value);
        if (!Current_Element_Is_Sound())
            return;
        WideText text = WideText::Text_Of_Utf8(value.Format_Radix(16));
        text.Lowercase_In_Place();
        // Formatting as a number drops leading zeros, so they are put back up to 32 digits: a
        // value of 0xAB becomes 30 zeros followed by ab.
        while (text.size() < 2 * Md5_Size)
            text.insert(text.begin(), u'0');
        Md5_Texts.push_back(text);
    }
}

// Sets no field: the bytes are only passed over.
void File_Riff::Avi_Prma()
{
    Pass_Bytes(std::min<std::uint64_t>(4, Element_Length));
    Pass_Bytes(16);
}

void File_Riff::Tdat_Tc_A()
{
    WideText text;
    Take_Text_Local(Element_Length, text);
    // A text with any other character leaves the earlier time code in place.
    if (Current_Element_Is_Sound() && Is_Time_Code_Text(text))
        Time_Code_A = text;
}

void File_Riff::Tdat_Tc_O()
{
    WideText text;
    Take_Text_Local(Element_Length, text);
    if (Current_Element_Is_Sound() && Is_Time_Code_Text(text))
        Time_Code_O = text;
}

void File_Riff::Cadp_Form()
{
    // The form is handled at once: its coded audio is not buffered.
    const std::uint64_t body = Sat_Sub(Element_Stack[Level].End, Input_Position());
    // The codec code takes four bytes; with fewer left in the form, nothing is read and more data
    // is asked for.
    if (body < 4) {
        Ask_More_Data();
        return;
    }
    std::uint32_t codec;
    Take_U32_BE(codec);
    Pass_Bytes(body - 4);
    if (!Current_Element_Is_Sound())
        return;
    // The Audio stream is created whatever the codec code is; only Adpc also gives it a Format.
    const auto audio = std::uint32_t(Create_Stream(Stream_Audio));
    if (codec == Riff_Code("Adpc"))
        Put_Field_Named(Stream_Audio, audio, "Format", u"ADPCM");
    Put_Field_Named_U64(Stream_Audio, audio, "StreamSize", body);
}

} // namespace QuorvintaLib
