// Helpers of the Ogg and RealMedia tests: fixtures, fields of a parser by name, the
// report program, and codec makers that record what the Ogg identification made and fed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "framework/Feed_Helper.h"
#include "fuzz/Container_Fuzz_Input.h"
#include "parsers/containers/File_Codec_Stand_In.h"
#include "parsers/containers/File_Ogg.h"
#include "parsers/containers/File_Rm.h"
#include "parsers/containers/Ogg_Codec_Makers.h"

namespace ContainerTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Ogg;
using QuorvintaLib::File_Rm;
using QuorvintaLib::Ogg_Codec;
using QuorvintaLib::StreamCategory;

inline Bytes Read_Fixture(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/containers/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Field(const File__Analyze& parser, StreamCategory kind, std::uint32_t position, const char* name)
{
    return parser.Read_Field_Named(kind, position, name).Encode_Utf8();
}

// A probe that adds the fields named, "Kind/Position/Name = value" each, and the stream
// counts, to a run's result.
inline QuorvintaTest::Result_Probe Ogg_Records_Probe()
{
    return [](const File__Analyze& parser) {
        std::string out;
        if (const auto* ogg = dynamic_cast<const File_Ogg*>(&parser))
            for (const auto& [serial, record] : ogg->Streams)
                out += "serial " + std::to_string(serial) + " granule " + std::to_string(record.Last_Granule) + "\n";
        return out;
    };
}

inline std::unique_ptr<File__Analyze> Make_Ogg() { return std::make_unique<File_Ogg>(); }

inline std::unique_ptr<File__Analyze> Make_Ogg_Framed(bool sized)
{
    auto ogg = std::make_unique<File_Ogg>();
    ogg->Sized_Packets = sized;
    ogg->Xiph_Laced = !sized;
    ogg->Needs_Sync = false;
    return ogg;
}

// The report program's output for a file.
inline std::string Run_Tool(const std::string& path)
{
    const std::string command = std::string(QUORVINTA_BINARY_DIR) + "/tools/quorvinta_info --stable '" + path + "' 2>/dev/null";
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, got);
        ::pclose(pipe);
    }
    return output;
}

inline bool Has_Line(const std::string& output, const std::string& line)
{
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// ---- Recording codec parsers ----------------------------------------------------------

// What the recording parsers saw, in order: "<codec> made", "<codec> fed N", and the
// kinds each comment parser was made with.
inline std::vector<std::string>& Seen()
{
    static std::vector<std::string> lines;
    return lines;
}

// A codec parser that takes every block it is fed as one element and notes its size;
// it never describes anything, so the identification keeps feeding it.
class Recorder : public File__Analyze {
public:
    explicit Recorder(std::string name) : Name(std::move(name)) {}
    void Read_File_Header() override { Confirm_Format(); }
    void Read_Element_Body() override { Seen().push_back(Name + " fed " + std::to_string(Element_Length)); }
    std::string Name;
};

// A comment parser that writes a tag ("Title") into the kind for tags, a common field
// ("Encoded_Library") into the kind for common fields, and notes its three kinds.
class Comment_Writer : public File__Analyze {
public:
    Comment_Writer(StreamCategory specific, StreamCategory multiple, StreamCategory common)
        : Specific(specific), Multiple(multiple), Common(common)
    {
    }
    void Read_File_Header() override
    {
        Confirm_Format();
        Seen().push_back("comment kinds " + std::to_string(Specific) + " " + std::to_string(Multiple) + " "
                         + std::to_string(Common));
        for (StreamCategory kind : {Multiple, Common})
            if (kind != QuorvintaLib::Stream_General && kind != QuorvintaLib::Stream_None && Count_Items(kind) == 0)
                Create_Stream(kind);
        Put_Field_Named(Multiple, 0, "Title", u"x");
        Put_Field_Named(Common, 0, "Encoded_Library", u"lib");
    }
    StreamCategory Specific, Multiple, Common;
};

// The makers in place before a Recording_Makers scope.
inline std::vector<QuorvintaLib::Ogg_Codec_Maker>& Saved_Makers()
{
    static std::vector<QuorvintaLib::Ogg_Codec_Maker> saved(std::size_t(Ogg_Codec::Count), nullptr);
    return saved;
}

template <Ogg_Codec Codec> File__Analyze* Make_Recorder()
{
    Seen().push_back(std::to_string(int(Codec)) + " made");
    return new Recorder(std::to_string(int(Codec)));
}

// Notes the codec made, and makes what the maker in place made.
template <Ogg_Codec Codec> File__Analyze* Make_Noted()
{
    Seen().push_back(std::to_string(int(Codec)) + " made");
    return Saved_Makers()[std::size_t(Codec)]();
}

// Replaces every codec maker with a recorder (or, with `keep_parsers`, with one that only
// notes what is made), and optionally the comment maker with the writer above, for the
// length of a scope.
class Recording_Makers {
public:
    explicit Recording_Makers(bool comments = false, bool keep_parsers = false)
    {
        Seen().clear();
        for (std::size_t i = 1; i < std::size_t(Ogg_Codec::Count); ++i) {
            Saved.push_back(QuorvintaLib::Ogg_Codec_Maker_Slot(Ogg_Codec(i)));
            Saved_Makers()[i] = Saved.back();
        }
        Install<1>(keep_parsers);
        Saved_Comment = QuorvintaLib::Ogg_Comment_Maker_Slot();
        if (comments)
            QuorvintaLib::Ogg_Comment_Maker_Slot() = [](StreamCategory s, StreamCategory m, StreamCategory c) -> File__Analyze* {
                return new Comment_Writer(s, m, c);
            };
    }
    ~Recording_Makers()
    {
        for (std::size_t i = 1; i < std::size_t(Ogg_Codec::Count); ++i)
            QuorvintaLib::Ogg_Codec_Maker_Slot(Ogg_Codec(i)) = Saved[i - 1];
        QuorvintaLib::Ogg_Comment_Maker_Slot() = Saved_Comment;
        Seen().clear();
    }
    Recording_Makers(const Recording_Makers&) = delete;
    Recording_Makers& operator=(const Recording_Makers&) = delete;

private:
    template <std::size_t I> void Install(bool keep_parsers)
    {
        if constexpr (I < std::size_t(Ogg_Codec::Count)) {
            QuorvintaLib::Ogg_Codec_Maker_Slot(Ogg_Codec(I)) =
                keep_parsers ? Make_Noted<Ogg_Codec(I)> : Make_Recorder<Ogg_Codec(I)>;
            Install<I + 1>(keep_parsers);
        }
    }
    std::vector<QuorvintaLib::Ogg_Codec_Maker> Saved;
    QuorvintaLib::Ogg_Comment_Maker Saved_Comment = nullptr;
};

// The lines of Seen() as one text.
inline std::string Seen_Text()
{
    std::string all;
    for (const std::string& line : Seen())
        all += line + "\n";
    return all;
}

} // namespace ContainerTest
