// One fuzz input of the raw video parsers made by their registry names: AVS video,
// Dirac, VC-3 and YUV4MPEG2. The first two bytes choose how the rest is used:
//   byte 0  bits 0-1: the class, by its registry name: "AvsV", "Dirac", "Vc3", "Y4m"
//           bit 2: through an analysis instance with the parser forced (pushed in
//                  blocks), else the parser made by the registry fed directly
//           bit 3: a position reset once half the input is read (direct feeding), so
//                  that a concluded or running parser is fed again
//           bit 4: frame delivery at the container level ("Demux"), cut by the parser
//           bit 5: a named file (conclusion then resets the wanted tables)
//           bit 6: the creators' settings: Dirac continues after an end of sequence,
//                  a frame budget of 1, VC-3 a frame rate of 29.97
//           bit 7: parse speed 1 (else 0.5)
//   byte 1  block size of the feeds (0: the whole input at once)
// Every run ends the input and reads every field; the receiver reads every byte of every
// delivered frame, so that a payload outside the buffer is seen by the sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Parser_Registry.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/video/File_Dirac.h"
#include "parsers/video/File_Vc3.h"

namespace Raw_Video_Fuzz {

using namespace QuorvintaLib;

inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const char16_t* const Names[4] = {u"AvsV", u"Dirac", u"Vc3", u"Y4m"};
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    const std::vector<std::uint8_t> input(data + 2, data + size);
    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(mode & 0x80 ? 1.0f : 0.5f);
    global.Write_Demux(mode & 0x10 ? 2 : 0);
    const char16_t* name = Names[mode & 3];

    if (mode & 0x04) {
        Fuzz_Support::Push(input, block, false, name);
        return 0;
    }
    Options_PerFile config;
    Fuzz_Support::Register(config);
    std::unique_ptr<File__Analyze> parser(Parser_Registry::Make_Named(WideText(name)));
    if (!parser)
        return 0;
    if (mode & 0x20)
        parser->File_Name = u"fuzz.raw";
    if (mode & 0x40) {
        parser->Frame_Budget = 1;
        if (auto* dirac = dynamic_cast<File_Dirac*>(parser.get()))
            dirac->Continue_After_Sequence_End = true;
        if (auto* vc3 = dynamic_cast<File_Vc3*>(parser.get()))
            vc3->Frame_Rate = 30000.0f / 1001;
    }
    parser->Attach_Stream_Tables(nullptr, &config, nullptr);
    parser->Feed_Start(input.size());
    Fuzz_Support::Feed(*parser, input, block, (mode & 0x08) != 0);
    Fuzz_Support::Read_Every_Field(*parser);
    return 0;
}

} // namespace Raw_Video_Fuzz
