// One fuzz input of the DV parser (and, through it and directly, of the CEA-608
// decoder). The first bytes of an input choose how the rest is used:
//   byte 0  bits 0-1: what is fed: 0 the bytes themselves, 1 the bytes themselves through an
//                     analysis instance with the DV parser forced (bit 5 then sets next-packet
//                     mode), 2 a generated DV stream damaged by the bytes as edits, 3 CEA-608
//                     pairs to the decoder alone (the first Most_Pairs); 3 with bit 2 set:
//                     the command-line tool's two analyses and its receiver on a generated
//                     stream damaged by the bytes as edits, and the check that Out holds
//                     exactly the whole frames of In; 3 with bits 2-3 = 2 (byte 0 & 0x0F =
//                     0x0B): the whole-frame step of the DV parser against its per-block
//                     way on a longer generated stream damaged by the bytes as edits, the
//                     streams described after one whole frame, as a container may ask,
//                     and the check that both give the same (fuzz/Dvdif_Both_Ways.h)
//           bit 2: parse speed 1 (else 0.5); bit 3: frame delivery with frame cutting;
//           bit 4: pack-only mode (each 5 bytes: pack id and data, 1024 packs at most);
//           bit 5: a jump half way;
//           bit 6: ignore the transmitting flags; bit 7: fed as a child of a container
//           In the comparison of both ways: bit 4 no frame cutting, bit 5 fed as a child,
//           bit 6 next-packet mode, bit 7 ignore the transmitting flags
//   byte 1  block size of the feeds (0: the whole input at once); 509 times that for a
//           generated stream; larger where it would cut the input into more than 1024
//           blocks (Fuzz_Support::Step_Of)
//   byte 2  the generated stream (mode 2 and the tool's): system, captions, frames; in
//           the comparison bits 0-2 choose the stream, bit 3 a jump half way, bit 4 parse
//           speed 0.5, bit 5 a child fed by its container with the times of each slice
// Every run ends the input and reads every field, and the receiver reads every byte of
// every delivered frame, so that a payload outside the buffer is seen by the sanitizer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Frame_Extractor.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Dvdif_Both_Ways.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/broadcast/File_DvDif.h"
#include "parsers/text/File_Eia608.h"
#include "tools/dv_whole_frames.h"
#include "tools/make_dv_lib.h"

namespace Dvdif_Fuzz {

using namespace QuorvintaLib;
using Fuzz_Support::Damaged;
using Fuzz_Support::Feed;
using Fuzz_Support::Push_Into;
using Fuzz_Support::Read_Every_Field;
using Fuzz_Support::Register;

// The most packs fed in pack-only mode.
constexpr std::size_t Most_Packs = 1024;
// The most CEA-608 pairs fed to the decoder alone: more than a caption screen, every XDS
// packet and the decoder's other state need (inputs grow to hundreds of kilobytes, each
// pair a call of the decoder).
constexpr std::size_t Most_Pairs = 4096;

// The input made of a generated stream and the edits of an execution, in one buffer kept
// from one execution to the next (Fuzz_Support::Resize_Kept).
inline const std::vector<std::uint8_t>& Damaged_Input(const std::vector<std::uint8_t>& stream,
                                                      const std::uint8_t* edits, std::size_t count)
{
    static std::vector<std::uint8_t> input;
    Damaged(stream, edits, count, input);
    return input;
}

// The stream make_dv writes for `args` (its arguments without the output name).
inline std::vector<std::uint8_t> Generated(std::vector<std::string> args)
{
    args.push_back("out.dv");
    DvGen::Options options;
    DvGen::Parse_Args(args, options);
    std::vector<std::uint8_t> stream;
    DvGen::Write_Stream(options, [&](const std::uint8_t* bytes, std::size_t count) {
        stream.insert(stream.end(), bytes, bytes + count);
    });
    return stream;
}

// Generated streams, made once.
inline const std::vector<std::uint8_t>& Base_Stream(std::uint8_t choice)
{
    static std::vector<std::uint8_t> streams[8];
    static const std::vector<std::vector<std::string>> args = {
        {"--system", "pal", "--frames", "3", "--timecode", "23:59:59:24"},
        {"--system", "ntsc", "--frames", "3", "--apt", "1", "--rec-date", "2004-07-09", "--rec-time", "10:24:31"},
        {"--system", "pal50", "--frames", "2", "--aspect", "16:9"},
        {"--system", "ntsc50", "--frames", "2"},
        {"--system", "ntsc", "--frames", "9", "--captions", "F"},
        {"--system", "ntsc", "--frames", "2", "--append-system", "pal:1", "--garbage-prefix", "50"},
        {"--system", "pal", "--frames", "2", "--shorten-frame", "0:7", "--truncate-last", "100"},
        {"--system", "ntsc", "--frames", "1", "--timecode", "none"},
    };
    std::vector<std::uint8_t>& stream = streams[choice % 8];
    if (stream.empty())
        stream = Generated(args[choice % 8]);
    return stream;
}

// The streams both ways are compared on, parsed with a budget of one whole frame before
// the streams are described (Comparison_Budget): as short as still lets frames be taken
// as one step after the first ones describe the streams (from the third frame on), since
// both ways parse every byte of them and the per-block way of each frame costs most of an
// execution. One frame is taken as a step in most (the 625/50 one crosses midnight in
// its time code); the 525/60 stream has two (the second also after a jump back in blocks
// of 65,537 bytes), the captions and the change of system more, for the state one step
// leaves to the next. The second frame, whose header describes the streams and which both
// ways therefore parse per block, keeps only its first DIF sequence (Second_Frame_Cut):
// the sequence numbers start again after it as after a whole channel, and the frames
// after it are whole. The captions start after two frames without them, once the streams
// are described: the whole caption, a short one, is then read in frame steps (captions
// seen before would make the parser wait ten times as many frames, all of them the
// per-block way).
constexpr std::uint64_t Comparison_Budget = 1;
constexpr std::uint64_t Sequence_Bytes = 150 * 80;
// make_dv's argument that cuts the second frame, of `frame_bytes`, to its first sequence.
inline std::string Second_Frame_Cut(std::uint64_t frame_bytes)
{
    return "1:" + std::to_string(frame_bytes - Sequence_Bytes);
}
inline const std::vector<std::uint8_t>& Comparison_Stream(std::uint8_t choice)
{
    static std::vector<std::uint8_t> streams[8];
    static const std::vector<std::vector<std::string>> args = {
        {"--system", "pal", "--frames", "3", "--timecode", "23:59:59:23", "--shorten-frame", Second_Frame_Cut(144000)},
        {"--system", "ntsc", "--frames", "4", "--apt", "1", "--rec-date", "2004-07-09", "--rec-time", "10:24:31",
         "--shorten-frame", Second_Frame_Cut(120000)},
        {"--system", "pal50", "--frames", "3", "--aspect", "16:9", "--shorten-frame", Second_Frame_Cut(288000)},
        {"--system", "ntsc50", "--frames", "3", "--shorten-frame", Second_Frame_Cut(240000)},
        {"--system", "ntsc", "--frames", "9", "--captions", "FS"},
        {"--system", "pal", "--frames", "2", "--append-system", "ntsc:3", "--garbage-prefix", "50", "--shorten-frame",
         Second_Frame_Cut(144000)},
        {"--system", "pal", "--frames", "5", "--shorten-frame", Second_Frame_Cut(144000), "--shorten-frame", "3:7",
         "--truncate-last", "100"},
        {"--system", "ntsc50", "--frames", "6"},
    };
    std::vector<std::uint8_t>& stream = streams[choice % 8];
    if (stream.empty()) {
        stream = Generated(args[choice % 8]);
        if (choice % 8 == 4) {
            std::vector<std::uint8_t> joined =
                Generated({"--system", "ntsc", "--frames", "2", "--shorten-frame", Second_Frame_Cut(120000)});
            joined.insert(joined.end(), stream.begin(), stream.end());
            stream = std::move(joined);
        }
        if (choice % 8 == 7) {
            constexpr std::ptrdiff_t four_channels = 480000;
            stream = Dvdif_Both_Ways::Four_Channel_Frames(stream, 240000);
            stream.erase(stream.begin() + four_channels + Sequence_Bytes, stream.begin() + 2 * four_channels);
        }
    }
    return stream;
}

// Both ways on the input the comparison mode makes of `data` (the mode bits read from
// its first byte, whatever its use); the first difference, empty when they agree.
inline std::string Compare_Both_Ways(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return std::string();
    Dvdif_Both_Ways::Settings settings;
    settings.Cut = !(data[0] & 0x10);
    settings.Child = data[0] & 0x20;
    settings.Next_Packet = data[0] & 0x40;
    settings.Ignore_Flags = data[0] & 0x80;
    settings.Jump = data[2] & 0x08;
    settings.Parse_Speed = data[2] & 0x10 ? 0.5f : 1.0f;
    settings.Container_Times = settings.Child && (data[2] & 0x20);
    settings.Frame_Budget = Comparison_Budget;
    const std::vector<std::uint8_t>& input = Damaged_Input(Comparison_Stream(data[2]), data + 3, size - 3);
    return Dvdif_Both_Ways::Compare(input, std::size_t(data[1]) * 509, settings);
}

// The command-line tool's receiver on the frames of its second analysis, then the check
// that Out holds exactly the whole frames of In of the nominal size, in order
// (tools/dv_whole_frames.h); any other Out aborts. The analyses run as the tool runs
// them: the first one tells the format, bit rate and size, the second one delivers the
// frames with the tool's options, the input pushed in blocks of `block` (0: whole).
inline void Run_Tool(const std::vector<std::uint8_t>& input, std::size_t block)
{
    Global_Options().Fill_Defaults(); // the first analysis runs with the defaults
    Quorvinta_Api api;
    Quorvinta_Internal& instance = *api.Internal;
    instance.Apply_Option(u"File_ForceParser", u"DvDif");
    Push_Into(instance, input, 0);
    if (api.Field_By_Name(u"Format") != u"DV")
        return;
    Korrundane::Frame_Target target;
    target.Frame_Size = Korrundane::Frame_Size_Of_Bit_Rate(api.Field_By_Name(u"BitRate").Parse_U64());
    if (target.Frame_Size == All_Ones)
        return; // the tool stops here
    target.Input_Size = api.Field_By_Name(u"FileSize").Parse_U64();
    static std::FILE* const progress = std::fopen("/dev/null", "w");
    target.Progress = progress;
    // The run of Out being built, kept from one execution to the next as Out's copy below.
    static std::vector<unsigned char> pending;
    target.Pending.swap(pending);

    const std::pair<const char16_t*, WideText> options[] = {
        {u"File_Event_CallBackFunction", WideText::Text_Of_Utf8(Korrundane::Registration_Text(target))},
        {u"ParseSpeed", u"1.0"},
        {u"File_Demux_Unpacketize", u"1"},
        {u"Demux", u"container"},
    };
    for (const auto& [key, value] : options)
        if (!api.Apply_Option(key, value).empty())
            std::abort();

    // Out in memory.
    const int out = memfd_create("korrundane_out", 0);
    if (out < 0 || !target.Output.Open_Path(WideText::Text_Of_Utf8("/proc/self/fd/" + std::to_string(out)),
                                            OrnLib::DiskFile::Mode_Write))
        std::abort();
    Push_Into(instance, input, block);
    if (!Korrundane::Flush_Output(target))
        std::abort();
    target.Output.Release_Handle();
    pending.swap(target.Pending); // empty after the flush
    // Out read back into a buffer kept from one execution to the next, and compared with
    // the whole frames where they lie in In: a fresh buffer of megabytes for each was
    // most of the time of an execution, in page faults.
    static std::vector<std::uint8_t> written;
    Fuzz_Support::Resize_Kept(written, std::size_t(lseek(out, 0, SEEK_END)));
    if (pread(out, written.data(), written.size(), 0) != ssize_t(written.size()) || target.Write_Failed)
        std::abort();
    close(out);

    const std::uint64_t size = target.Frame_Size;
    const std::vector<DvWhole::Frame> frames = DvWhole::Whole_Frames(input);
    std::size_t kept = 0;   // bytes of the whole frames of the nominal size
    std::size_t window = 0; // the frames Out holds as they are in In
    for (const DvWhole::Frame& frame : frames) {
        if (frame.Length != size)
            continue;
        if (window * size == kept && kept + size <= written.size()
            && std::memcmp(written.data() + kept, input.data() + frame.Position, size) == 0)
            ++window;
        kept += size;
    }
    if (kept == written.size() && window * size == kept)
        return;
    std::fprintf(stderr, "Out is not the whole frames of In of %llu bytes: Out holds %zu bytes, the whole frames %zu;"
                 " they differ from window %zu\n", static_cast<unsigned long long>(size), written.size(), kept,
                 window);
    for (const DvWhole::Frame& frame : frames)
        std::fprintf(stderr, "  whole frame at %llu, %llu bytes\n", static_cast<unsigned long long>(frame.Position),
                     static_cast<unsigned long long>(frame.Length));
    std::abort();
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    const std::uint8_t base = data[2];
    data += 3;
    size -= 3;

    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(mode & 0x04 ? 1.0f : 0.5f);
    global.Write_Demux(mode & 0x08 ? 2 : 0);

    Options_PerFile config;
    Register(config);
    if (mode & 0x08)
        config.Write_Demux_Unpacketize(true);
    if (mode & 0x40)
        config.Apply_Option(u"file_dvdif_ignoretransmittingflags", u"1");

    if ((mode & 0x0F) == 0x0B) {
        const std::string difference = Compare_Both_Ways(data - 3, size + 3);
        if (!difference.empty()) {
            std::fprintf(stderr, "The frame step and the per-block way differ: %s\n", difference.c_str());
            std::abort();
        }
        return 0;
    }

    if ((mode & 0x07) == 7) {
        Run_Tool(Damaged_Input(Base_Stream(base), data, size), block * 509);
        return 0;
    }

    if ((mode & 0x03) == 3) {
        File_Eia608 decoder;
        decoder.Attach_Stream_Tables(nullptr, &config, nullptr);
        decoder.Feed_Start(All_Ones);
        for (std::size_t i = 0; i + 2 <= std::min(size, Most_Pairs * 2); i += 2)
            decoder.Feed_Bytes(data + i, 2);
        decoder.On_Position_Reset();
        decoder.Feed_End();
        Read_Every_Field(decoder);
        return 0;
    }

    if ((mode & 0x03) == 1) {
        Fuzz_Support::Push(std::vector<std::uint8_t>(data, data + size), block, (mode & 0x20) != 0, u"DvDif");
        return 0;
    }

    std::vector<std::uint8_t> bytes;
    if ((mode & 0x03) != 2)
        bytes.assign(data, data + size);
    const std::vector<std::uint8_t>& input = (mode & 0x03) == 2 ? Damaged_Input(Base_Stream(base), data, size) : bytes;

    File_DvDif parser;
    File__Analyze container; // a plain parent, as a container would be
    if (mode & 0x80) {
        container.Attach_Stream_Tables(nullptr, &config, nullptr);
        container.Feed_Start(input.size());
        parser.Container_Bit_Rate = double(base) * 500000;
        parser.Ignore_Audio = base & 1;
        File__Analyze::Feed_Start_Child(&parser, &container, input.size());
    } else {
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(input.size());
    }

    if (mode & 0x10) {
        // One call per pack, as a container gives them: the first Most_Packs packs only (a
        // generated stream would make some 86000 calls of bytes that are mostly not packs).
        const std::size_t end = std::min(input.size(), Most_Packs * 5);
        for (std::size_t i = 0; i + 5 <= end; i += 5) {
            parser.Pack_Only_Id = input[i] ? input[i] : 0x50;
            parser.Feed_Bytes(input.data() + i + 1, 4);
        }
        parser.Feed_End();
    } else {
        Feed(parser, input, (mode & 0x03) == 2 ? block * 509 : block, (mode & 0x20) != 0);
    }
    Read_Every_Field(parser);
    return 0;
}

} // namespace Dvdif_Fuzz
