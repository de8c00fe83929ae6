// One fuzz input of the resolution of referenced names (parsers/disc/Linked_File_Resolver):
// the bytes, split on "," and line breaks, are the names of one entry of a list that lies
// in a folder holding a few media files, links that lead out of it and one that stays, a
// FIFO, a link to a device, a folder and a numbered run whose third file leads out.
//   byte 0  bit 0: the names are UTF-8 (else each byte is one character); bit 1: the
//           resolved name is extended to its numbered run
// Each input is resolved four times: from a local list with URLs refused and allowed,
// and from a list read from a URL with URLs allowed and refused. Run answers what broke
// the rules, or nothing:
//   - a local name is one that the system names so (links resolved), lies under the
//     list's folder and names a regular file, with the identity given;
//   - with URLs refused, no name is a URL; with them allowed, a URL never has the "file"
//     scheme, and one made from a relative name stays under the list's URL folder.
#pragma once

#include "parsers/disc/Linked_File_Resolver.h"
#include "util/FilePath.h"
#include "util/Unescape_Url_Text.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace Linked_Names_Fuzz {

using namespace QuorvintaLib;
using OrnLib::WideText;

// The folder of the list, made once per process and removed at its end.
inline const std::string& List_Folder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvinta_linked_fuzz_XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        char* real = ::realpath(pattern.c_str(), nullptr);
        const std::string root = real;
        std::free(real);
        static const std::string removed = root;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        namespace fs = std::filesystem;
        const std::string in = root + "/in";
        fs::create_directories(in + "/sub");
        fs::create_directories(in + "/media");
        fs::create_directories(in + "/dir.mxf");
        auto touch = [](const std::string& name) { std::FILE* f = std::fopen(name.c_str(), "w"); if (f) { std::fputs("media", f); std::fclose(f); } };
        for (const char* name : {"/out.mxf", "/in/a.mxf", "/in/a b.mxf", "/in/sub/c.mxf", "/in/media/e.mxf",
                                 "/in/s1.dv", "/in/s2.dv", "/in/list.lst"})
            touch(root + name);
        touch(root + "/s3.dv");
        [[maybe_unused]] int ignored = ::symlink((root + "/s3.dv").c_str(), (in + "/s3.dv").c_str());
        ignored = ::symlink("../out.mxf", (in + "/link_out.mxf").c_str());
        ignored = ::symlink("a.mxf", (in + "/link_in.mxf").c_str());
        ignored = ::symlink("..", (in + "/up").c_str());
        ignored = ::symlink("/etc/passwd", (in + "/passwd").c_str());
        ignored = ::symlink("/dev/zero", (in + "/zero.mxf").c_str());
        ignored = ::mkfifo((in + "/fifo.mxf").c_str(), 0600);
        return in;
    }();
    return folder;
}

inline std::string Check_Local(const WideText& name, const OrnLib::File_Identity& identity,
                               const Linked_File_Resolver& resolver)
{
    std::string native;
    if (!OrnLib::FilePath::To_Native(name, native))
        return "a name the system cannot take";
    char* real = ::realpath(native.c_str(), nullptr);
    const std::string resolved = real ? real : "";
    std::free(real);
    if (resolved != native)
        return "not the system's own name: " + native;
    const std::string& folder = resolver.Real_Folder();
    if (folder.empty() || native.compare(0, folder.size() + 1, folder + "/") != 0)
        return "outside the folder: " + native;
    struct stat status;
    if (::stat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return "not a regular file: " + native;
    if (identity.Device != std::uint64_t(status.st_dev) || identity.Inode != std::uint64_t(status.st_ino))
        return "another identity: " + native;
    return {};
}

inline bool Is_Url(const WideText& name) { return name.find(u"://") != WideText::npos; }

inline std::string Check(const Linked_File_Resolver::Result& result, const Linked_File_Resolver& resolver,
                         bool allow_url, const WideText& url_folder)
{
    std::size_t local = 0;
    for (const WideText& name : result.Names) {
        if (!Is_Url(name) && url_folder.empty()) {
            if (local >= result.Files.size())
                return "a local name without identity";
            const std::string broken = Check_Local(name, result.Files[local++], resolver);
            if (!broken.empty())
                return broken;
            continue;
        }
        if (!Is_Url(name))
            return "a local name from a list read from a URL: " + name.Encode_Utf8();
        if (!allow_url)
            return "a URL although URLs are refused: " + name.Encode_Utf8();
        WideText scheme = name.substr(0, name.find(u"://"));
        scheme.Lowercase_In_Place();
        if (scheme == u"file")
            return "a file URL: " + name.Encode_Utf8();
        if (!url_folder.empty() && name.compare(0, url_folder.size(), url_folder) == 0)
            for (std::size_t at = url_folder.size(); at < name.size();) {
                std::size_t end = name.find(u'/', at + 1);
                if (end == WideText::npos)
                    end = name.size();
                if (OrnLib::Unescape_Url_Text(name.substr(at + 1, end - at - 1)) == u"..")
                    return "a URL climbing out of the list's folder: " + name.Encode_Utf8();
                at = end;
            }
    }
    if (local != result.Files.size())
        return "identities without names";
    return {};
}

inline std::string Run(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    const bool utf8 = data[0] & 1;
    const bool sequence = data[0] & 2;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    OrnLib::TextList names;
    names.Use_Separator(0, u",");
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != ',' && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        const std::string part = bytes.substr(begin, i - begin);
        WideText name;
        if (utf8)
            name = WideText::Text_Of_Utf8(part);
        else
            name.Decode_Latin1_Counted(part.data(), part.size());
        names.push_back(name);
        begin = i + 1;
    }

    const WideText list = WideText::Text_Of_Utf8(List_Folder() + "/list.lst");
    const WideText url_list = u"http://127.0.0.1:9/media/list.lst";
    const WideText url_folder = u"http://127.0.0.1:9/media";
    struct Way {
        const WideText& Owner;
        bool Allow;
    };
    for (const Way way : {Way{list, false}, Way{list, true}, Way{url_list, true}, Way{url_list, false}}) {
        const Linked_File_Resolver resolver(way.Owner, way.Allow);
        Linked_File_Resolver::Result result = resolver.Resolve(names);
        if (sequence)
            resolver.Extend_To_Sequence(result);
        const bool from_url = &way.Owner == &url_list;
        const std::string broken = Check(result, resolver, way.Allow, from_url ? url_folder : WideText());
        if (!broken.empty())
            return broken;
    }
    return {};
}

} // namespace Linked_Names_Fuzz
