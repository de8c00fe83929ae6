// One fuzz input of the camera clip descriptions, run by the engine with the parser
// forced. Byte 0 chooses (modulo 2): 0 the rest is CLIP/0001AB.XML of a P2 card whose
// VIDEO/0001AB.MXF and AUDIO/0001AB00.MXF are small MXF files, AUDIO/0001AB01.MXF a FIFO
// and AUDIO/0001AB02.MXF a link leading out of the card ("P2_Clip"); 1 the rest is
// C0001M01.XML beside a small C0001.MXF ("Xdcam_Clip").
// Run answers what broke the rule, or nothing: every file a nested analysis is run on is
// a regular file under the card or the clip folder (links resolved).
#pragma once

#include "fuzz/Lists_Fuzz_Input.h"

namespace Clips_Fuzz {

using namespace QuorvintaLib;

struct Folders {
    std::string Card;  // the card folder (holding CLIP, VIDEO and AUDIO)
    std::string Clip;  // the XDCAM clip folder
};

// Made once per process and removed at its end.
inline const Folders& The_Folders()
{
    static const Folders folders = [] {
        const std::string made = Nested_Open_Log::Make_Process_Folder("quorvinta_clips_fuzz");
        const std::string fixtures = std::string(QUORVINTA_SOURCE_DIR) + "/tests/fixtures";
        Folders made_folders{made + "/card/CONTENTS", made + "/xdcam"};
        for (const char* folder : {"/CLIP", "/VIDEO", "/AUDIO"})
            std::filesystem::create_directories(made_folders.Card + folder);
        std::filesystem::create_directories(made_folders.Clip);
        std::filesystem::copy_file(fixtures + "/disc/linked/tiny.mxf", made_folders.Card + "/VIDEO/0001AB.MXF");
        std::filesystem::copy_file(fixtures + "/mxf/pcm-atom.mxf", made_folders.Card + "/AUDIO/0001AB00.MXF");
        std::filesystem::copy_file(fixtures + "/disc/linked/tiny.mxf", made_folders.Clip + "/C0001.MXF");
        std::filesystem::copy_file(fixtures + "/disc/linked/tiny.mxf", made + "/outside.mxf");
        [[maybe_unused]] int ignored = ::mkfifo((made_folders.Card + "/AUDIO/0001AB01.MXF").c_str(), 0600);
        ignored = ::symlink((made + "/outside.mxf").c_str(), (made_folders.Card + "/AUDIO/0001AB02.MXF").c_str());
        return made_folders;
    }();
    return folders;
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    const bool p2 = data[0] % 2 == 0;
    const std::string folder = p2 ? The_Folders().Card : The_Folders().Clip;
    const std::string file = p2 ? folder + "/CLIP/0001AB.XML" : folder + "/C0001M01.XML";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    Nested_Open_Log::Scope log;
    {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"File_ForceParser", p2 ? u"P2_Clip" : u"Xdcam_Clip");
        instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(file));
    }
    return Lists_Fuzz::Check_Opened(log.Names(), folder);
}

} // namespace Clips_Fuzz
