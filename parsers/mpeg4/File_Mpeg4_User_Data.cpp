// File_Mpeg4: the items of the movie's user data (moov/udta): QuickTime text items, the
// 3GPP items (3GPP TS 26.244 8: classification, keywords, rating, recording year,
// location), the chapter list, an ID3 tag, a metadata atom and vendor items; and the
// atoms beside the movie at the top level: the QuickTime package and preview atoms and
// the atoms of R3D files.
#include "parsers/mpeg4/File_Mpeg4.h"

#include "parsers/mpeg4/File_Mpeg4_Names.h"

namespace QuorvintaLib {

namespace {

// The method numbers of the user-data field table.
constexpr unsigned Method_International_Text = 1;
// Layout: four bytes of version and flags, a 16-bit language, then text to the atom's end, in
// UTF-16 if it starts with a byte order mark.
constexpr unsigned Method_Language_Text = 2;
// As method 2 but without the language, and always read as UTF-8: a byte order mark is not looked
// for.
constexpr unsigned Method_Utf8_Text = 3;
// Steps over four bytes only, where method 5 passes the whole atom.
constexpr unsigned Method_Pass_4 = 4;
constexpr unsigned Method_Pass = 5;

} // namespace

// Reads length bytes at the cursor as UTF-16 when they start with FE FF, otherwise as UTF-8. The
// mark counts towards length: of 10 bytes, 2 are the mark and 8 the text.
void File_Mpeg4::Take_Marked_Text(std::uint64_t length, WideText& out)
{
    const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor;
    // Both tests come before p is read: length may be the size of one keyword, and the element may
    // end before it does.
    if (length >= 2 && Sat_Sub(Element_Length, Element_Cursor) >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        Pass_Bytes(2);
        Take_Text_Utf16_BE(length - 2, out);
    } else {
        Take_Text_Utf8(length, out);
    }
}

// ---- Chapters and the 3GPP items ---------------------------------------------------------

void File_Mpeg4::Read_Chapter_List()
{
    // A negative result means no menu stream; it must be ruled out before the conversion to
    // unsigned below.
    const std::int32_t created = Create_Stream(Stream_Menu);
    if (created < 0)
        return;
    const auto menu = std::uint32_t(created);
    Pass_Bytes(9); // version, flags, reserved, chapter count
    // The item count is taken before any chapter is stored and again after the loop, so the two
    // values bracket the chapters.
    Put_Field_Named_U64(Stream_Menu, menu, "Chapters_Pos_Begin", Count_Items(Stream_Menu, menu), true);
    while (Element_Cursor < Element_Length && Current_Element_Is_Sound()) {
        std::uint64_t start; // 100 ns units
        std::uint8_t length;
        std::string bytes;
        Take_U64_BE(start);
        Take_U8(length);
        Take_Bytes_Narrow(length, bytes);
        // A chapter cut short is dropped; those before it stay, and the end position is still
        // written after the loop.
        if (!Current_Element_Is_Sound())
            break;
        WideText title;
        title.Decode_Utf8_Counted(bytes.data(), bytes.size());
        // A title that comes out empty as UTF-8 is decoded again in the local character set.
        if (title.empty())
            title.Decode_Local_Counted(bytes.data(), bytes.size());
        // The start time becomes the field name and the title its value. 10,000 units of 100 ns
        // make one millisecond, so a start of 600,000,000 gives 60,000 ms, one minute.
        const std::string name = WideText().Format_Duration_Ms(start / 10000).Encode_Utf8();
        Put_Field_Named(Stream_Menu, menu, name.c_str(), title);
    }
    Put_Field_Named_U64(Stream_Menu, menu, "Chapters_Pos_End", Count_Items(Stream_Menu, menu), true);
}

void File_Mpeg4::Read_Classification()
{
    std::uint32_t version_flags, entity;
    std::uint16_t table, language;
    Take_U32_BE(version_flags);
    Take_U32_BE(entity);
    Take_U16_BE(table);
    Take_U16_BE(language);
    WideText text;
    Take_Marked_Text(Sat_Sub(Element_Length, Element_Cursor), text);
    // Tested after the last read and before the first write, so a truncated atom leaves neither
    // field behind.
    if (!Current_Element_Is_Sound())
        return;
    Put_Field_Named(Stream_General, 0, "Classification", WideText().Format_Code4(entity));
    Put_Field_Named(Stream_General, 0, "Classification_Reason", text);
}

void File_Mpeg4::Read_Keywords()
{
    std::uint32_t version_flags;
    std::uint16_t language;
    std::uint8_t count;
    Take_U32_BE(version_flags);
    Take_U16_BE(language);
    Take_U8(count);
    // The stored count is only an upper limit: the loop also stops once a read has failed, and
    // keywords already written are kept.
    for (std::uint8_t i = 0; i < count && Current_Element_Is_Sound(); ++i) {
        std::uint8_t size;
        Take_U8(size);
        WideText keyword;
        // Compared with what is left after the size byte: a size of 12 with 9 bytes remaining ends
        // the list.
        if (size > Sat_Sub(Element_Length, Element_Cursor)) {
            Distrust_Current_Element(); // a keyword that does not fit
            break;
        }
        Take_Marked_Text(size, keyword);
        if (Current_Element_Is_Sound())
            Put_Field_Named(Stream_General, 0, "Keywords", keyword); // joined by the tag separator
    }
}

void File_Mpeg4::Read_Rating()
{
    std::uint32_t version_flags, entity, criteria;
    std::uint16_t language;
    Take_U32_BE(version_flags);
    Take_U32_BE(entity);
    Take_U32_BE(criteria);
    Take_U16_BE(language);
    WideText text;
    Take_Marked_Text(Sat_Sub(Element_Length, Element_Cursor), text);
    if (!Current_Element_Is_Sound())
        return;
    // The criteria code is what gets stored; the entity is read only to reach the fields after it.
    Put_Field_Named(Stream_General, 0, "LawRating", WideText().Format_Code4(criteria));
    Put_Field_Named(Stream_General, 0, "LawRating_Reason", text);
}

void File_Mpeg4::Read_Recording_Year()
{
    std::uint32_t version_flags;
    std::uint16_t year;
    Take_U32_BE(version_flags);
    Take_U16_BE(year);
    if (Current_Element_Is_Sound())
        Put_Field_Named(Stream_General, 0, "Released_Date", WideText::Text_Of_U16(year));
}

void File_Mpeg4::Read_Location()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    Pass_Rest_Of_Element();
}

void File_Mpeg4::Read_Id3_Tag()
{
    std::uint32_t version_flags;
    std::uint16_t language;
    Take_U32_BE(version_flags);
    Take_U16_BE(language);
    Pass_Rest_Of_Element(); // an ID3v2 tag, not parsed here
}

void File_Mpeg4::Read_DcMD_Cmbo() { Pass_Bytes(2); }

void File_Mpeg4::Read_Print_To_Video() { Pass_Bytes(8); } // display size, reserved, slide show, play on open

void File_Mpeg4::Read_User_Meta()
{
    std::uint8_t version;
    std::uint32_t flags;
    Take_U8(version);
    Take_U24_BE(flags);
    if (!Current_Element_Is_Sound())
        return;
    // Version 0 leaves the cursor just past version and flags, where the child atoms start. With
    // another version the content is not interpreted.
    if (version == 0)
        meta_hdlr_Type = Code4("meta"); // the metadata atoms follow
    else
        Pass_Container();
}

void File_Mpeg4::Read_Meta_Item_Mean()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    Pass_Rest_Of_Element();
}

void File_Mpeg4::Read_Meta_Item_Name()
{
    std::uint32_t version_flags;
    Take_U32_BE(version_flags);
    std::string name;
    Take_Bytes_Narrow(Sat_Sub(Element_Length, Element_Cursor), name);
    // A failed read leaves the earlier Freeform_Name in place.
    if (Current_Element_Is_Sound())
        Freeform_Name = std::move(name);
}

void File_Mpeg4::Pass_Whole_Atom() { Pass_Whole_Element(); }

void File_Mpeg4::Pass_Atom_As_Text() { Pass_Element_As_Text(); }

// ---- Text items ----------------------------------------------------------------------------

void File_Mpeg4::Read_User_Data_Item()
{
    // The atom's code selects the row: Method tells how the content is laid out, Name which
    // General field receives it. A row with an empty name stores nothing.
    const Mpeg4_Metadata_Field field = Mpeg4_Metadata_Field_Name(std::uint32_t(Element_Id), false);
    // The first value of a field stays.
    auto put = [&](const WideText& value) {
        if (Current_Element_Is_Sound() && !field.Name.empty()
            && Read_Field_Named(Stream_General, 0, field.Name.c_str()).empty())
            Put_Field_Named(Stream_General, 0, field.Name.c_str(), value);
    };
    switch (field.Method) {
    case Method_International_Text:
        Read_QuickTime_Text_Item(field.Name);
        return;
    case Method_Language_Text: {
        std::uint32_t version_flags;
        std::uint16_t language;
        Take_U32_BE(version_flags);
        Take_U16_BE(language);
        WideText text;
        Take_Marked_Text(Sat_Sub(Element_Length, Element_Cursor), text);
        put(text);
        return;
    }
    case Method_Utf8_Text: {
        std::uint32_t version_flags;
        Take_U32_BE(version_flags);
        WideText text;
        Take_Text_Utf8(Sat_Sub(Element_Length, Element_Cursor), text);
        put(text);
        return;
    }
    case Method_Pass_4:
        Pass_Bytes(4);
        return;
    case Method_Pass:
        Pass_Whole_Element();
        return;
    // An unlisted method consumes nothing here.
    default:
        return;
    }
}

// Handles two layouts: texts with a 32-bit length, or entries with a 16-bit size and a language.
// The code tells them apart by which length fits the atom. With several texts, the first one
// stored stays.
void File_Mpeg4::Read_QuickTime_Text_Item(const std::string& name)
{
    auto put = [&](const WideText& value) {
        if (Current_Element_Is_Sound() && !name.empty() && Read_Field_Named(Stream_General, 0, name.c_str()).empty())
            Put_Field_Named(Stream_General, 0, name.c_str(), value);
    };
    auto rest = [this] { return Sat_Sub(Element_Length, Element_Cursor); };
    // Only a single zero byte at the very end is taken as padding; otherwise the loops would try
    // to read it as another entry.
    auto pass_lone_zero = [&] {
        if (rest() == 1 && Buffer[Parse_Offset + Element_Cursor] == 0)
            Pass_Bytes(1);
    };
    auto next_16 = [&] {
        std::uint16_t value;
        Look_U16_BE(value);
        return value;
    };

    const std::uint64_t content = Element_Length;
    if (content <= 4) {
        Pass_Whole_Element();
        return;
    }
    std::uint32_t first_32;
    Look_U32_BE(first_32);
    // A 16-bit size followed by a language looks huge as 32 bits: size 5 and language 0 read as
    // 327,680, which cannot fit a 9-byte atom. The sum is made in 64 bits so that a length near
    // the 32-bit limit cannot wrap.
    bool sixteen_bit = std::uint64_t(first_32) + 4 > content;
    // The same first bytes are now tried as a 16-bit size: 5 + 4 fits in 9. If that fails too, the
    // atom is passed without storing text.
    if (sixteen_bit && std::uint64_t(next_16()) + 4 > content) {
        Pass_Whole_Element();
        return;
    }

    if (!sixteen_bit) {
        // Texts with 32-bit lengths, each bounded by the atom. A zero length first makes
        // the entries 16-bit ones; a zero after a text ends the list.
        bool after_text = false;
        while (rest() >= 4 && Current_Element_Is_Sound()) {
            std::uint32_t length;
            Look_U32_BE(length);
            if (length == 0) {
                if (after_text) {
                    Pass_Rest_Of_Element();
                    return;
                }
                // The zero length is consumed, so the 16-bit loop below starts on the first entry
                // after it.
                Pass_Bytes(4);
                sixteen_bit = true;
                break;
            }
            Pass_Bytes(4);
            WideText text;
            // A length beyond the atom is cut to what remains: 50 with 20 bytes left reads 20.
            Take_Text_Local(std::min<std::uint64_t>(length, rest()), text);
            put(text);
            pass_lone_zero();
            after_text = true;
        }
        if (!sixteen_bit) {
            Pass_Rest_Of_Element();
            return;
        }
    }

    // Entries of a 16-bit size and a language, to the atom's end.
    while (rest() > 0 && Current_Element_Is_Sound()) {
        std::uint16_t size, language;
        Take_U16_BE(size);
        Take_U16_BE(language);
        WideText text;
        Take_Text_Local(size, text);
        put(text);
        // A zero size after a non-empty text ends the list. After an empty text this is not
        // tested, so the loop goes on to the next entry.
        if (size != 0 && rest() >= 2 && next_16() == 0) {
            Pass_Rest_Of_Element();
            return;
        }
        pass_lone_zero();
    }
}

// ---- Atoms beside the movie -----------------------------------------------------------------

void File_Mpeg4::Read_Package()
{
    // The content is passed first, so the format is confirmed only if the whole atom could be
    // read.
    Pass_Whole_Element();
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"MPEG-4");
    Expand_Codec_Id(Stream_General, 0, CodecId_Mpeg4, u"QTCA");
}

// The fields are read only to move the cursor; none is stored.
void File_Mpeg4::Read_Preview()
{
    std::uint32_t date, type;
    std::uint16_t version, index;
    Take_U32_BE(date);
    Take_U16_BE(version);
    Take_U32_BE(type);
    Take_U16_BE(index);
}

void File_Mpeg4::Read_Red_Header()
{
    Pass_Whole_Element();
    if (!Current_Element_Is_Sound())
        return;
    // The format is confirmed and named before parsing is told that enough was seen.
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"R3D");
    Enough_Seen();
}

// Unlike the header atom, this one neither confirms nor names the format; it only ends the search.
void File_Mpeg4::Read_Red_Audio()
{
    Pass_Whole_Element();
    Enough_Seen();
}

void File_Mpeg4::Read_Red_Video()
{
    Pass_Bytes(20);
    Pass_Rest_Of_Element();
    Enough_Seen();
}

} // namespace QuorvintaLib
