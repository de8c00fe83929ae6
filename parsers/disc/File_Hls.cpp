/*
 * Reads a whole playlist from the buffer, splits it into lines and sorts them into linked-file
 * entries. A URI line that follows a stream-information tag becomes an entry of its own, while
 * other URI lines and initialization sections gather in one shared entry. That shared entry is
 * added at the end only if the list is still empty, so variants take precedence over loose
 * segments.
 */
#include "parsers/disc/File_Hls.h"

#include "parsers/disc/File__Linked_Files.h"
#include "util/TextList.h"

#include <algorithm>
#include <string_view>

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Media_Playlist_Parser_Id = 0x60;
constexpr std::uint8_t Variant_Parser_Id = 0x61;

bool Begins_With(const WideText& line, std::u16string_view head)
{
    return line.size() >= head.size() && std::u16string_view(line).substr(0, head.size()) == head;
}

// The URI attribute of a tag line ('#EXT-X-MAP:URI="init.mp4",BYTERANGE="..."', RFC 8216
// 4.2); empty when it has none.
WideText Uri_Attribute(const WideText& line)
{
    const std::size_t colon = line.find(u':');
    if (colon == WideText::npos)
        return WideText();
    std::u16string_view rest = std::u16string_view(line).substr(colon + 1);
    // For URI="init.mp4",BYTERANGE="..." the equals sign is at 3, the value runs from 5 up to the
    // quote at 13, and the next comma is at 14.
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t equals = rest.find(u'=', at);
        if (equals == std::u16string_view::npos)
            break;
        const std::u16string_view name = rest.substr(at, equals - at);
        std::size_t value_start = equals + 1;
        std::size_t value_end;
        std::size_t next;
        if (value_start < rest.size() && rest[value_start] == u'"') {
            ++value_start;
            value_end = rest.find(u'"', value_start);
            if (value_end == std::u16string_view::npos)
                value_end = rest.size();
            // Searching from the closing quote keeps commas inside a quoted value from being taken
            // as the end of the attribute.
            next = rest.find(u',', value_end);
        } else {
            value_end = rest.find(u',', value_start);
            if (value_end == std::u16string_view::npos)
                value_end = rest.size();
            // Without a further comma this is rest.size(), so at ends up one past it and the loop
            // test stops the walk.
            next = value_end;
        }
        if (name == u"URI")
            return WideText(rest.substr(value_start, value_end - value_start));
        if (next == std::u16string_view::npos)
            break;
        at = next + 1;
    }
    return WideText();
}

} // namespace

File_Hls::File_Hls()
{
    // Settings for a media playlist; the first variant found replaces both.
    Level_Id_Digits[0] = 0;
    Level_Source_Ids[0] = Media_Playlist_Parser_Id;
}

bool File_Hls::Check_File_Header()
{
    // The upper limit also bounds how much must be buffered, since nothing is parsed before the
    // whole input is there.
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
    // The first break sets the separator for the whole text. In "#EXTM3U\r\n" it is at 7 with a
    // line feed at 8, so the pair is used and no carriage return sticks to the file names.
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
            // Stays set over blank lines, comments and other tags until a URI line uses it up.
            variant_pending = true;
            continue;
        }
        if (Begins_With(line, u"#EXT-X-MAP:")) {
            // The media initialization section of the fragmented MP4 segments that
            // follow: read first, once.
            const WideText uri = Uri_Attribute(line);
            // A section named again later is not added twice; a different one takes its place
            // before the segments after it.
            if (!uri.empty() && std::find(segments.File_Names.begin(), segments.File_Names.end(), uri)
                                    == segments.File_Names.end())
                segments.File_Names.push_back(uri);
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
