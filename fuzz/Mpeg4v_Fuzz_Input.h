// One fuzz input of the MPEG-4 Visual parser (fuzz/mpeg4v_fuzz.cpp), replayed by the
// video fuzz regression test too. The first two bytes choose how the rest is used:
//   byte 0  bits 0-1: 0 the bytes pushed through an analysis instance with
//                     "File_ForceParser" "Mpeg4v"; 1 a File_Mpeg4v child of the test
//                     parent with whole-buffer elements (one container frame per block,
//                     as AVI, Ogg and the MP4 descriptors hand them); 2 a child started
//                     synchronised, as MXF and SKM make it (groups of VOP and VOPs
//                     wanted before any layer); 3 a top-level File_Mpeg4v fed directly
//           bit 2: a jump back once half the input is read (mode 3), whole-buffer
//                  elements (mode 2), next-packet pauses (mode 0)
//           bit 4: a frame budget of 1, as the program-stream, Matroska and descriptor
//                  creators set (modes 1-3)
//           bit 5: frames cut and delivered (demux "container" with unpacketizing; a
//                  child cuts as a program stream's does)
//           bit 6: parse speed 0.2 (a budget of 2); bit 7: parse speed 1 (else 0.5)
//   byte 1  block size of the feeds (0: the whole input at once)
// Every run ends the input and reads every field, and the receiver reads every byte of
// every delivered frame and picture record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/video/File_Mpeg4v.h"
#include "tests/parsers/video/Video_Test_Parent.h"

namespace Mpeg4v_Fuzz {

using namespace QuorvintaLib;

// A top-level parser fed as a reader does.
inline void Feed_Top(const std::vector<std::uint8_t>& input, std::size_t block, bool deliver, bool jump,
                     bool budget_1)
{
    Options_PerFile config;
    Fuzz_Support::Register(config);
    if (deliver)
        config.Write_Demux_Unpacketize(true);
    File_Mpeg4v parser;
    if (budget_1)
        parser.Frame_Budget = 1;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    Fuzz_Support::Feed(parser, input, block, jump);
    Fuzz_Support::Read_Every_Field(parser);
}

// A child of the test parent, made as the container creators make it.
inline void Feed_Child(const std::vector<std::uint8_t>& input, std::size_t block, bool whole_buffer,
                       bool synchronised, bool deliver, bool budget_1)
{
    auto child = std::make_unique<File_Mpeg4v>();
    child->Whole_Buffer_Elements = whole_buffer;
    if (budget_1)
        child->Frame_Budget = 1;
    if (deliver) {
        child->Demux_Level = 2;
        child->Cut_Frames = true;
    }
    if (synchronised) {
        child->On_First_Sync();
        child->Wanted_Start_Codes[0xB3] = true;
        child->Wanted_Start_Codes[0xB6] = true;
    }
    VideoTest::Video_Test_Parent parent(std::move(child), input.size());
    Fuzz_Support::Register(parent.Config);
    parent.Start();
    parent.Feed_Fixed(input, block ? block : std::max<std::size_t>(input.size(), 1));
    parent.Conclude();
    Fuzz_Support::Read_Every_Field(*parent.Child);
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
    const bool option = mode & 0x04;
    const bool budget_1 = mode & 0x10;
    const bool deliver = mode & 0x20;
    const float speed = Global_Options().Read_ParseSpeed();
    const std::uint8_t demux = Global_Options().Read_Demux();
    Global_Options().Write_ParseSpeed(mode & 0x80 ? 1.0f : mode & 0x40 ? 0.2f : 0.5f);
    Global_Options().Write_Demux(deliver ? 2 : 0);
    switch (mode & 3) {
    case 0:
        Fuzz_Support::Push(input, block, option, u"Mpeg4v");
        break;
    case 1:
        Feed_Child(input, block, true, false, deliver, budget_1);
        break;
    case 2:
        Feed_Child(input, block, option, true, deliver, budget_1);
        break;
    default:
        Feed_Top(input, block, deliver, option, budget_1);
        break;
    }
    Global_Options().Write_ParseSpeed(speed);
    Global_Options().Write_Demux(demux);
    return 0;
}

} // namespace Mpeg4v_Fuzz
