// One fuzz input of the list parsers, run by the engine with the parser forced on a list
// written into a folder that holds small media files (an MXF, an MPEG-4 and two
// transport-stream segments), a FIFO (fifo.ts) and a link leading out of the folder
// (out.ts). Byte 0 chooses the list (modulo 4): 0 an asset map (ASSETMAP.xml, "Dcp"),
// 1 a DXW index (clips.dxw, "Dxw"), 2 an HLS playlist (list.m3u8, "Hls"), 3 a manifest
// (list.ism, "Ism"); the rest is the list's bytes.
// Run answers what broke the rule, or nothing: every file a nested analysis is run on is
// a regular file under the folder (links resolved).
#pragma once

#include "engine/Quorvinta_Internal.h"
#include "fuzz/Nested_Open_Log.h"
#include "util/TextList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace Lists_Fuzz {

using namespace QuorvintaLib;

// The list's folder, made once per process and removed at its end.
inline const std::string& List_Folder()
{
    static const std::string folder = [] {
        const std::string made = Nested_Open_Log::Make_Process_Folder("quorvinta_lists_fuzz");
        const std::string fixtures =
            std::string(QUORVINTA_SOURCE_DIR) + "/tests/fixtures/disc";
        const std::string in = made + "/list";
        std::filesystem::create_directories(in);
        std::filesystem::copy_file(fixtures + "/linked/tiny.mxf", in + "/tiny.mxf");
        std::filesystem::copy_file(fixtures + "/linked/tiny.mp4", in + "/tiny.mp4");
        std::filesystem::copy_file(fixtures + "/lists/hls/p0.ts", in + "/p0.ts");
        std::filesystem::copy_file(fixtures + "/lists/hls/p1.ts", in + "/p1.ts");
        std::filesystem::copy_file(fixtures + "/lists/hls/p0.ts", made + "/outside.ts");
        [[maybe_unused]] int ignored = ::mkfifo((in + "/fifo.ts").c_str(), 0600);
        ignored = ::symlink((made + "/outside.ts").c_str(), (in + "/out.ts").c_str());
        return in;
    }();
    return folder;
}

// What broke the rule among the runs of nested analyses: a name that is not a regular
// file under `folder`; nothing when none did.
inline std::string Check_Opened(const std::vector<std::string>& runs, const std::string& folder)
{
    for (const std::string& run : runs) {
        // Several names of one entry are one run, joined as a list.
        OrnLib::TextList names;
        names.Use_Separator(0, u",");
        names.Split(OrnLib::WideText::Text_Of_Utf8(run));
        for (const OrnLib::WideText& wide : names) {
            const std::string name = wide.Encode_Utf8();
            char* real = ::realpath(name.c_str(), nullptr);
            const std::string resolved = real ? real : "";
            std::free(real);
            struct stat status;
            if (resolved.compare(0, folder.size() + 1, folder + "/") != 0)
                return "opened outside the folder: " + name;
            if (::stat(resolved.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
                return "opened what is not a regular file: " + name;
        }
    }
    return {};
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    static const struct {
        const char* Name;
        const char16_t* Parser;
    } lists[] = {{"/ASSETMAP.xml", u"Dcp"}, {"/clips.dxw", u"Dxw"}, {"/list.m3u8", u"Hls"}, {"/list.ism", u"Ism"}};
    const auto& list = lists[data[0] % 4];
    const std::string folder = List_Folder();
    const std::string file = folder + list.Name;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    Nested_Open_Log::Scope log;
    {
        Quorvinta_Internal instance;
        instance.Apply_Option(u"File_ForceParser", list.Parser);
        instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(file));
    }
    std::filesystem::remove(file);
    return Check_Opened(log.Names(), folder);
}

} // namespace Lists_Fuzz
