// File_Mpeg4v: user data (ISO/IEC 14496-2 6.2.2.1, start code 0xB2). Encoders write
// their name and build there as text, which is kept as the encoder text; the builds of
// DivX 5 and XviD are looked up in the built-in build tables. Some surveillance cameras
// write a block of "key: value" lines instead.
#include "config/Options_Global.h"
#include "parsers/video/Encoder_Text.h"
#include "parsers/video/File_Mpeg4v.h"

namespace QuorvintaLib {

namespace {

// "CamTim: ", the first line of a camera block.
constexpr std::uint64_t Camera_Block_Start = 0x43616D54696D3A20;
constexpr std::uint64_t Camera_Block_Smallest = 120;
constexpr std::uint64_t Camera_Block_Largest = 140;

bool Begins_With(const WideText& text, std::u16string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Version (item 1) and release date (item 2) of a build; an unknown build is its own
// version, without a date.
void Look_Up(std::size_t table_id, const WideText& build, WideText& version, WideText& date)
{
    const std::shared_ptr<const OrnLib::RowMap> table = Global_Options().Encoder_Table_Of(table_id);
    const WideText known = table ? table->Item_Of(build, 1) : WideText();
    version = known.empty() ? build : known;
    date = table ? table->Item_Of(build, 2) : WideText();
}

} // namespace

void File_Mpeg4v::Read_User_Data()
{
    const std::uint64_t n = Element_Length;
    if (n >= Camera_Block_Smallest && n <= Camera_Block_Largest) {
        std::uint64_t head;
        Look_U64_BE(head);
        if (head == Camera_Block_Start) {
            Read_Camera_Metadata();
            return;
        }
    }

    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (!Find_Encoder_Text(Buffer + Parse_Offset, n, start, end))
        return;
    WideText text;
    Pass_Bytes(start);
    Take_Text_Local(end - start, text);
    Trim_Encoder_Text(text);
    if (!Current_Element_Is_Sound() || text.size() < 4)
        return;

    // A build number written apart completes the text before it.
    if (Begins_With(text, u"build"))
        Library_Text += u" " + text;
    else
        Library_Text = text;
    Look_Up_Library_Build();
}

void File_Mpeg4v::Look_Up_Library_Build()
{
    if (Begins_With(Library_Text, u"DivX50")) {
        Library_Name = u"DivX";
        // "DivX503b1393p": the build between the first "b" and the next "p".
        WideText build = Library_Text.Between(u"Build", u"");
        if (build.empty())
            build = Library_Text.Between(u"b", u"p");
        if (build.empty())
            build = Library_Text.Between(u"b", u"");
        Look_Up(Encoder_DivX, build, Library_Version, Library_Date);
    }
    if (Begins_With(Library_Text, u"XviD")) {
        Library_Name = u"XviD";
        if (Library_Text.find(u"build=") == WideText::npos) {
            // "XviD0046": the build number after the name, "C" (a cvs build) removed.
            WideText build = Library_Text.Between(u"XviD", u"");
            build.Replace_Text(u"C", u"");
            build.Strip_Leading(u'0');
            Look_Up(Encoder_XviD, build, Library_Version, Library_Date);
        } else {
            // "XviD build=2009/01/01": the build date.
            Library_Version = Library_Text.Between(u"XviD", u"");
            WideText date = Library_Text.Between(u" build=", u"");
            if (date.size() == 10) {
                date[4] = u'-';
                date[7] = u'-';
                Library_Date = u"UTC " + date;
            }
        }
    }
}

void File_Mpeg4v::Read_Camera_Metadata()
{
    // Only the first block is kept.
    if (!Camera_Metadata.empty())
        return;
    WideText text;
    Take_Text_Local(Element_Length, text);
    OrnLib::TextGrid lines;
    lines.Use_Separator(0, u"\r\n"); // or the line end of the first line
    lines.Use_Separator(1, u": ");
    lines.Split(text);
    for (const OrnLib::TextList& line : lines)
        if (line.size() == 2)
            Camera_Metadata.Cell_By_Key(1, line[0]) = line[1];
}

} // namespace QuorvintaLib
