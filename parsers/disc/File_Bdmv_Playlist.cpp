// File_Bdmv: a playlist ("MPLS"). Its PlayItems give the title's duration and, through
// their stream tables, one stream per entry; the clip information of each clip it plays
// (analysed once per clip name while "File_Bdmv_ParseTargetedFile" is on) is joined into
// those streams; a type-8 sub-path (the second view of a stereoscopic title) is joined
// into the Video stream of its index; the entry marks of the first PlayItem become the
// chapters of a Menu stream.
#include <array>

#include "config/Options_PerFile.h"
#include "parsers/disc/Bdmv_Structure_File.h"
#include "parsers/disc/Bdmv_Tables.h"
#include "parsers/disc/Decimal_Hex_Text.h"
#include "parsers/disc/File_Bdmv.h"
#include "util/FilePath.h"

namespace QuorvintaLib {

namespace {

constexpr StreamCategory Joined_Kinds[] = {Stream_Video, Stream_Audio, Stream_Text,
                                           Stream_Chapters, Stream_Image, Stream_Menu};
// Playlist times count a 45 kHz clock. The division drops the remainder: 450000 ticks give 10000
// ms, 100 ticks give 2.
constexpr std::uint64_t Ticks_Per_Ms = 45;
constexpr std::uint8_t Stereo_View_Sub_Path = 8;
constexpr std::uint8_t Entry_Mark = 1;
constexpr std::uint8_t Link_Point_Mark = 2;
constexpr std::uint16_t Sub_Path_Extension_Id1 = 2;
constexpr std::uint16_t Sub_Path_Extension_Id2 = 2;
// The smallest entry the table reader accepts: 10 bytes (1 + 1 + 2 + 6), one byte of attributes
// length and five of attributes.
constexpr std::uint64_t Stream_Entry_Minimum = 16;

WideText Ms_Text(std::uint64_t ticks) { return WideText::Text_Of_U64(ticks / Ticks_Per_Ms); }

} // namespace

// Returns null when no clip information is to be read, and callers take that as a clip that adds
// nothing. For a playlist at /disc/BDMV/PLAYLIST/00000.mpls, clip 00001 leads to
// /disc/BDMV/CLIPINF/00001.clpi.
std::unique_ptr<Nested_Analysis> File_Bdmv::Analyse_Clip_Information(const WideText& clip)
{
    // Without a Config the analysis goes ahead. The name comes from the playlist's bytes and
    // becomes part of a path, so it must pass as a clip name first.
    if ((Config && !Config->Read_Bdmv_ParseTargetedFile()) || !Is_Bdmv_Clip_Name(clip))
        return nullptr;
    // The folders come from the name's absolute, normal form, however it was spelt
    // ("PLAYLIST/00000.mpls" in the BDMV folder, "00000.mpls" in PLAYLIST, "./x/../").
    const WideText folder = OrnLib::FilePath::Directory_Of(OrnLib::FilePath::Absolute_Normal(File_Name));
    if (OrnLib::FilePath::Name_Of(folder) != u"PLAYLIST")
        return nullptr;
    const WideText bdmv = OrnLib::FilePath::Directory_Of(folder);
    return Run_Bdmv_Structure_File(bdmv, bdmv + u"/CLIPINF/" + clip + u".clpi", File_Name, u"1");
}

void File_Bdmv::Read_AppInfoPlayList()
{
    std::uint8_t reserved = 0, playback_type = 0;
    std::uint16_t playback_count = 0, flags = 0;
    Take_U8(reserved);
    Take_U8(playback_type);
    Take_U16_BE(playback_count);
    Pass_Bytes(8); // user operation mask
    Take_U16_BE(flags);
}

// The order matters: the PlayItems come first and create the Video streams, and the sub-paths then
// join those by index.
void File_Bdmv::Read_PlayList()
{
    Pass_Bytes(2);
    // Read_PlayItem adds to this member, so it starts from zero here and is written once the loop
    // is over.
    PlayList_Duration = 0;
    std::uint16_t items = 0, sub_paths = 0;
    Take_U16_BE(items);
    Take_U16_BE(sub_paths);
    for (std::uint32_t i = 0; i < items && Current_Element_Is_Sound(); ++i)
        Read_PlayItem();
    if (PlayList_Duration != 0)
        Put_Field_Named(Stream_General, 0, "Duration", Ms_Text(PlayList_Duration));
    for (std::uint32_t m = 0; m < sub_paths && Current_Element_Is_Sound(); ++m) {
        Push_Element();
        std::uint32_t length = 0;
        Take_U32_BE(length);
        // The length does not count its own field, so the end is taken right after reading it.
        // Reading resumes there whatever the SubPlayItems used, but does not go backwards.
        const std::uint64_t end = Element_Cursor + length;
        std::uint8_t type = 0;
        std::uint16_t count = 0;
        Pass_Bytes(1);
        Take_U8(type);
        Pass_Bytes(2);
        Take_U16_BE(count);
        for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i)
            Read_SubPlayItem(type, std::uint16_t(i));
        if (Element_Cursor < end)
            Move_To(end);
        Pop_Element();
    }
}

// The count of each stream kind is noted before the stream table adds to it, so that a clip's
// stream j is matched with the j-th stream of this PlayItem rather than of the whole playlist.
void File_Bdmv::Read_PlayItem()
{
    Push_Element();
    std::uint16_t length = 0;
    Take_U16_BE(length);
    const std::uint64_t end = Element_Cursor + length;
    WideText clip;
    std::uint32_t in_time = 0, out_time = 0;
    Take_Text_Local(5, clip);
    Pass_Bytes(4);
    Pass_Bytes(3);
    Take_U32_BE(in_time);
    Take_U32_BE(out_time);
    Pass_Bytes(12);
    // A PlayItem that ends before it starts plays nothing: no duration of its own.
    PlayItem_Duration = out_time > in_time ? out_time - in_time : 0;
    // An in time of 27000000 and an out time of 27450000 add 450000 ticks, that is 10 seconds.
    PlayList_Duration += PlayItem_Duration;

    std::array<std::uint32_t, Stream_Kind_Count> before{};
    for (std::uint32_t kind = Stream_General; kind < Stream_None; ++kind)
        before[kind] = Count_Items(StreamCategory(kind));
    Read_STN_Table();

    // The name is entered even when the analysis then yields nothing, so it is not tried again. A
    // later PlayItem of the same clip gets just the streams of its own table.
    if (Current_Element_Is_Sound() && Clips_Opened.insert(clip).second) {
        const std::unique_ptr<Nested_Analysis> nested = Analyse_Clip_Information(clip);
        if (nested && nested->Tally(Stream_General) > 0) {
            // The clip's streams join this PlayItem's, kind by kind and in order.
            for (StreamCategory kind : Joined_Kinds)
                for (std::uint32_t j = 0, n = nested->Tally(kind); j < n; ++j) {
                    // With two Audio streams made by earlier PlayItems, the clip's Audio 0 goes to
                    // Audio 2.
                    const std::uint32_t target = before[kind] + j;
                    // A clip may hold more streams of a kind than the table listed, so the missing
                    // ones are created. If creation fails, the check below skips the join, since
                    // the target does not exist.
                    while (Count_Items(kind) <= target)
                        if (Create_Stream(kind) < 0)
                            break;
                    if (Count_Items(kind) > target)
                        Absorb_Instance_Stream(nested.get(), kind, j, target);
                }
        }
    }
    if (Element_Cursor < end)
        Move_To(end);
    Pop_Element();
}

// Entries are read one after another until the table's stated length runs out. The fourteen bytes
// before them are passed over, and the kind of each entry comes from its coding type alone.
void File_Bdmv::Read_STN_Table()
{
    Push_Element();
    std::uint16_t length = 0;
    Take_U16_BE(length);
    const std::uint64_t end = Element_Cursor + length;
    // A table that claims more than the element holds is not read at all: the cursor goes to the
    // element's end and no stream is made.
    if (end > Element_Length) {
        Element_Cursor = Element_Length;
        Pop_Element();
        return;
    }
    Pass_Bytes(2);
    for (int i = 0; i < 12; ++i)
        Pass_Bytes(1);
    // With the end at 100, an entry may start at 84 but not at 85; a shorter rest is skipped after
    // the loop.
    while (Current_Element_Is_Sound() && Element_Cursor + Stream_Entry_Minimum <= end) {
        Push_Element();
        std::uint16_t pid = 0;
        std::uint8_t attributes_length = 0;
        Pass_Bytes(1);
        Pass_Bytes(1);
        Take_U16_BE(pid);
        Pass_Bytes(6);
        Take_U8(attributes_length);
        // The attributes length counts the coding type byte, so the end is fixed before that byte
        // is read: with the cursor at 40, a length of 5 ends the entry at 45.
        const std::uint64_t attributes_end = Element_Cursor + attributes_length;
        Take_U8(Stream_Coding_Type);
        bool made = false;
        const StreamCategory entry_kind = Bdmv_Coding_Type_Kind(Stream_Coding_Type);
        switch (entry_kind) {
        case Stream_Video: made = Read_STN_Video_Attributes(); break;
        case Stream_Audio: made = Read_STN_Audio_Attributes(); break;
        case Stream_Text: made = Read_STN_Text_Attributes(); break;
        default:
            Last_Kind = Stream_None;
            Last_Position = -1;
            break;
        }
        // The language of an audio or text entry, up to its first zero byte. A video
        // entry has none: the bytes after its attributes are reserved, or on UHD discs
        // its dynamic range and colour space codes.
        WideText language;
        if (entry_kind == Stream_Audio || entry_kind == Stream_Text) {
            Take_Text_Local(3, language);
            const std::size_t zero = language.find(u'\0');
            if (zero != WideText::npos)
                language.resize(zero);
        }
        if (Element_Cursor < attributes_end)
            Move_To(attributes_end);
        Pop_Element();
        // Last_Kind and Last_Position stand for the stream this entry just created, so they are
        // used after an attribute reader reported success. A pid of 0 gives no ID.
        if (Current_Element_Is_Sound() && made) {
            const auto kind = Last_Kind;
            const auto s = std::uint32_t(Last_Position);
            if (pid != 0) {
                Put_Field_Named(kind, s, "ID", WideText::Text_Of_U16(pid), true);
                Put_Field_Named(kind, s, "ID/String", Decimal_Hex_Text(pid), true);
            }
            Put_Field_Named(kind, s, "Language", language);
            if (PlayItem_Duration != 0)
                Put_Field_Named(kind, s, "Duration", Ms_Text(PlayItem_Duration));
        }
    }
    if (Element_Cursor < end)
        Move_To(end);
    Pop_Element();
}

// Reads both codes before creating anything, so a cut entry leaves no empty stream behind. The
// result tells the caller whether there is a stream to fill; the audio reader works the same way.
bool File_Bdmv::Read_STN_Video_Attributes()
{
    std::uint8_t format = 0, rate = 0;
    Bits_Start();
    Take_Bits_U8(4, format);
    Take_Bits_U8(4, rate);
    Bits_Stop();
    if (!Current_Element_Is_Sound())
        return false;
    const std::int32_t created = Create_Coded_Stream(Stream_Video);
    if (created < 0)
        return false;
    Put_Video_Attributes(std::uint32_t(created), format, rate);
    return true;
}

bool File_Bdmv::Read_STN_Audio_Attributes()
{
    std::uint8_t presentation = 0, sampling = 0;
    Bits_Start();
    Take_Bits_U8(4, presentation);
    Take_Bits_U8(4, sampling);
    Bits_Stop();
    if (!Current_Element_Is_Sound())
        return false;
    const std::int32_t created = Create_Coded_Stream(Stream_Audio);
    if (created < 0)
        return false;
    Put_Audio_Attributes(std::uint32_t(created), presentation, sampling);
    return true;
}

bool File_Bdmv::Read_STN_Text_Attributes()
{
    // This coding type has one more byte ahead of the language; without the skip the caller would
    // take the language one byte too early.
    if (Stream_Coding_Type == 0x92)
        Pass_Bytes(1); // the character code
    if (!Current_Element_Is_Sound())
        return false;
    return Create_Coded_Stream(Stream_Text) >= 0;
}

// Joins the first Video stream of the item's clip into the playlist's Video stream at index. The
// item is passed in full before the checks, so an early return still leaves the position at the
// next item.
void File_Bdmv::Read_SubPlayItem(std::uint8_t sub_path_type, std::uint16_t index)
{
    Push_Element();
    std::uint16_t length = 0;
    Take_U16_BE(length);
    const std::uint64_t end = Element_Cursor + length;
    WideText clip;
    Take_Text_Local(5, clip);
    Pass_Bytes(4);
    Pass_Bytes(19);
    if (Element_Cursor < end)
        Move_To(end);
    Pop_Element();
    // The second view of a stereoscopic title joins the Video stream of its index; a
    // sub-path without one joins nothing.
    if (!Current_Element_Is_Sound() || sub_path_type != Stereo_View_Sub_Path || index >= Count_Items(Stream_Video))
        return;
    const std::unique_ptr<Nested_Analysis> nested = Analyse_Clip_Information(clip);
    if (!nested || nested->Tally(Stream_General) == 0 || nested->Tally(Stream_Video) == 0)
        return;
    const auto nested_field = [&](const char16_t* name) { return nested->Field_By_Name(Stream_Video, 0, name); };
    const std::uint32_t p = index;
    // The playlist's values are copied before the writes below change the same fields. The joined
    // clip's value comes first: ID 4114 joined into 4113 gives 4114 / 4113.
    const WideText id = Read_Field_Named(Stream_Video, p, "ID");
    const WideText id_text = Read_Field_Named(Stream_Video, p, "ID/String");
    const WideText profile = Read_Field_Named(Stream_Video, p, "Format_Profile");
    const WideText bit_rate = Read_Field_Named(Stream_Video, p, "BitRate");
    const WideText source = Read_Field_Named(Stream_Video, p, "Source");
    Put_Field_Named(Stream_Video, p, "ID", nested_field(u"ID") + u" / " + id, true);
    Put_Field_Named(Stream_Video, p, "ID/String", nested_field(u"ID/String") + u" / " + id_text, true);
    if (!profile.empty())
        Put_Field_Named(Stream_Video, p, "Format_Profile", nested_field(u"Format_Profile") + u" / " + profile, true);
    if (!bit_rate.empty()) {
        // The first number is the total of both views, the second that of the playlist's stream:
        // 10000000 joined into 20000000 gives 30000000 / 20000000. The 64-bit sum keeps two large
        // 32-bit rates from overflowing.
        const std::uint64_t sum = std::uint64_t(nested_field(u"BitRate").Parse_U32()) + bit_rate.Parse_U32();
        Put_Field_Named(Stream_Video, p, "BitRate", WideText::Text_Of_U64(sum) + u" / " + bit_rate, true);
    }
    if (!source.empty())
        Put_Field_Named(Stream_Video, p, "Source", clip + u".m2ts / " + source, true);
}

void File_Bdmv::Read_PlayListMarks()
{
    const std::int32_t created = Create_Stream(Stream_Menu);
    if (created < 0)
        return;
    const auto menu = std::uint32_t(created);
    Put_Field_Named(Stream_Menu, menu, "Chapters_Pos_Begin", WideText::Text_Of_U32(Count_Items(Stream_Menu, menu)),
                    true);
    std::uint16_t marks = 0;
    Take_U16_BE(marks);
    std::uint32_t chapter = 1, base = 0;
    for (std::uint32_t i = 0; i < marks && Current_Element_Is_Sound(); ++i) {
        Push_Element();
        std::uint8_t type = 0;
        Pass_Bytes(1);
        Take_U8(type);
        // Both branches bring a mark to 14 bytes, 1 + 1 + 2 + 4 + 6 or 1 + 1 + 12, so the next one
        // starts at the right place.
        if (type == Entry_Mark || type == Link_Point_Mark) {
            std::uint16_t play_item = 0;
            std::uint32_t time = 0;
            Take_U16_BE(play_item);
            Take_U32_BE(time);
            Pass_Bytes(6);
            if (Current_Element_Is_Sound()) {
                // Times are clock values rather than offsets, so the first mark serves as zero,
                // even when it is a link mark. With base 27000000, a mark at 29700000 lies 2700000
                // ticks later, or 60000 ms.
                if (i == 0)
                    base = time;
                // A mark before the first one would wrap round to a day later.
                if (play_item == 0 && type == Entry_Mark && time >= base) {
                    WideText name;
                    name.Format_Duration_Ms((time - base) / Ticks_Per_Ms);
                    Put_Field_Named(Stream_Menu, menu, name.Encode_Utf8().c_str(),
                                    u"Chapter " + WideText::Text_Of_U32(chapter));
                    // Counted just for marks that are written, so the chapter numbers have no
                    // gaps.
                    ++chapter;
                }
            }
        } else {
            Pass_Bytes(12);
        }
        Pop_Element();
    }
    Put_Field_Named(Stream_Menu, menu, "Chapters_Pos_End", WideText::Text_Of_U32(Count_Items(Stream_Menu, menu)), true);
}

void File_Bdmv::Read_PlayList_ExtensionData()
{
    Walk_ExtensionData([this](std::uint16_t id1, std::uint16_t id2, std::uint64_t start, std::uint32_t length) {
        Push_Element();
        if (id1 == Sub_Path_Extension_Id1 && id2 == Sub_Path_Extension_Id2)
            Read_SubPath_Extension();
        if (Element_Cursor < start + length)
            Move_To(start + length);
        Pop_Element();
    });
}

// Needs the Video streams of Read_PlayList to exist already, because Read_SubPlayItem joins into
// them by index. Sub-paths of other types are skipped by their length.
void File_Bdmv::Read_SubPath_Extension()
{
    Push_Element();
    std::uint32_t length = 0;
    std::uint16_t sub_paths = 0;
    Take_U32_BE(length);
    const std::uint64_t end = Element_Cursor + length;
    Take_U16_BE(sub_paths);
    for (std::uint32_t m = 0; m < sub_paths && Current_Element_Is_Sound(); ++m) {
        Push_Element();
        std::uint32_t sub_length = 0;
        std::uint8_t type = 0;
        Take_U32_BE(sub_length);
        const std::uint64_t sub_end = Element_Cursor + sub_length;
        Pass_Bytes(1);
        Take_U8(type);
        if (type == Stereo_View_Sub_Path) {
            std::uint8_t count = 0;
            Pass_Bytes(3);
            Take_U8(count);
            for (std::uint32_t j = 0; j < count && Current_Element_Is_Sound(); ++j)
                Read_SubPlayItem(Stereo_View_Sub_Path, std::uint16_t(j));
        }
        if (Element_Cursor < sub_end)
            Move_To(sub_end);
        Pop_Element();
    }
    if (Element_Cursor < end)
        Move_To(end);
    Pop_Element();
}

} // namespace QuorvintaLib
