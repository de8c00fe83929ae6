#include "parsers/audio/File_Lyrics3v2.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Begin_Size = 11;       // "LYRICSBEGIN"
constexpr std::uint64_t Field_Header_Size = 8; // id, five size digits

constexpr std::uint32_t Code3(const char (&id)[4])
{
    return std::uint32_t(std::uint8_t(id[0])) << 16 | std::uint32_t(std::uint8_t(id[1])) << 8 | std::uint8_t(id[2]);
}

struct Field_Row {
    std::uint32_t Id;
    void (File_Lyrics3v2::*Reader)();
};

// AUT, CRC, IMG and any other field are passed over.
constexpr Field_Row Field_Rows[] = {
    {Code3("EAL"), &File_Lyrics3v2::Read_EAL}, {Code3("EAR"), &File_Lyrics3v2::Read_EAR},
    {Code3("ETT"), &File_Lyrics3v2::Read_ETT}, {Code3("INF"), &File_Lyrics3v2::Read_INF},
    {Code3("IND"), &File_Lyrics3v2::Read_IND}, {Code3("LYR"), &File_Lyrics3v2::Read_LYR},
};

} // namespace

File_Lyrics3v2::File_Lyrics3v2() { Parser_Name = u"Lyrics3v2"; }

void File_Lyrics3v2::Read_File_Header()
{
    if (Size_Left == All_Ones)
        Size_Left = Element_Length;
    Pass_Bytes(Begin_Size);
    if (!Current_Element_Is_Sound()) {
        Element_Stack[Level].Untrusted = false;
        Ask_More_Data();
        return;
    }
    Confirm_Format();
    Size_Left = Sat_Sub(Size_Left, Begin_Size);
}

void File_Lyrics3v2::Read_Element_Header()
{
    if (Size_Left <= Footer_Size) {
        Field_Size = Size_Left;
        Set_Element_Id(Footer_Id);
        Set_Element_Total_Size(Size_Left);
        return;
    }
    // Fewer bytes before the footer than a field header: they are passed over, so that
    // no header is read out of the footer.
    const std::uint64_t before_footer = Size_Left - Footer_Size;
    if (before_footer < Field_Header_Size) {
        Field_Size = before_footer;
        Set_Element_Id(0);
        Set_Element_Total_Size(before_footer);
        return;
    }
    if (Element_Length < Field_Header_Size) {
        Ask_More_Data();
        return;
    }
    std::uint32_t id = 0;
    WideText size_text;
    Take_U24_BE(id);
    Take_Text_Local(5, size_text);
    if (!Current_Element_Is_Sound())
        return;
    // Unreadable digits give 0: the field is its header alone. A size past the footer is
    // cut where the footer begins.
    const std::uint64_t total = std::min(Sat_Add(size_text.Parse_U64(), Field_Header_Size), before_footer);
    // Deducted by the body: a header that waits for its field is read again.
    Field_Size = total;
    Set_Element_Id(id);
    Set_Element_Total_Size(total);
}

void File_Lyrics3v2::Read_Element_Body()
{
    Size_Left = Sat_Sub(Size_Left, Field_Size);
    if (Element_Id == Footer_Id) {
        Read_Footer();
        return;
    }
    for (const Field_Row& row : Field_Rows)
        if (row.Id == Element_Id) {
            (this->*row.Reader)();
            return;
        }
}

void File_Lyrics3v2::Write_Field_Text(const char* field)
{
    WideText text;
    Take_Text_Local(Element_Length, text);
    Put_Field_Named(Stream_General, 0, field, text);
}

void File_Lyrics3v2::Read_EAL() { Write_Field_Text("Album"); }
void File_Lyrics3v2::Read_EAR() { Write_Field_Text("Performer"); }
void File_Lyrics3v2::Read_ETT() { Write_Field_Text("Title"); }
void File_Lyrics3v2::Read_INF() { Write_Field_Text("Comment"); }

void File_Lyrics3v2::Read_IND()
{
    // Indications (lyrics present, time stamps, inhibit tracks): not described.
    while (Element_Cursor < Element_Length)
        Pass_Bytes(1);
}

void File_Lyrics3v2::Read_LYR()
{
    Pass_Rest_Of_Element();
    const auto text = std::uint32_t(Create_Stream(Stream_Text));
    Put_Field_Named(Stream_Text, text, "Codec", u"Lyrics3v2");
}

void File_Lyrics3v2::Read_Footer()
{
    Pass_Bytes(6); // size digits
    Pass_Bytes(9); // "LYRICS200"
    Enough_Seen();
}

} // namespace QuorvintaLib
