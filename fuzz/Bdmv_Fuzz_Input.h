// One fuzz input of the Blu-ray structure parser, run by the engine on a generated disc
// tree whose STREAM folder holds the first packets of a real stream file (00000.m2ts), a
// FIFO (00001.m2ts) and a link leading out of the disc (00002.m2ts). Byte 0 chooses where
// the rest is written:
//   0, 1, 2  CLIPINF/0000N.clpi, analysed      3  index.bdmv, analysed
//   4        MovieObject.bdmv, analysed        5  PLAYLIST/00000.mpls, analysed, then the
//                                                 folder (clips 00000 to 00002 have clip
//                                                 information)
// Run answers what broke the rule, or nothing: every file a nested analysis is run on is
// a regular file of the tree (links resolved).
#pragma once

#include "engine/Quorvinta_Internal.h"
#include "fuzz/Nested_Open_Log.h"
#include "tools/make_bdmv_lib.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Bdmv_Fuzz {

using namespace QuorvintaLib;

// The disc's root, made once per process and removed at its end.
inline const std::string& Disc_Root()
{
    static const std::string root = [] {
        const std::string made = Nested_Open_Log::Make_Process_Folder("quorvinta_bdmv_fuzz");
        // The first packets of the source tree's stream fixture: enough for its video and
        // audio to be found, short enough that the clips' nested analyses of it, once per
        // play item and again for the folder, stay cheap.
        const std::string source = std::string(QUORVINTA_SOURCE_DIR) + "/tests/fixtures/disc/small.m2ts";
        const std::string short_stream = made + "/short.m2ts";
        {
            std::ifstream in(source, std::ios::binary);
            std::vector<char> packets(64 * 192);
            in.read(packets.data(), std::streamsize(packets.size()));
            std::ofstream(short_stream, std::ios::binary).write(packets.data(), in.gcount());
        }
        std::string root_path, error;
        std::optional<BdmvGen::Tree> tree = BdmvGen::Parse_Command_Line(
            {made + "/disc", "--stream-file", short_stream, "--stream",
             "0x1011:video:0x1B:7:3:2", "--stream", "0x1100:audio:0x81:3:1:eng", "--stream", "0x1200:text:0x90:fra",
             "--bdsvm", "--bdjo", "--clip-extension"},
            root_path, error);
        if (tree)
            for (const char* name : {"00001", "00002"}) {
                BdmvGen::Clip clip = tree->Clips.front();
                clip.Name = name;
                tree->Clips.push_back(clip);
            }
        if (!tree || !BdmvGen::Write_Tree(root_path, *tree))
            std::abort();
        const std::string stream = made + "/disc/BDMV/STREAM";
        std::filesystem::copy_file(stream + "/00000.m2ts", made + "/outside.m2ts");
        [[maybe_unused]] int ignored = ::mkfifo((stream + "/00001.m2ts").c_str(), 0600);
        ignored = ::symlink((made + "/outside.m2ts").c_str(), (stream + "/00002.m2ts").c_str());
        return made + "/disc";
    }();
    return root;
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    const std::string bdmv = Disc_Root() + "/BDMV";
    const std::uint8_t choice = data[0] % 6;
    static const char* const targets[] = {"/CLIPINF/00000.clpi", "/CLIPINF/00001.clpi", "/CLIPINF/00002.clpi",
                                          "/index.bdmv", "/MovieObject.bdmv", "/PLAYLIST/00000.mpls"};
    const std::string file = bdmv + targets[choice];
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    Nested_Open_Log::Scope log;
    {
        Quorvinta_Internal instance;
        instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(file));
    }
    if (choice == 5) {
        Quorvinta_Internal instance;
        instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(bdmv));
    }
    for (const std::string& name : log.Names()) {
        char* real = ::realpath(name.c_str(), nullptr);
        const std::string resolved = real ? real : "";
        std::free(real);
        struct stat status;
        if (resolved.compare(0, bdmv.size() + 1, bdmv + "/") != 0)
            return "opened outside the disc: " + name;
        if (::stat(resolved.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return "opened what is not a regular file: " + name;
    }
    return {};
}

} // namespace Bdmv_Fuzz
