// File_Mpeg_Psi: the two-view look-up of a stream_type 0x20 program map entry (the
// dependent view of a stereoscopic Blu-ray stream, ISO/IEC 13818-1 Amd. 4). Which PID
// carries the base view is written in the disc's playlists, not in the stream: the
// playlists next to the stream are analysed and the one whose single video stream
// names this PID gives the pair.
//
// Only a stereoscopic interleaved file in its place on a disc is looked at:
// ".../BDMV/STREAM/SSIF/NNNNN.ssif", whose playlists are ".../BDMV/PLAYLIST/*.mpls".
// The name of any other input, a byte of which is all it takes to ask for the look-up,
// never makes the parser list a folder or open a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "config/Options_PerFile.h"
#include "parsers/mpeg_systems/File_Mpeg_Psi.h"
#include "parsers/mpeg_systems/MpegTs_StreamState.h"
#include "framework/Nested_Analysis.h"
#include "util/FilePath.h"
#include "util/Folder.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint16_t Two_View_Stream_Type = 0x20;
constexpr std::uint8_t Avc_Stream_Type = 0x1B;

// The decimal number at the start of a text (at most 5 digits: a PID); 0 when none.
std::uint32_t Leading_Number(const WideText& text, std::size_t from = 0)
{
    std::uint32_t value = 0;
    for (std::size_t i = from; i < text.size() && i < from + 5 && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + std::uint32_t(text[i] - u'0');
    return value;
}

// The BDMV folder of ".../BDMV/STREAM/SSIF/NNNNN.ssif" (compared without regard to
// case): the name up to and including "BDMV"; empty for any other name and for URLs.
WideText Bdmv_Folder_Of(const WideText& name)
{
    static constexpr char16_t Tail[] = u"bdmv/stream/ssif/#####.ssif"; // '#': a digit
    constexpr std::size_t Tail_Length = sizeof Tail / sizeof Tail[0] - 1;
    if (name.size() < Tail_Length || name.find(u"://") != WideText::npos)
        return {};
    const std::size_t start = name.size() - Tail_Length;
    // "BDMV" is a folder of its own.
    if (start > 0 && name[start - 1] != OrnLib::FilePath::Separator)
        return {};
    WideText tail = name.substr(start);
    tail.Lowercase_In_Place();
    for (std::size_t i = 0; i < Tail_Length; ++i) {
        const char16_t c = tail[i];
        if (Tail[i] == u'#' ? !(c >= u'0' && c <= u'9') : c != Tail[i])
            return {};
    }
    return name.substr(0, start + 4);
}

// A listed file, opened without waiting on it (a FIFO or a device would block or be
// endless) and kept only when it is a regular file. The nested analysis reads this
// opened file through its descriptor's name, so that what was checked is what is read.
class Opened_Regular_File {
public:
    explicit Opened_Regular_File(const WideText& name)
    {
        std::string native;
        if (!OrnLib::FilePath::To_Native(name, native))
            return;
        Handle = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat status;
        if (Handle >= 0 && (::fstat(Handle, &status) != 0 || !S_ISREG(status.st_mode))) {
            ::close(Handle);
            Handle = -1;
        }
    }
    ~Opened_Regular_File()
    {
        if (Handle >= 0)
            ::close(Handle);
    }
    Opened_Regular_File(const Opened_Regular_File&) = delete;
    Opened_Regular_File& operator=(const Opened_Regular_File&) = delete;

    bool Is_Open() const { return Handle >= 0; }
    WideText Descriptor_Name() const { return u"/proc/self/fd/" + WideText::Text_Of_U32(std::uint32_t(Handle)); }

private:
    int Handle = -1;
};

// The PID linked to `base` by the playlists of the disc holding `file_name`; 0 none.
std::uint16_t Look_Up_Link(const WideText& file_name, std::uint16_t base)
{
    const WideText bdmv = Bdmv_Folder_Of(file_name);
    if (bdmv.empty())
        return 0;
    const OrnLib::TextList playlists = OrnLib::Folder::List_Files(bdmv + u"/PLAYLIST/*.mpls");
    for (const WideText& playlist : playlists) {
        const Opened_Regular_File file(playlist);
        if (!file.Is_Open())
            continue;
        std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
        if (!nested)
            return 0;
        nested->Apply_Option(u"File_Bdmv_ParseTargetedFile", u"0");
        nested->Run_On_Name(file.Descriptor_Name());
        if (nested->Tally(Stream_Video) != 1)
            continue;
        // "ID" of the video stream: the base view's PID, " / " and the other view's.
        const WideText id = nested->Field_By_Name(Stream_Video, 0, u"ID");
        if (Leading_Number(id) != base)
            continue;
        const std::size_t separator = id.find(u" / ");
        if (separator == WideText::npos || id.find(u" / ", separator + 3) != WideText::npos)
            return 0;
        const std::uint32_t linked = Leading_Number(id, separator + 3);
        return linked > 0 && linked < MpegTs_StreamState::Pid_Count && linked != base ? std::uint16_t(linked) : 0;
    }
    return 0;
}

} // namespace

void File_Mpeg_Psi::Find_Two_View_Link(std::uint16_t pcr_pid)
{
    if (!Stream_State || Stream_Type != Two_View_Stream_Type || !Config || !Config->Read_Bdmv_ParseTargetedFile())
        return;
    MpegTs_StreamState& state = *Stream_State;
    const std::uint16_t base = Elementary_Pid;
    // The playlists are analysed once per PID for the whole analysis.
    const auto cached = state.Two_View_Links.find(base);
    const std::uint16_t linked = cached != state.Two_View_Links.end()
                                     ? cached->second
                                     : (state.Two_View_Links[base] = Look_Up_Link(Is_Child ? Top_File_Name : File_Name, base));
    // A PID that carries sections keeps its role.
    if (linked == 0 || state.Pid(linked).Kind == MpegTs_Kind_Psi)
        return;

    state.Pid(linked).Linked_Pid = base;
    state.Pid(base).Linked_Pid = linked;
    Elementary_Pid = linked;
    Stream_Type = Avc_Stream_Type;
    MpegTs_ProgramRecord& program = Current_Program();
    MpegTs_PidRecord& record = state.Pid(linked);
    if (std::find(record.Program_Numbers.begin(), record.Program_Numbers.end(), Program_Number)
        == record.Program_Numbers.end()) {
        if (std::find(program.Es_Pids.begin(), program.Es_Pids.end(), linked) == program.Es_Pids.end())
            program.Es_Pids.push_back(linked);
        record.Program_Numbers.push_back(Program_Number);
        record.Es_Registration = program.Registration;
    }
    if (record.Kind != MpegTs_Kind_Pes) {
        state.Count_Pending_Pes();
        record.Kind = MpegTs_Kind_Pes;
        record.Stream_Type = Avc_Stream_Type;
        record.Set_Scan_Tables(true);
        record.Set_Scan_First_Pcr(true);
        record.Program_Pcr_Pid = pcr_pid;
        state.Refresh_Has_Output(linked);
    }
}

} // namespace QuorvintaLib
