// A host for one tag parser: it starts the tag parser as its child with a host file size,
// feeds it one tag (whole or in blocks), concludes it and prints the child's streams as
// the report program does, one "Kind N: Name = Value" line per field with a value. The
// tag tests and the tag fuzz target use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "parsers/audio/File_ApeTag.h"
#include "parsers/audio/File_Id3.h"
#include "parsers/audio/File_Id3v2.h"
#include "parsers/audio/File_Lyrics3.h"
#include "parsers/audio/File_Lyrics3v2.h"

namespace TagTest {

using QuorvintaLib::File__Analyze;

enum class Tag_Kind : std::uint8_t { Id3v2, Id3, ApeTag, Lyrics3, Lyrics3v2, Count };

// A new parser of the kind, told the tag's length where it takes one.
inline std::unique_ptr<File__Analyze> Make_Tag_Parser(Tag_Kind kind, std::uint64_t tag_size)
{
    using namespace QuorvintaLib;
    switch (kind) {
    case Tag_Kind::Id3v2: return std::make_unique<File_Id3v2>();
    case Tag_Kind::Id3: return std::make_unique<File_Id3>();
    case Tag_Kind::ApeTag: return std::make_unique<File_ApeTag>();
    case Tag_Kind::Lyrics3: {
        auto parser = std::make_unique<File_Lyrics3>();
        parser->Tag_Size = tag_size;
        return parser;
    }
    case Tag_Kind::Lyrics3v2: {
        auto parser = std::make_unique<File_Lyrics3v2>();
        parser->Size_Left = tag_size;
        return parser;
    }
    case Tag_Kind::Count: break;
    }
    return nullptr;
}

class Tag_Test_Parent : public File__Analyze {
public:
    Tag_Test_Parent() { Parser_Name = u"Tag host"; }
};

// Every stream of the parser, every field with a value: "General 0: Track = T".
inline std::string Field_Lines(const File__Analyze& parser)
{
    static const char* const kinds[QuorvintaLib::Stream_Kind_Count] = {"General", "Video", "Audio", "Text",
                                                                       "Chapters", "Image", "Menu"};
    std::string out;
    if (!parser.Stream_Values)
        return out;
    for (std::size_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count; ++kind) {
        const auto& streams = parser.Stream_Values->Kinds[kind];
        for (std::size_t position = 0; position < streams.size(); ++position) {
            const std::string head = std::string(kinds[kind]) + " " + std::to_string(position) + ": ";
            for (std::size_t field = 0; field < streams[position].size(); ++field)
                if (!streams[position][field].empty())
                    out += head
                           + parser.Field_Info_At(QuorvintaLib::StreamCategory(kind), std::uint32_t(position),
                                                  std::uint32_t(field), 0)
                                 .Encode_Utf8()
                           + " = " + streams[position][field].Encode_Utf8() + "\n";
            if (parser.Stream_Extras && position < parser.Stream_Extras->Kinds[kind].size())
                for (const auto& extra : parser.Stream_Extras->Kinds[kind][position])
                    if (extra.size() >= 2 && !extra[1].empty())
                        out += head + extra[0].Encode_Utf8() + " = " + extra[1].Encode_Utf8() + "\n";
        }
    }
    return out;
}

struct Tag_Run {
    std::string Lines;   // the child's streams
    bool Recognised = false;
    bool Done_Before_Conclusion = false; // the tag parser ended the tag itself
};

// Runs one tag through a host of `host_size` bytes (0: the tag's size plus 4096), fed in
// blocks of `block` bytes (0: whole). `setup` may set per-file options.
inline Tag_Run Run_Tag(Tag_Kind kind, const std::vector<std::uint8_t>& tag, std::size_t block = 0,
                       std::uint64_t host_size = 0,
                       const std::function<void(QuorvintaLib::Options_PerFile&)>& setup = nullptr)
{
    QuorvintaLib::Global_Options().Fill_Defaults();
    QuorvintaLib::Options_PerFile config;
    if (setup)
        setup(config);
    if (host_size == 0)
        host_size = tag.size() + 4096;
    Tag_Test_Parent parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(host_size);

    Tag_Run run;
    std::unique_ptr<File__Analyze> child = Make_Tag_Parser(kind, tag.size());
    if (!child)
        return run;
    File__Analyze::Feed_Start_Child(child.get(), &parent, host_size);
    const std::size_t step = block ? block : std::max<std::size_t>(tag.size(), 1);
    for (std::size_t at = 0; at < tag.size() && !child->Is_Done(); at += step)
        File__Analyze::Feed_Bytes_Child(child.get(), &parent, tag.data() + at, std::min(step, tag.size() - at), true);
    run.Done_Before_Conclusion = child->Is_Done();
    File__Analyze::Conclude_Child(&parent, child.get());
    run.Recognised = child->Is_Recognised();
    run.Lines = Field_Lines(*child);
    return run;
}

} // namespace TagTest
