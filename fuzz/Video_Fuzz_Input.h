// One fuzz input of the video parsers (AVC and MPEG-1/2 video). The first two bytes
// choose how the rest is used:
//   byte 0  bits 0-1: 0 the bytes through an analysis instance with the parser forced,
//                     pushed in blocks; 1 NAL units behind length fields, fed to a
//                     File_Avc child of the test parent; 2 a byte stream fed to a child
//                     of the test parent; 3 a byte stream fed to a top-level parser
//           bits 2-3: the length field size less one (mode 1); bit 4: no length size
//                     known (255, as before a configuration record), and then bits
//                     2-3 give a configuration record first: 0 none, 1 the whole
//                     record (version byte first), 2 the record without its version
//                     byte and length fields from the next block on (as the MPEG-4
//                     'avcC' box gives it), 3 as 1 with a duplicate output into memory
//                     (FLV form when bit 5 is also set); the record's size is the
//                     first byte of the rest
//                     mode 3: bit 2 a jump back once half the input is read (a position
//                     reset), bit 3 a frame target of 2 set by the creator
//           bit 4 in modes 0, 2 and 3: File_Mpegv instead of File_Avc, and then bit 2:
//                     "file_macroblocks_parse" too
//           bit 5: whole-buffer elements (modes 1, 2); delivery of every payload (demux
//                  "all": captions, and access units cut) (modes 0, 3)
//           bit 6: "file_parseundecodableframes"; bit 7: parse speed 1 (else 0.5)
//   byte 1  block size of the feeds (0: the whole input at once)
// Every run ends the input and reads every field, and the receiver reads every byte of
// every delivered frame, so that a payload outside the buffer is seen by the sanitizer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/Event_Records.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/File_Mpegv.h"
#include "tests/parsers/video/Avc_Length_Prefixed.h"
#include "tests/parsers/video/Video_Test_Parent.h"

namespace Video_Fuzz {

using namespace QuorvintaLib;

using Fuzz_Support::Read_Every_Field;
using Fuzz_Support::Receiver_Text;

// The parser an input runs, and whether the macroblocks are walked.
struct Target {
    bool Mpegv = false;
    bool Macroblocks = false;

    // The creation name the analysis instance is forced with: a name no parser has
    // would leave the instance detecting the format among every parser instead.
    const char16_t* Name() const { return Mpegv ? u"Mpegv" : u"Avc"; }

    std::unique_ptr<File__Analyze> Make() const
    {
        if (Mpegv)
            return std::make_unique<File_Mpegv>();
        return std::make_unique<File_Avc>();
    }
};

// Through an analysis instance, as a caller of the push interface does.
inline void Push(const std::vector<std::uint8_t>& input, std::size_t block, bool deliver, bool undecodable,
                 const Target& target)
{
    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_Event_CallBackFunction", Receiver_Text());
    instance.Apply_Option(u"File_ForceParser", target.Name());
    if (target.Macroblocks)
        instance.Apply_Option(u"File_Macroblocks_Parse", u"1");
    if (deliver)
        instance.Apply_Option(u"File_Demux_Unpacketize", u"1");
    if (undecodable)
        instance.Apply_Option(u"File_ParseUndecodableFrames", u"1");
    Fuzz_Support::Push_Into(instance, input, block);
    Read_Every_Field(instance);
}

// A top-level parser fed directly, as a reader does (with a jump back when asked).
inline void Feed_Top(const std::vector<std::uint8_t>& input, std::size_t block, bool deliver, bool undecodable,
                     bool jump, bool low_target, const Target& target)
{
    Options_PerFile config;
    config.Register_Receiver(Receiver_Text());
    if (deliver)
        config.Write_Demux_Unpacketize(true);
    if (undecodable)
        config.Apply_Option(u"file_parseundecodableframes", u"1");
    if (target.Macroblocks)
        config.Apply_Option(u"file_macroblocks_parse", u"1");
    const std::unique_ptr<File__Analyze> made = target.Make();
    File__Analyze& parser = *made;
    if (low_target)
        parser.Frame_Budget = 2;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    Fuzz_Support::Feed(parser, input, block, jump);
    Read_Every_Field(parser);
}

// A child of the test parent, framed by start codes or by length fields.
inline void Feed_Child(std::unique_ptr<File__Analyze> child, const std::vector<std::uint8_t>& input, std::size_t block,
                       bool undecodable, bool macroblocks = false)
{
    VideoTest::Video_Test_Parent parent(std::move(child), input.size());
    parent.Config.Register_Receiver(Receiver_Text());
    if (macroblocks)
        parent.Config.Apply_Option(u"file_macroblocks_parse", u"1");
    if (undecodable)
        parent.Config.Apply_Option(u"file_parseundecodableframes", u"1");
    parent.Start();
    parent.Feed_Fixed(input, block ? block : std::max<std::size_t>(input.size(), 1));
    parent.Conclude();
    Read_Every_Field(*parent.Child);
}

// A configuration record as the first block of a child, then length-prefixed NAL units.
inline void Feed_Record_Child(const std::vector<std::uint8_t>& input, std::size_t block, std::uint8_t form,
                              bool flag, bool undecodable)
{
    if (input.empty())
        return;
    const std::size_t record_size = std::min<std::size_t>(input[0], input.size() - 1);
    const std::vector<std::uint8_t> record(input.begin() + 1, input.begin() + 1 + std::ptrdiff_t(record_size));
    const std::vector<std::uint8_t> rest(input.begin() + 1 + std::ptrdiff_t(record_size), input.end());
    auto child = std::make_unique<File_Avc>();
    File_Avc& avc = *child;
    avc.Configuration_Record_First = true;
    avc.Needs_Sync = false;
    avc.Whole_Buffer_Elements = true;
    avc.Length_Prefixed = form != 2;
    VideoTest::Video_Test_Parent parent(std::move(child), input.size());
    parent.Config.Register_Receiver(Receiver_Text());
    if (undecodable)
        parent.Config.Apply_Option(u"file_parseundecodableframes", u"1");
    // A memory area of the caller, as the option text names it.
    std::vector<std::uint8_t> area(4096);
    if (form == 3)
        parent.Config.Add_Copy_Requests(
            WideText(u"memory://") + WideText::Text_Of_U64(std::uint64_t(reinterpret_cast<std::uintptr_t>(area.data())))
            + u":" + WideText::Text_Of_U64(area.size()) + u";parser=Avc" + (flag ? u";format=Flv" : u""));
    parent.Start();
    parent.Feed_Block(record.data(), record.size(), 0);
    if (form == 2)
        avc.Length_Prefixed = true;
    if (!rest.empty())
        for (std::size_t done = 0; done < rest.size() && !parent.Child->Is_Done();) {
            const std::size_t length = block ? std::min(block, rest.size() - done) : rest.size();
            parent.Feed_Block(rest.data() + done, length, record.size() + done);
            done += length;
        }
    parent.Conclude();
    avc.Take_Duplicate_Bytes_At(0);
    Read_Every_Field(*parent.Child);
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    Global_Options().Fill_Defaults();
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    const std::vector<std::uint8_t> input(data + 2, data + size);
    const bool flag = mode & 0x20;
    const bool undecodable = mode & 0x40;
    const float speed = Global_Options().Read_ParseSpeed();
    const std::uint8_t demux = Global_Options().Read_Demux();
    Global_Options().Write_ParseSpeed(mode & 0x80 ? 1.0f : 0.5f);
    Global_Options().Write_Demux(flag ? 7 : 0);
    Target target;
    target.Mpegv = (mode & 3) != 1 && (mode & 0x10);
    target.Macroblocks = target.Mpegv && (mode & 0x04);
    switch (mode & 3) {
    case 0:
        Push(input, block, flag, undecodable, target);
        break;
    case 1: {
        if ((mode & 0x10) && (mode & 0x0C)) {
            Feed_Record_Child(input, block, std::uint8_t((mode >> 2) & 3), flag, undecodable);
            break;
        }
        const std::uint8_t length_size_minus_one = mode & 0x10 ? 255 : std::uint8_t((mode >> 2) & 3);
        auto child = std::make_unique<AvcTest::Avc_Length_Prefixed>(length_size_minus_one);
        child->Whole_Buffer_Elements = flag;
        Feed_Child(std::move(child), input, block, undecodable);
        break;
    }
    case 2:
        if (target.Mpegv) {
            auto child = std::make_unique<File_Mpegv>();
            child->Whole_Buffer_Elements = flag;
            Feed_Child(std::move(child), input, block, undecodable, target.Macroblocks);
        } else {
            auto child = std::make_unique<File_Avc>();
            child->Whole_Buffer_Elements = flag;
            Feed_Child(std::move(child), input, block, undecodable);
        }
        break;
    default:
        Feed_Top(input, block, flag, undecodable, mode & 0x04, mode & 0x08, target);
        break;
    }
    Global_Options().Write_ParseSpeed(speed);
    Global_Options().Write_Demux(demux);
    return 0;
}

} // namespace Video_Fuzz
