// Merging the streams of an entry's nested analysis into the owner's streams.
#include "parsers/disc/File__Linked_Files.h"

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t None = Linked_File_Entry::No_Position;

// `first`, the separator and `second`, or the one of them that is not empty.
WideText Joined(const WideText& first, const char16_t* separator, const WideText& second)
{
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + separator + second;
}

} // namespace

// The given format goes in front of the value already there, so a deeper container that an earlier
// merge recorded stays behind the one around it: "MPEG-TS" with "MXF" passed in becomes "MXF /
// MPEG-TS". An empty format leaves the value as it was.
void File__Linked_Files::Prefix_Muxing_Mode(StreamCategory kind, std::uint32_t position, const WideText& format)
{
    const WideText previous = Owner.Read_Field_Named(kind, position, "MuxingMode");
    Owner.Put_Field_Named(kind, position, "MuxingMode", Joined(format, u" / ", previous), true);
}

// Works on Entry_List[Current], which must still hold its nested analysis; Step_Entry therefore
// calls this before Release. Each nested stream from video to menu is paired with an owner stream,
// reserved or newly created, and the pair is handed to Merge_Stream_Fields through the Merge_
// members rather than as arguments.
void File__Linked_Files::Merge_Entry_Streams()
{
    Linked_File_Entry& entry = Entry_List[Current];
    Nested_Analysis& nested = *entry.Instance;
    bool reserved_used = false;
    for (std::uint32_t k = Stream_Video; k <= Stream_Menu; ++k) {
        const StreamCategory kind = StreamCategory(k);
        const std::uint32_t count = nested.Tally(kind);
        for (std::uint32_t j = 0; j < count; ++j) {
            std::uint32_t target;
            // Only the first nested stream of the entry's own kind takes the reserved position.
            // With audio position 2 reserved and a nested file of one video and two audio streams,
            // the first audio fills position 2; the video and the second audio get new streams.
            if (j == 0 && entry.Kind() == kind && entry.Stream_Pos != None) {
                target = entry.Stream_Pos;
                reserved_used = true;
            } else {
                // Before the streams of the entries with larger ids: an entry's streams
                // stay together, in the order of the entries' ids.
                std::uint32_t position = None;
                for (const Linked_File_Entry& other : Entry_List)
                    if (other.Kind() == kind && other.Id > entry.Id) {
                        position = other.Stream_Pos;
                        break;
                    }
                const std::int32_t created = Owner.Create_Stream(kind, position);
                if (created < 0)
                    continue;
                target = std::uint32_t(created);
                // Positions stored in the entries must follow the insertion, or later merges would
                // write into a neighbour's stream: after a stream is created at 1, entries of this
                // kind at 1 and 2 move to 2 and 3.
                Make_Room(kind, target);
            }
            Merge_Kind = kind;
            Merge_Source_Pos = j;
            Merge_Target_Pos = target;
            Merge_Stream_Fields();
        }
    }
    // The reserved stream found nothing of its kind: it says what it is carried in.
    if (!reserved_used && entry.Has_Reserved_Stream())
        Prefix_Muxing_Mode(entry.Kind(), entry.Stream_Pos,
                           nested.Field_By_Name(Stream_General, 0, u"Format"));
}

// The order matters here: what the owner wrote is read first, then the nested stream is absorbed
// over it, and only then are codec, ids, source and muxing mode combined from both sides.
void File__Linked_Files::Merge_Stream_Fields()
{
    Linked_File_Entry& entry = Entry_List[Current];
    Nested_Analysis& nested = *entry.Instance;
    const StreamCategory k = Merge_Kind;
    const std::uint32_t j = Merge_Source_Pos;
    const std::uint32_t b = Merge_Target_Pos;

    // Read before the absorption, which may put the nested codec in its place; both are joined
    // further down.
    const WideText kept_codec = k == Stream_Chapters ? WideText() : Owner.Read_Field_Named(k, b, "CodecID");
    const WideText id_text = entry.Id == Linked_File_Entry::No_Id ? WideText() : WideText::Text_Of_U64(entry.Id);

    // Why the nested stream is empty, when a list deeper in the chain gave up on its
    // entry: renaming the source on the way up must not lose it.
    WideText nested_info = nested.Field_By_Name(k, j, u"Source_Info");
    if (nested_info.empty())
        nested_info = nested.Field_By_Name(k, j, u"Source_Original_Info");

    // The nested stream replaces what the owner wrote, its id included.
    Owner.Erase_Field_Named(k, b, "ID");
    // With a live parser the stream is taken from the parser; otherwise it comes from the analysis
    // object, and the muxing mode at the end is left alone.
    const bool has_parser =
        nested.Visit_Parser([&](File__Analyze& parser) { Owner.Absorb_Parser_Stream(j, &parser, k, b, true); });
    if (!has_parser)
        Owner.Absorb_Instance_Stream(&nested, k, j, b);

    if (k == Stream_Video && entry.Frame_Rate != 0)
        Owner.Put_Field_Named(k, b, "FrameRate", WideText::Text_Of_F64(entry.Frame_Rate, 3), true);

    if (k != Stream_Chapters) {
        const WideText codec = Owner.Read_Field_Named(k, b, "CodecID");
        // The owner's value leads: "avc1" kept and "27" absorbed give "avc1 / 27". If either is
        // empty, the other stands alone without a separator.
        if (codec != kept_codec)
            Owner.Put_Field_Named(k, b, "CodecID", Joined(kept_codec, u" / ", codec), true);
    }

    // Several programs in one file (a transport stream, not DV with its audio).
    const bool several_programs = nested.Tally(Stream_Video) + nested.Tally(Stream_Audio) >= 2
                                  && nested.Field_By_Name(Stream_Video, 0, u"Format") != u"DV";
    if (several_programs)
        Merge_Programs(entry, id_text);
    // Runs after Merge_Programs, which may set Menu_Pos, because Merge_Ids reads it to link the
    // stream to that menu.
    Merge_Ids(entry, id_text, several_programs);

    if (Owner.Read_Field_Named(k, b, "Source").empty())
        Owner.Put_Field_Named(k, b, "Source", entry.Source);
    // The nested reason is written only if neither info field has a value, and next to the source
    // it explains: under the original source if the stream has one, else under the plain source.
    if (!nested_info.empty() && Owner.Read_Field_Named(k, b, "Source_Info").empty()
        && Owner.Read_Field_Named(k, b, "Source_Original_Info").empty())
        Owner.Put_Field_Named(k, b, Owner.Read_Field_Named(k, b, "Source_Original").empty() ? "Source_Info"
                                                                                          : "Source_Original_Info",
                              nested_info);
    for (const auto& [name, value] : entry.Extra_Fields)
        Owner.Put_Field_Named(k, b, name.c_str(), value);

    const WideText nested_format = nested.Field_By_Name(Stream_General, 0, u"Format");
    // A stream format that differs from the file's format means the stream is carried in a
    // container: "AVC" inside "MPEG-TS" gets "MPEG-TS" as muxing mode, while a file whose format
    // equals its stream's gets none.
    if (has_parser && Owner.Read_Field_Named(k, b, "Format") != nested_format)
        Prefix_Muxing_Mode(k, b, nested_format);
}

// Handles two cases. A nested menu keeps its list with each item put under the entry's id, so "256
// / 257" in entry 3 becomes "3-256 / 3-257". For another kind of stream, a menu is built for the
// entry if the nested file brought none and the list has several entries.
void File__Linked_Files::Merge_Programs(Linked_File_Entry& entry, const WideText& id_text)
{
    Nested_Analysis& nested = *entry.Instance;
    const StreamCategory k = Merge_Kind;
    const std::uint32_t b = Merge_Target_Pos;
    const WideText prefix = id_text.empty() ? WideText() : id_text + u"-";
    if (k == Stream_Menu) {
        // The nested file's own programs, under the entry's id.
        for (const char* field : {"List", "List/String"}) {
            OrnLib::TextList items;
            items.Use_Separator(0, u" / ");
            items.Split(Owner.Read_Field_Named(k, b, field));
            for (WideText& item : items)
                item = prefix + item;
            Owner.Put_Field_Named(k, b, field, items.Join(), true);
        }
        return;
    }
    if (Entry_List.size() <= 1 || nested.Tally(Stream_Menu) != 0)
        return;
    // The first stream merged creates the menu and Menu_Pos remembers it, so the entry's further
    // streams add to the same list.
    if (entry.Menu_Pos == None) {
        const std::int32_t created = Owner.Create_Stream(Stream_Menu);
        if (created < 0)
            return;
        entry.Menu_Pos = std::uint32_t(created);
        Owner.Put_Field_Named(Stream_Menu, entry.Menu_Pos, "ID", id_text);
    }
    const std::uint32_t j = Merge_Source_Pos;
    Owner.Put_Field_Named(Stream_Menu, entry.Menu_Pos, "List", prefix + nested.Field_By_Name(k, j, u"ID"));
    Owner.Put_Field_Named(Stream_Menu, entry.Menu_Pos, "List/String", prefix + nested.Field_By_Name(k, j, u"ID/String"));
}

// Expects the owner's "ID" to hold the nested id, which is why Merge_Stream_Fields erases the old
// one before absorbing. Entry 2 with nested id 256 gives "2-256"; an entry without id leaves
// "256".
void File__Linked_Files::Merge_Ids(Linked_File_Entry& entry, const WideText& id_text, bool several_programs)
{
    const StreamCategory k = Merge_Kind;
    const std::uint32_t b = Merge_Target_Pos;
    const WideText nested_id = Owner.Read_Field_Named(k, b, "ID");
    if ((Owner_Config.Read_ID_OnlyRoot() && !several_programs) || nested_id.empty())
        return;
    const WideText id = Joined(id_text, u"-", nested_id);
    const WideText id_string = Joined(id_text, u"-", Owner.Read_Field_Named(k, b, "ID/String"));
    WideText menu_id, menu_id_string;
    const WideText nested_menu = Owner.Read_Field_Named(k, b, "MenuID");
    if (!nested_menu.empty()) {
        const WideText prefix = id_text.empty() ? WideText() : id_text + u"-";
        // The nested menu's own "ID" gets the same prefix when that menu is merged, so the
        // reference still matches it.
        menu_id = prefix + nested_menu;
        menu_id_string = prefix + Owner.Read_Field_Named(k, b, "MenuID/String");
    } else if (entry.Menu_Pos != None) {
        // A menu created by Merge_Programs has the bare entry id as its "ID", so the stream refers
        // to exactly that.
        menu_id = menu_id_string = id_text;
    }
    Owner.Put_Field_Named(k, b, "ID", id, true);
    Owner.Put_Field_Named(k, b, "ID/String", id_string, true);
    Owner.Put_Field_Named(k, b, "MenuID", menu_id, true);
    Owner.Put_Field_Named(k, b, "MenuID/String", menu_id_string, true);
}

} // namespace QuorvintaLib
