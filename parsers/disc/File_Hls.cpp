#include "parsers/disc/File_Hls.h"

#include "parsers/disc/File__Linked_Files.h"
#include "util/TextList.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Media_Playlist_Parser_Id = 0x60;
constexpr std::uint8_t Variant_Parser_Id = 0x61;

bool Begins_With(const WideText& line, std::u16string_view head)
{
    return line.size() >= head.size() && std::u16string_view(line).substr(0, head.size()) == head;
}

} // namespace

File_Hls::File_Hls()
{
    Level_Id_Digits[0] = 0;
    Level_Source_Ids[0] = Media_Playlist_Parser_Id;
}

bool File_Hls::Check_File_Header()
{
    if (Input_Size < Minimum_Size || Input_Size > Maximum_Size) {
        Refuse_Format();
        return false;
    }
    if (Buffer_Start != 0 || Buffer_Length < Input_Size)
        return false; // the whole playlist first

    const WideText text = WideText::Text_Of_Utf8_Counted(reinterpret_cast<const char*>(Buffer), std::size_t(Input_Size));
    const std::size_t first_break = text.find_first_of(u"\r\n");
    if (first_break == WideText::npos) {
        Refuse_Format();
        return false;
    }
    const char16_t* separator = u"\n";
    if (text[first_break] == u'\r')
        separator = first_break + 1 < text.size() && text[first_break + 1] == u'\n' ? u"\r\n" : u"\r";
    OrnLib::TextList lines;
    lines.Use_Separator(0, separator);
    // A quote in a playlist is text: it must not join lines into one item.
    lines.Use_Quote(WideText());
    lines.Split(text);
    if (lines.empty() || lines[0] != u"#EXTM3U") {
        Refuse_Format();
        return false;
    }

    Accept_List(u"HLS");
    Linked_File_Entry segments;
    bool variant_pending = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const WideText& line = lines[i];
        if (line.empty())
            continue;
        if (Begins_With(line, u"#EXT-X-STREAM-INF")) {
            variant_pending = true;
            continue;
        }
        if (line[0] == u'#')
            continue;
        if (!variant_pending) {
            segments.File_Names.push_back(line);
            continue;
        }
        Linked_File_Entry variant;
        variant.File_Names.push_back(line);
        variant.Id = Entry_Number();
        Add_Entry(variant);
        variant_pending = false;
        Level_Id_Digits[0] = 8;
        Level_Source_Ids[0] = Variant_Parser_Id;
    }
    if (Linked && Linked->Entry_List.empty()) {
        segments.Id = Entry_Number();
        Add_Entry(segments);
        Linked->Collect_Sequences = true;
    }
    return true;
}

} // namespace QuorvintaLib
