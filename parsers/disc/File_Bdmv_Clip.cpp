// File_Bdmv: a clip information file ("HDMV"). Its ProgramInfo names the streams of the
// clip's stream file by PID with their coding attributes: the stream file is analysed
// (when the option "File_Bdmv_ParseTargetedFile" is on) and its streams get their PIDs
// as ids; the clip information alone describes what the stream file did not give.
#include <map>

#include "config/Options_PerFile.h"
#include "parsers/disc/Bdmv_Structure_File.h"
#include "parsers/disc/Bdmv_Tables.h"
#include "parsers/disc/Decimal_Hex_Text.h"
#include "parsers/disc/File_Bdmv.h"
#include "util/FilePath.h"

namespace QuorvintaLib {

namespace {

constexpr StreamCategory Stream_Kinds[] = {Stream_Video, Stream_Audio, Stream_Text,
                                           Stream_Chapters, Stream_Image, Stream_Menu};

constexpr std::uint8_t Text_Subtitle_Type = 0x92;
constexpr std::uint16_t Extension_ProgramInfo_Id1 = 2;
constexpr std::uint16_t Extension_ProgramInfo_Id2 = 5;

// The clip number of ".../CLIPINF/NNNNN.clpi" (the extension without regard to case);
// empty for any other name, which then names no stream file.
WideText Clip_Number_Of(const WideText& name)
{
    const WideText file = OrnLib::FilePath::Name_Of(name);
    WideText extension = OrnLib::FilePath::Extension_Of(name);
    const WideText folder = OrnLib::FilePath::Name_Of(OrnLib::FilePath::Directory_Of(name));
    if (folder != u"CLIPINF" || !Is_Bdmv_Clip_Name(file) || extension.Lowercase_In_Place() != u"clpi")
        return {};
    return file;
}

} // namespace

void File_Bdmv::Analyse_Stream_File()
{
    // BDMV/CLIPINF/NNNNN.clpi -> BDMV/STREAM/NNNNN.m2ts, in the same BDMV folder, taken
    // from the name's absolute, normal form however it was spelt ("00001.clpi" in
    // CLIPINF, "../CLIPINF/00001.clpi").
    const WideText normal = OrnLib::FilePath::Absolute_Normal(File_Name);
    const WideText clip = Clip_Number_Of(normal);
    if (clip.empty())
        return;
    const WideText bdmv = OrnLib::FilePath::Directory_Of(OrnLib::FilePath::Directory_Of(normal));
    const WideText stream_file = clip + u".m2ts";
    const std::unique_ptr<Nested_Analysis> nested =
        Run_Bdmv_Structure_File(bdmv, bdmv + u"/STREAM/" + stream_file, File_Name, u"0");
    if (!nested || nested->Tally(Stream_General) == 0)
        return;
    Absorb_Instance_Streams(nested.get());
    for (StreamCategory kind : Stream_Kinds)
        for (std::uint32_t s = 0, n = Count_Items(kind); s < n; ++s)
            Put_Field_Named(kind, s, "Source", stream_file);
}

void File_Bdmv::Read_ProgramInfo(bool with_stream_file)
{
    // 1. The stream file.
    if (with_stream_file && (!Config || Config->Read_Bdmv_ParseTargetedFile()))
        Analyse_Stream_File();

    // 2. The streams by PID, then the walk.
    std::map<std::uint16_t, StreamCategory> kinds;
    std::map<std::uint16_t, std::uint32_t> positions;
    for (StreamCategory kind : Stream_Kinds)
        for (std::uint32_t s = 0, n = Count_Items(kind); s < n; ++s) {
            const std::uint16_t pid = Read_Field_Named(kind, s, "ID").Parse_U16();
            kinds[pid] = kind;
            positions[pid] = s;
        }

    Pass_Bytes(1);
    std::uint8_t sequences = 0;
    Take_U8(sequences);
    for (std::uint32_t q = 0; q < sequences && Current_Element_Is_Sound(); ++q) {
        Pass_Bytes(4);
        Pass_Bytes(2);
        std::uint8_t streams = 0;
        Take_U8(streams);
        Pass_Bytes(1);
        for (std::uint32_t k = 0; k < streams && Current_Element_Is_Sound(); ++k) {
            Push_Element();
            std::uint16_t pid = 0;
            std::uint8_t length = 0;
            Take_U16_BE(pid);
            Take_U8(length);
            const std::uint64_t end = Element_Cursor + length;
            Last_Kind = Stream_None;
            Last_Position = -1;
            const auto mapped = kinds.find(pid);
            if (mapped != kinds.end()) {
                Last_Kind = mapped->second;
                Last_Position = std::int32_t(positions[pid]);
            }
            Take_U8(Stream_Coding_Type);
            if (Current_Element_Is_Sound()) {
                switch (Bdmv_Coding_Type_Kind(Stream_Coding_Type)) {
                case Stream_Video: Read_Clip_Video_Coding(); break;
                case Stream_Audio: Read_Clip_Audio_Coding(); break;
                case Stream_Text: Read_Clip_Text_Coding(); break;
                default: break;
                }
            }
            if (Element_Cursor < end)
                Move_To(end);
            Pop_Element();
            if (Current_Element_Is_Sound() && Last_Kind != Stream_None && Last_Position >= 0) {
                Put_Field_Named(Last_Kind, std::uint32_t(Last_Position), "ID", WideText::Text_Of_U16(pid), true);
                Put_Field_Named(Last_Kind, std::uint32_t(Last_Position), "ID/String", Decimal_Hex_Text(pid), true);
            }
        }
    }
}

void File_Bdmv::Read_Clip_Video_Coding()
{
    std::uint8_t format = 0, rate = 0, aspect = 0, reserved = 0;
    Bits_Start();
    Take_Bits_U8(4, format);
    Take_Bits_U8(4, rate);
    Take_Bits_U8(4, aspect);
    Take_Bits_U8(4, reserved);
    Bits_Stop();
    if (!Current_Element_Is_Sound() || Last_Kind != Stream_None)
        return; // the stream file's values stand
    const std::int32_t created = Create_Coded_Stream(Stream_Video);
    if (created < 0)
        return;
    const auto s = std::uint32_t(created);
    Put_Video_Attributes(s, format, rate);
    if (const float ratio = Bdmv_Aspect_Ratio_Table[aspect & 0x0F])
        Put_Field_Named(Stream_Video, s, "DisplayAspectRatio", WideText::Text_Of_F32(ratio, 3), true);
}

void File_Bdmv::Read_Clip_Audio_Coding()
{
    std::uint8_t presentation = 0, sampling = 0;
    Bits_Start();
    Take_Bits_U8(4, presentation);
    Take_Bits_U8(4, sampling);
    Bits_Stop();
    WideText language;
    Take_Text_Local(3, language);
    if (!Current_Element_Is_Sound())
        return;
    if (Last_Kind == Stream_None) {
        const std::int32_t created = Create_Coded_Stream(Stream_Audio);
        if (created < 0)
            return;
        Put_Audio_Attributes(std::uint32_t(created), presentation, sampling);
    }
    // A language the stream file gave already stands; a second one would only repeat it.
    if (Last_Kind == Stream_Audio && Read_Field_Named(Stream_Audio, std::uint32_t(Last_Position), "Language").empty())
        Put_Field_Named(Stream_Audio, std::uint32_t(Last_Position), "Language", language);
}

void File_Bdmv::Read_Clip_Text_Coding()
{
    if (Stream_Coding_Type == Text_Subtitle_Type)
        Pass_Bytes(1); // the character code
    WideText language;
    Take_Text_Local(3, language);
    if (!Current_Element_Is_Sound())
        return;
    if (Last_Kind == Stream_None)
        Create_Coded_Stream(Stream_Text);
    if (Last_Kind == Stream_Text && Read_Field_Named(Stream_Text, std::uint32_t(Last_Position), "Language").empty())
        Put_Field_Named(Stream_Text, std::uint32_t(Last_Position), "Language", language);
}

void File_Bdmv::Read_Clip_ExtensionData()
{
    Walk_ExtensionData([this](std::uint16_t id1, std::uint16_t id2, std::uint64_t, std::uint32_t) {
        Push_Element();
        std::uint32_t length = 0;
        Take_U32_BE(length);
        const std::uint64_t end = Element_Cursor + length;
        if (Current_Element_Is_Sound() && id1 == Extension_ProgramInfo_Id1 && id2 == Extension_ProgramInfo_Id2)
            Read_ProgramInfo(false);
        if (Element_Cursor < end)
            Move_To(end);
        Pop_Element();
    });
}

} // namespace QuorvintaLib
