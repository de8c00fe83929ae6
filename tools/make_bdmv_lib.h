// Generator of Blu-ray disc trees for tests: the structure writer and the option parser
// of tools/make_bdmv, kept in a header so that the tests can call them.
//
// A tree is ROOT/BDMV with index.bdmv, MovieObject.bdmv, PLAYLIST/NNNNN.mpls,
// CLIPINF/NNNNN.clpi and STREAM/NNNNN.m2ts (a copy of a given stream file), and the
// optional folders BDSVM, SLYVM, ANYVM and BDJO. Every data file is the common frame:
// its type indicator ("INDX", "MOBJ", "MPLS", "HDMV"), a four-character version, eight
// 32-bit block start offsets (big-endian, from the start of the file), then the blocks,
// each led by its 32-bit length.
// - index.bdmv: AppInfoBDMV, Indexes (First Playback, Top Menu and the titles, each an
//   HDMV object naming a movie object or a BD-J object naming a 5-character file) and an
//   optional ExtensionData whose one entry holds an "IDEX" extension.
// - MovieObject.bdmv: one movie object per title, each with one navigation command.
// - NNNNN.mpls: AppInfoPlayList, PlayList (PlayItems with clip name, IN and OUT times
//   in 45 kHz ticks and their STN table; SubPaths with SubPlayItems), PlayListMarks and
//   an optional ExtensionData with the SubPath extension (2, 2).
// - NNNNN.clpi: ClipInfo with the stream file's source-packet count, SequenceInfo,
//   ProgramInfo (the streams by PID with their coding attributes), CPI with a one-entry
//   EP map, an empty ClipMark and an optional ExtensionData (2, 5) with a second
//   ProgramInfo.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace BdmvGen {

using Bytes = std::vector<std::uint8_t>;

// One stream of a clip or of a STN table. The attributes used depend on the coding
// type: video format, frame rate and aspect ratio codes for video; presentation type,
// sampling frequency and language for audio; language (and the character code of text
// subtitles, coding type 0x92) for the others.
struct Stream {
    std::uint16_t Pid = 0;
    std::uint8_t Coding_Type = 0;
    std::uint8_t Video_Format = 0, Frame_Rate = 0, Aspect_Ratio = 0;
    std::uint8_t Presentation = 0, Sampling = 0;
    std::string Language = "und";
    std::uint8_t Character_Code = 1;
};

struct Index_Object {
    std::uint8_t Type = 1;          // 1 HDMV, 2 BD-J
    std::uint16_t Movie_Object = 0; // HDMV
    std::string Bdj_Name = "00000"; // BD-J
};

struct Index {
    std::string Version = "0200";
    Index_Object First_Playback, Top_Menu;
    std::vector<Index_Object> Titles{Index_Object{}};
    bool Idex = false; // an ExtensionData with an "IDEX" entry
};

struct Play_Item {
    std::string Clip = "00000";
    std::uint32_t In = 0, Out = 0; // 45 kHz ticks
    std::vector<Stream> Streams;
};

struct Sub_Play_Item {
    std::string Clip = "00000";
    std::uint32_t In = 0, Out = 0;
};

struct Sub_Path {
    std::uint8_t Type = 2;
    std::vector<Sub_Play_Item> Items;
};

struct Mark {
    std::uint8_t Type = 1;
    std::uint16_t Play_Item = 0;
    std::uint32_t Time = 0;
};

struct Playlist {
    std::string Name = "00000";
    std::vector<Play_Item> Items;
    std::vector<Sub_Path> Sub_Paths;
    std::vector<Mark> Marks;
    // Written in an ExtensionData entry (2, 2) when not empty (8-bit SubPlayItem counts).
    std::vector<Sub_Path> Extension_Sub_Paths;
};

struct Clip {
    std::string Name = "00000";
    std::uint32_t Source_Packets = 0;
    std::vector<Stream> Streams;
    bool Extension_ProgramInfo = false; // ExtensionData (2, 5) repeating ProgramInfo
};

struct Tree {
    Index Disc_Index;
    std::vector<Playlist> Playlists;
    std::vector<Clip> Clips;
    std::string Stream_File; // copied to STREAM/<first clip>.m2ts when not empty
    bool Bdsvm = false, Slyvm = false, Anyvm = false;
    bool Bdjo = false; // a BDJO folder holding one file in a sub-folder
};

// ---- Byte writing ---------------------------------------------------------------------------

inline void Put8(Bytes& b, std::uint32_t v) { b.push_back(std::uint8_t(v)); }
inline void Put16(Bytes& b, std::uint32_t v)
{
    Put8(b, v >> 8);
    Put8(b, v);
}
inline void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v);
}
inline void Put_Text(Bytes& b, std::string_view text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        Put8(b, i < text.size() ? std::uint8_t(text[i]) : 0);
}
inline void Put_Zeros(Bytes& b, std::size_t n) { b.insert(b.end(), n, 0); }
inline void Set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

// A block: its 32-bit length, then its body.
inline void Put_Block(Bytes& b, const Bytes& body)
{
    Put32(b, std::uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
}

// The frame: type, version, eight offsets (the slots given, in order from slot 1), the
// block of index 0 at 40 and the others after it.
inline Bytes Frame(std::string_view type, std::string_view version, const std::vector<Bytes>& blocks,
                   const std::vector<int>& slot_of_block)
{
    Bytes file;
    Put_Text(file, type, 4);
    Put_Text(file, version, 4);
    Put_Zeros(file, 32);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0 && slot_of_block[i] > 0)
            Set32(file, 8 + 4 * std::size_t(slot_of_block[i] - 1), std::uint32_t(file.size()));
        Put_Block(file, blocks[i]);
    }
    return file;
}

// An ExtensionData block with one entry (ID1, ID2) whose data follows the entry table.
inline Bytes Extension_Block(std::uint16_t id1, std::uint16_t id2, const Bytes& data)
{
    Bytes extension;
    const std::uint32_t start = 4 + 4 + 3 + 1 + 12; // from the block's length field
    Put32(extension, start);
    Put_Zeros(extension, 3);
    Put8(extension, 1);
    Put16(extension, id1);
    Put16(extension, id2);
    Put32(extension, start);
    Put32(extension, std::uint32_t(data.size()));
    extension.insert(extension.end(), data.begin(), data.end());
    return extension;
}

// ---- Coding attributes ----------------------------------------------------------------------

inline bool Is_Video(std::uint8_t t) { return t == 0x01 || t == 0x02 || t == 0x1B || t == 0x20 || t == 0x24 || t == 0xEA; }
inline bool Is_Audio(std::uint8_t t)
{
    return t == 0x03 || t == 0x04 || (t >= 0x80 && t <= 0x86) || t == 0xA1 || t == 0xA2;
}

// The attributes after the coding type, as clip information and STN tables share them.
inline Bytes Attributes(const Stream& s)
{
    Bytes b;
    Put8(b, s.Coding_Type);
    if (Is_Video(s.Coding_Type)) {
        Put8(b, std::uint32_t(s.Video_Format & 0x0F) << 4 | (s.Frame_Rate & 0x0F));
        Put8(b, std::uint32_t(s.Aspect_Ratio & 0x0F) << 4);
    } else if (Is_Audio(s.Coding_Type)) {
        Put8(b, std::uint32_t(s.Presentation & 0x0F) << 4 | (s.Sampling & 0x0F));
        Put_Text(b, s.Language, 3);
    } else if (s.Coding_Type == 0x92) {
        Put8(b, s.Character_Code);
        Put_Text(b, s.Language, 3);
    } else {
        Put_Text(b, s.Language, 3);
    }
    return b;
}

// ---- index.bdmv and MovieObject.bdmv --------------------------------------------------------

inline void Put_Index_Object(Bytes& b, const Index_Object& o)
{
    Put32(b, std::uint32_t(o.Type & 3) << 30);
    Put16(b, 0); // playback type
    if (o.Type == 2) {
        Put_Text(b, o.Bdj_Name, 5);
        Put8(b, 0);
    } else {
        Put16(b, o.Movie_Object);
        Put32(b, 0);
    }
}

inline Bytes Index_File(const Index& index)
{
    Bytes app;
    Put_Zeros(app, 34);
    Bytes indexes;
    Put_Index_Object(indexes, index.First_Playback);
    Put_Index_Object(indexes, index.Top_Menu);
    Put16(indexes, std::uint32_t(index.Titles.size()));
    for (const Index_Object& title : index.Titles)
        Put_Index_Object(indexes, title);
    std::vector<Bytes> blocks{app, indexes};
    std::vector<int> slots{0, 1};
    if (index.Idex) {
        // One entry, right after the 12 bytes of header and entry table; its data is an
        // "IDEX" extension with a UI information part, a playlist table (at A1) and maker
        // data (at A2).
        Bytes idex;
        Put_Text(idex, "IDEX", 4);
        Put32(idex, 0);
        const std::size_t offsets = idex.size();
        Put32(idex, 0);
        Put32(idex, 0);
        Put_Zeros(idex, 24);
        Put32(idex, 4);
        Put_Zeros(idex, 4); // UI information
        Set32(idex, offsets, std::uint32_t(idex.size()));
        Put32(idex, 2);
        Put_Zeros(idex, 2); // playlist table
        Set32(idex, offsets + 4, std::uint32_t(idex.size()));
        Put32(idex, 28);
        Put_Zeros(idex, 28); // maker data
        blocks.push_back(Extension_Block(1, 1, idex));
        slots.push_back(2);
    }
    return Frame("INDX", index.Version, blocks, slots);
}

inline Bytes Movie_Object_File(std::size_t objects)
{
    Bytes body;
    Put32(body, 0);
    Put16(body, std::uint32_t(objects));
    for (std::size_t o = 0; o < objects; ++o) {
        Put16(body, 0);
        Put16(body, 1);
        // PLAY_PL <playlist o>: a navigation command of 12 bytes.
        Put32(body, 0x22800000);
        Put32(body, std::uint32_t(o));
        Put32(body, 0);
    }
    return Frame("MOBJ", "0200", {body}, {0});
}

// ---- Playlists ------------------------------------------------------------------------------

inline Bytes Stn_Table(const std::vector<Stream>& streams)
{
    auto count = [&](auto test) {
        std::uint32_t n = 0;
        for (const Stream& s : streams)
            n += test(s.Coding_Type) ? 1 : 0;
        return n;
    };
    const auto video = [](std::uint8_t t) { return Is_Video(t); };
    const auto audio = [](std::uint8_t t) { return Is_Audio(t); };
    const auto graphics = [](std::uint8_t t) { return t == 0x90 || t == 0x92; };
    const auto interactive = [](std::uint8_t t) { return t == 0x91; };
    Bytes body;
    Put16(body, 0);
    Put8(body, count(video));
    Put8(body, count(audio));
    Put8(body, count(graphics));
    Put8(body, count(interactive));
    Put8(body, 0);
    Put8(body, 0);
    Put8(body, 0);
    Put_Zeros(body, 5);
    for (const auto& group : {std::function<bool(std::uint8_t)>(video), std::function<bool(std::uint8_t)>(audio),
                              std::function<bool(std::uint8_t)>(graphics),
                              std::function<bool(std::uint8_t)>(interactive)})
        for (const Stream& s : streams) {
            if (!group(s.Coding_Type))
                continue;
            Put8(body, 9); // stream entry: a stream of the PlayItem's clip
            Put8(body, 1);
            Put16(body, s.Pid);
            Put_Zeros(body, 6);
            Bytes attributes = Attributes(s);
            attributes.resize(5, 0);
            Put8(body, std::uint32_t(attributes.size()));
            body.insert(body.end(), attributes.begin(), attributes.end());
        }
    Bytes table;
    Put16(table, std::uint32_t(body.size()));
    table.insert(table.end(), body.begin(), body.end());
    return table;
}

inline Bytes Sub_Play_Item_Body(const Sub_Play_Item& item)
{
    Bytes sub;
    Put_Text(sub, item.Clip, 5);
    Put_Text(sub, "M2TS", 4);
    Put32(sub, 1 << 1); // connection condition 1, one clip
    Put8(sub, 0);
    Put32(sub, item.In);
    Put32(sub, item.Out);
    Put16(sub, 0);
    Put32(sub, item.In);
    return sub;
}

inline Bytes Playlist_File(const Playlist& playlist)
{
    Bytes app;
    Put8(app, 0);
    Put8(app, 1); // sequential playback
    Put16(app, 0);
    Put_Zeros(app, 8); // user operation mask
    Put16(app, 0x4000); // audio mix flag
    Bytes list;
    Put16(list, 0);
    Put16(list, std::uint32_t(playlist.Items.size()));
    Put16(list, std::uint32_t(playlist.Sub_Paths.size()));
    for (const Play_Item& item : playlist.Items) {
        Bytes body;
        Put_Text(body, item.Clip, 5);
        Put_Text(body, "M2TS", 4);
        Put16(body, 1); // connection condition 1
        Put8(body, 0);  // STC id
        Put32(body, item.In);
        Put32(body, item.Out);
        Put_Zeros(body, 8);
        Put8(body, 0);
        Put8(body, 0);
        Put16(body, 0);
        const Bytes stn = Stn_Table(item.Streams);
        body.insert(body.end(), stn.begin(), stn.end());
        Put16(list, std::uint32_t(body.size()));
        list.insert(list.end(), body.begin(), body.end());
    }
    for (const Sub_Path& path : playlist.Sub_Paths) {
        Bytes body;
        Put8(body, 0);
        Put8(body, path.Type);
        Put16(body, 0);
        Put8(body, 0);
        Put8(body, std::uint32_t(path.Items.size()));
        for (const Sub_Play_Item& item : path.Items) {
            const Bytes sub = Sub_Play_Item_Body(item);
            Put16(body, std::uint32_t(sub.size()));
            body.insert(body.end(), sub.begin(), sub.end());
        }
        Put32(list, std::uint32_t(body.size()));
        list.insert(list.end(), body.begin(), body.end());
    }
    Bytes marks;
    Put16(marks, std::uint32_t(playlist.Marks.size()));
    for (const Mark& mark : playlist.Marks) {
        Put8(marks, 0);
        Put8(marks, mark.Type);
        Put16(marks, mark.Play_Item);
        Put32(marks, mark.Time);
        Put16(marks, 0xFFFF);
        Put32(marks, 0);
    }
    std::vector<Bytes> blocks{app, list, marks};
    std::vector<int> slots{0, 1, 2};
    if (!playlist.Extension_Sub_Paths.empty()) {
        Bytes data;
        Put16(data, std::uint32_t(playlist.Extension_Sub_Paths.size()));
        for (const Sub_Path& path : playlist.Extension_Sub_Paths) {
            Bytes body;
            Put8(body, 0);
            Put8(body, path.Type);
            Put_Zeros(body, 3);
            Put8(body, std::uint32_t(path.Items.size()));
            for (const Sub_Play_Item& item : path.Items) {
                const Bytes sub = Sub_Play_Item_Body(item);
                Put16(body, std::uint32_t(sub.size()));
                body.insert(body.end(), sub.begin(), sub.end());
            }
            Put_Block(data, body);
        }
        Bytes entry;
        Put_Block(entry, data);
        blocks.push_back(Extension_Block(2, 2, entry));
        slots.push_back(3);
    }
    return Frame("MPLS", "0200", blocks, slots);
}

// ---- Clip information -----------------------------------------------------------------------

inline Bytes Program_Info_Body(const Clip& clip)
{
    Bytes body;
    Put8(body, 0);
    Put8(body, 1); // one program sequence
    Put32(body, 0);
    Put16(body, 0x0100); // program map PID
    Put8(body, std::uint32_t(clip.Streams.size()));
    Put8(body, 0);
    for (const Stream& s : clip.Streams) {
        Put16(body, s.Pid);
        Bytes attributes = Attributes(s);
        attributes.resize(21, 0);
        Put8(body, std::uint32_t(attributes.size()));
        body.insert(body.end(), attributes.begin(), attributes.end());
    }
    return body;
}

inline Bytes Clip_File(const Clip& clip)
{
    Bytes info;
    Put16(info, 0);
    Put8(info, 1); // clip stream type
    Put8(info, 1); // application type: movie
    Put32(info, 0);
    Put32(info, 48000000 / 8); // recording rate, bytes per second
    Put32(info, clip.Source_Packets);
    Put_Zeros(info, 128);
    Put16(info, 30); // TS type information
    Put8(info, 0x80);
    Put_Text(info, "HDMV", 4);
    Put_Zeros(info, 25);

    const std::uint16_t first_pid = clip.Streams.empty() ? 0x1011 : clip.Streams.front().Pid;
    Bytes sequence;
    Put8(sequence, 0);
    Put8(sequence, 1); // one ATC sequence
    Put32(sequence, 0);
    Put8(sequence, 1); // one STC sequence
    Put8(sequence, 0);
    Put16(sequence, first_pid); // PCR PID
    Put32(sequence, 0);
    Put32(sequence, 0);
    Put32(sequence, 0xFFFFFFFF);

    Bytes cpi; // EP map: one stream, one coarse and one fine entry
    Put16(cpi, 1);
    Put8(cpi, 0);
    Put8(cpi, 1);
    Put16(cpi, first_pid);
    // 10 reserved bits, stream type 1, 1 coarse entry, 1 fine entry.
    const std::uint64_t counts = std::uint64_t(1) << 34 | std::uint64_t(1) << 18 | 1;
    Put16(cpi, std::uint32_t(counts >> 32));
    Put32(cpi, std::uint32_t(counts));
    const std::uint32_t table_start = 2 + 2 + 6 + 4; // from the EP map's first byte
    Put32(cpi, table_start);
    Put32(cpi, 4 + 8); // the fine table, after the start field and the coarse entry
    Put32(cpi, 0);     // coarse: fine id 0, PTS 0
    Put32(cpi, 0);     // SPN 0
    Put32(cpi, 0);     // fine: PTS 0, SPN 0

    const Bytes program = Program_Info_Body(clip);
    std::vector<Bytes> blocks{info, sequence, program, cpi, Bytes{}};
    std::vector<int> slots{0, 1, 2, 3, 4};
    if (clip.Extension_ProgramInfo) {
        Bytes entry;
        Put_Block(entry, program);
        blocks.push_back(Extension_Block(2, 5, entry));
        slots.push_back(5);
    }
    return Frame("HDMV", "0200", blocks, slots);
}

// ---- The tree -------------------------------------------------------------------------------

inline bool Write_File(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Writes ROOT/BDMV; false when a file cannot be written.
inline bool Write_Tree(const std::filesystem::path& root, const Tree& tree)
{
    const std::filesystem::path bdmv = root / "BDMV";
    std::error_code error;
    for (const char* folder : {"PLAYLIST", "CLIPINF", "STREAM"})
        std::filesystem::create_directories(bdmv / folder, error);
    if (error)
        return false;
    bool ok = Write_File(bdmv / "index.bdmv", Index_File(tree.Disc_Index))
              && Write_File(bdmv / "MovieObject.bdmv", Movie_Object_File(tree.Disc_Index.Titles.size()));
    for (const Playlist& playlist : tree.Playlists)
        ok = ok && Write_File(bdmv / "PLAYLIST" / (playlist.Name + ".mpls"), Playlist_File(playlist));
    for (const Clip& clip : tree.Clips)
        ok = ok && Write_File(bdmv / "CLIPINF" / (clip.Name + ".clpi"), Clip_File(clip));
    if (!tree.Stream_File.empty() && !tree.Clips.empty())
        ok = ok && std::filesystem::copy_file(tree.Stream_File, bdmv / "STREAM" / (tree.Clips.front().Name + ".m2ts"),
                                              std::filesystem::copy_options::overwrite_existing, error);
    if (tree.Bdsvm)
        std::filesystem::create_directories(bdmv / "BDSVM", error);
    if (tree.Slyvm)
        std::filesystem::create_directories(bdmv / "SLYVM", error);
    if (tree.Anyvm)
        std::filesystem::create_directories(bdmv / "ANYVM", error);
    if (tree.Bdjo) {
        std::filesystem::create_directories(bdmv / "BDJO" / "sub", error);
        ok = ok && Write_File(bdmv / "BDJO" / "sub" / "00000.bdjo", Bytes{'B', 'D', 'J', 'O'});
    }
    return ok && !error;
}

// ---- The command line -----------------------------------------------------------------------

// The stream forms of the command line:
//   PID:video:TYPE:FORMAT:RATE:ASPECT   PID:audio:TYPE:PRESENTATION:SAMPLING:LANG
//   PID:text:TYPE:LANG                  (numbers decimal or 0x hexadecimal)
inline std::optional<Stream> Parse_Stream(std::string_view text)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == ':') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    auto number = [](const std::string& s, std::uint32_t& out) {
        if (s.empty())
            return false;
        char* end = nullptr;
        const unsigned long v = std::strtoul(s.c_str(), &end, 0);
        if (*end != '\0' || v > 0xFFFF)
            return false;
        out = std::uint32_t(v);
        return true;
    };
    Stream s;
    std::uint32_t pid = 0, type = 0, a = 0, b = 0, c = 0;
    if (parts.size() < 3 || !number(parts[0], pid) || !number(parts[2], type) || type > 0xFF)
        return std::nullopt;
    s.Pid = std::uint16_t(pid);
    s.Coding_Type = std::uint8_t(type);
    if (parts[1] == "video" && parts.size() == 6 && number(parts[3], a) && number(parts[4], b) && number(parts[5], c)) {
        s.Video_Format = std::uint8_t(a);
        s.Frame_Rate = std::uint8_t(b);
        s.Aspect_Ratio = std::uint8_t(c);
        return s;
    }
    if (parts[1] == "audio" && parts.size() == 6 && number(parts[3], a) && number(parts[4], b)) {
        s.Presentation = std::uint8_t(a);
        s.Sampling = std::uint8_t(b);
        s.Language = parts[5];
        return s;
    }
    if (parts[1] == "text" && parts.size() == 4) {
        s.Language = parts[3];
        return s;
    }
    return std::nullopt;
}

// make_bdmv ROOT [--stream-file FILE] [--stream DESC]... [--seconds N] [--version V]
//            [--idex] [--clip-extension] [--bdsvm] [--slyvm] [--anyvm] [--bdjo]
// One clip "00000" with the streams given, one playlist "00000" playing it from 10 s for
// N seconds (default 2) with the same STN streams, entry marks at 10 s and 11 s, and a
// SubPath of type 2.
inline std::optional<Tree> Parse_Command_Line(const std::vector<std::string>& args, std::string& root,
                                              std::string& error)
{
    Tree tree;
    Clip clip;
    Playlist playlist;
    double seconds = 2;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a == "--stream-file" && has_value) {
            tree.Stream_File = args[++i];
        } else if (a == "--stream" && has_value) {
            const std::optional<Stream> s = Parse_Stream(args[++i]);
            if (!s) {
                error = "bad stream: " + args[i];
                return std::nullopt;
            }
            clip.Streams.push_back(*s);
        } else if (a == "--seconds" && has_value) {
            seconds = std::strtod(args[++i].c_str(), nullptr);
        } else if (a == "--version" && has_value) {
            tree.Disc_Index.Version = args[++i];
        } else if (a == "--idex") {
            tree.Disc_Index.Idex = true;
        } else if (a == "--clip-extension") {
            clip.Extension_ProgramInfo = true;
        } else if (a == "--bdsvm") {
            tree.Bdsvm = true;
        } else if (a == "--slyvm") {
            tree.Slyvm = true;
        } else if (a == "--anyvm") {
            tree.Anyvm = true;
        } else if (a == "--bdjo") {
            tree.Bdjo = true;
        } else if (root.empty() && !a.empty() && a[0] != '-') {
            root = a;
        } else {
            error = "unknown argument: " + a;
            return std::nullopt;
        }
    }
    if (root.empty() || !(seconds > 0) || seconds > 86400) {
        error = "usage: make_bdmv ROOT [--stream-file FILE] [--stream DESC]... [--seconds N] [--version V] "
                "[--idex] [--clip-extension] [--bdsvm] [--slyvm] [--anyvm] [--bdjo]";
        return std::nullopt;
    }
    if (!tree.Stream_File.empty()) {
        std::error_code size_error;
        const std::uintmax_t size = std::filesystem::file_size(tree.Stream_File, size_error);
        clip.Source_Packets = size_error ? 0 : std::uint32_t(size / 192);
    }
    Play_Item item;
    item.In = 10 * 45000;
    item.Out = item.In + std::uint32_t(seconds * 45000);
    item.Streams = clip.Streams;
    playlist.Items.push_back(item);
    playlist.Marks.push_back(Mark{1, 0, item.In});
    playlist.Marks.push_back(Mark{1, 0, item.In + 45000});
    playlist.Sub_Paths.push_back(Sub_Path{2, {Sub_Play_Item{"00000", item.In, item.Out}}});
    tree.Clips.push_back(clip);
    tree.Playlists.push_back(playlist);
    return tree;
}

} // namespace BdmvGen
