// One fuzz input of the picture, archive and executable parsers, shared with the test
// that replays the inputs kept (tests/parsers/image_archive/Image_Archive_Fuzz_Replay_test.cpp).
// The first three bytes choose how the rest is used:
//   byte 0  the parser forced, by its creation name (modulo the count of Parser_Names)
//   byte 1  block size of the feeds (0: the whole input at once)
//   byte 2  bit 0: parse speed 1 (else 0.5); bit 1: next-packet mode; bit 2: the input
//           size is not given; bit 3: fed straight to the parser, with a jump back
//           once half the input is read (a position reset), instead of through an
//           analysis instance
// Every run ends the input and reads every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Parser_Registry.h"
#include "engine/Quorvinta_Internal.h"
#include "fuzz/Fuzz_Support.h"

namespace Image_Archive_Fuzz {

using namespace QuorvintaLib;

constexpr const char16_t* Parser_Names[] = {
    u"Bmp", u"Gif", u"Ico",  u"PCX",     u"Psd", u"Tga", u"7z",  u"Ace",
    u"Bzip2", u"Elf", u"Gzip", u"Iso9660", u"Mz",  u"Rar", u"Tar", u"Zip",
};

inline void Feed_Direct(const char16_t* name, const std::vector<std::uint8_t>& input, std::size_t block)
{
    Options_PerFile config;
    Fuzz_Support::Register(config);
    std::unique_ptr<File__Analyze> parser(Parser_Registry::Make_Named(name));
    if (!parser)
        return;
    parser->Attach_Stream_Tables(nullptr, &config, nullptr);
    parser->Feed_Start(input.size());
    Fuzz_Support::Feed(*parser, input, block, true);
    Fuzz_Support::Read_Every_Field(*parser);
}

inline void Push(const char16_t* name, const std::vector<std::uint8_t>& input, std::size_t block, bool next_packet,
                 bool size_known)
{
    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_Event_CallBackFunction", Fuzz_Support::Receiver_Text());
    instance.Apply_Option(u"File_ForceParser", name);
    if (next_packet)
        instance.Apply_Option(u"File_NextPacket", u"1");
    Fuzz_Support::Push_Into(instance, input, block, size_known);
    Fuzz_Support::Read_Every_Field(instance);
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const char16_t* name = Parser_Names[data[0] % std::size(Parser_Names)];
    const std::size_t block = data[1];
    const std::uint8_t mode = data[2];
    const std::vector<std::uint8_t> input(data + 3, data + size);

    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(mode & 0x01 ? 1.0f : 0.5f);
    if (mode & 0x08)
        Feed_Direct(name, input, block);
    else
        Push(name, input, block, (mode & 0x02) != 0, !(mode & 0x04));
    return 0;
}

} // namespace Image_Archive_Fuzz
