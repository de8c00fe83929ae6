#include "app/Frame_Extractor.h"

#include "config/Event_Records.h"
#include "engine/Quorvinta_Internal.h"
#include "parsers/broadcast/File_DvDif.h"
#include "util/WideText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace Korrundane {

using OrnLib::WideText;
using QuorvintaLib::Payload_Event;
using QuorvintaLib::Quorvinta_Api;

namespace {

// Out is written in runs of exactly 256 KiB, each at an offset that is a multiple of its
// size: the page cache then takes each run in a few large pieces, where a write per frame
// (a frame is 120000 to 288000 bytes) costs a sixth more in the kernel. Not larger: a
// mebibyte piece needs a free block of memory of that size, which on a quiet machine is
// mostly split from the large free blocks that a virtual machine hands back to its host
// while they stay free; clearing that memory when it came back made whole runs of the
// tool two to three times slower. Blocks of a quarter of that are more often at hand.
constexpr std::size_t Output_Run_Bytes = 1u << 18;

// Appends bytes to the run being built, writing the run out each time it fills; false
// when a write failed.
bool Append_To_Run(Frame_Target& target, const unsigned char* bytes, std::size_t size)
{
    if (target.Pending.capacity() < Output_Run_Bytes)
        target.Pending.reserve(Output_Run_Bytes);
    while (size != 0) {
        const std::size_t taken = std::min(size, Output_Run_Bytes - target.Pending.size());
        target.Pending.insert(target.Pending.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        if (target.Pending.size() == Output_Run_Bytes && !Flush_Output(target))
            return false;
    }
    return true;
}

struct Bit_Rate_Row {
    std::uint64_t Bit_Rate;
    std::uint64_t Frame_Size;
};

// The only overall bit rates accepted, with the frame size of each DV system
// (IEC 61834 / SMPTE 314M: 25 and 50 Mbit/s, 525/60 and 625/50).
constexpr Bit_Rate_Row Bit_Rates[] = {
    {28771229, 120000},
    {28800000, 144000},
    {57542458, 240000},
    {57600000, 288000},
};

void Print_Line(std::FILE* stream, const std::string& line)
{
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// File names are printed as UTF-8, like every name that crosses the system boundary.
std::string Text_Of(const WideText& text)
{
    return text.Encode_Utf8();
}

void Print_Usage()
{
    Print_Line(stdout, "Usage: korrundane In Out");
    Print_Line(stdout, "-h, --Help                   : This help message");
    Print_Line(stdout, "-v, --Version                : Version");
}

} // namespace

void On_Event(const unsigned char* record, std::uint32_t size, void* user)
{
    if (!record || size < 4 || !user)
        return;
    std::uint32_t word;
    std::memcpy(&word, record, 4);
    if (QuorvintaLib::Event_Source_Id(word) != 0 || QuorvintaLib::Event_Kind(word) != 0xAF00
        || QuorvintaLib::Event_Layout_Version(word) != 3 || size < sizeof(Payload_Event))
        return;
    Write_Frame_And_Progress(record, *static_cast<Frame_Target*>(user));
}

void Write_Frame_And_Progress(const unsigned char* record, Frame_Target& target)
{
    if (target.Write_Failed)
        return;
    Payload_Event event;
    std::memcpy(&event, record, sizeof event);

    // A payload of the nominal size is kept only when it is one whole frame by its own
    // header: it opens with a frame start whose DIF system and channels give it exactly
    // this length. A frame of another system that damage made as long as a frame of
    // this one is no frame of this stream.
    if (event.Payload_Length == target.Frame_Size && event.Payload
        && QuorvintaLib::File_DvDif::Is_One_Frame(event.Payload, event.Payload_Length)) {
        if (!Append_To_Run(target, event.Payload, std::size_t(event.Payload_Length)))
            return;
    }

    if (target.Input_Size != 0 && target.Input_Size != ~std::uint64_t(0)) {
        long double ratio = static_cast<long double>(event.Position)
                            / static_cast<long double>(target.Input_Size);
        float percent = static_cast<float>(ratio * 100);
        std::fprintf(target.Progress, "%.2f%%\n", static_cast<double>(percent));
        std::fflush(target.Progress);
    }
}

bool Flush_Output(Frame_Target& target)
{
    if (target.Write_Failed)
        return false;
    const std::size_t size = target.Pending.size();
    if (size != 0 && target.Output.Write_Bytes(target.Pending.data(), std::uint32_t(size)) != size) {
        // Disk full or an I/O error: stop here rather than report a partial copy as done.
        target.Write_Failed = true;
        return false;
    }
    target.Pending.clear();
    return true;
}

std::uint64_t Frame_Size_Of_Bit_Rate(std::uint64_t bit_rate)
{
    for (const Bit_Rate_Row& row : Bit_Rates)
        if (row.Bit_Rate == bit_rate)
            return row.Frame_Size;
    return ~std::uint64_t(0);
}

// The receiver and its user value travel as full-width decimal addresses.
std::string Registration_Text(const Frame_Target& target)
{
    return "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&On_Event))
           + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&target));
}

int Run(int argc, const char* const* argv)
{
    auto api = std::make_unique<Quorvinta_Api>();
    WideText in;
    WideText out;
    WideText last_answer;
    bool version = false;
    bool help = false;
    Frame_Target target;

    for (int i = 1; i < argc; ++i) {
        WideText argument;
        argument.Decode_Utf8(argv[i]);
        WideText lowered = argument;
        lowered.Lowercase_In_Place();
        if (lowered == u"-v" || lowered == u"--version") {
            version = true;
        } else if (lowered == u"-h" || lowered == u"--help") {
            help = true;
        } else if (in.empty()) {
            in = argument;
        } else if (out.empty()) {
            out = argument;
        } else {
            Print_Line(stdout, "Error: too many file names");
            return 1;
        }
    }

    if (in.empty() || out.empty() || version || help) {
        Print_Line(stdout, "Quorvinta_FrameList 0.1.0");
        if (!version || help)
            Print_Usage();
        return (help || version) ? 0 : 1;
    }

    QuorvintaLib::Quorvinta_Internal& engine = *api->Internal;
    std::uint32_t generals = engine.Run_On_Name(in);
    if (generals == 0) {
        Print_Line(stderr, "Error: " + Text_Of(in) + " can not be open");
        return 1;
    }
    if (generals >= 2) {
        Print_Line(stderr, "Error: " + Text_Of(in) + " is not a file");
        return 1;
    }

    if (api->Field_By_Name(u"Format") != u"DV") {
        Print_Line(stdout, "Error: " + Text_Of(in) + " is not a DV file");
        return 1;
    }

    std::uint64_t bit_rate = api->Field_By_Name(u"BitRate").Parse_U64();
    target.Frame_Size = Frame_Size_Of_Bit_Rate(bit_rate);
    if (target.Frame_Size == ~std::uint64_t(0)) {
        Print_Line(stdout, "Error: " + std::to_string(bit_rate) + " is not a accepted bit rate");
        return 1;
    }
    target.Input_Size = api->Field_By_Name(u"FileSize").Parse_U64();

    const std::pair<const char16_t*, WideText> options[] = {
        {u"File_Event_CallBackFunction", WideText::Text_Of_Utf8(Registration_Text(target))},
        {u"ParseSpeed", u"1.0"},
        {u"File_Demux_Unpacketize", u"1"},
        {u"Demux", u"container"},
    };
    for (const auto& [key, value] : options) {
        last_answer = api->Apply_Option(key, value);
        if (!last_answer.empty()) {
            Print_Line(stdout, "Quorvinta error: " + Text_Of(last_answer));
            return 1;
        }
    }

    // One exclusive create: an existing name of any kind (a dangling link included)
    // is refused and left untouched, with no window between a check and the open.
    if (!target.Output.Create_New(out)) {
        Print_Line(stdout, "Error: " + Text_Of(out)
                           + " cannot be open (do you have write rights? File must not exist)");
        return 1;
    }

    generals = engine.Run_On_Name(in);
    if (!Flush_Output(target)) {
        Print_Line(stderr, "Error: " + Text_Of(out) + " cannot be written");
        return 1;
    }
    if (generals == 0) {
        Print_Line(stdout, "Quorvinta error: " + Text_Of(last_answer));
        return 1;
    }
    return 0;
}

} // namespace Korrundane
