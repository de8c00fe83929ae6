// Feeds a parser the way a reader does (blocks of a chosen size, jumps honoured) and
// records what it produced as text: every stream with its fields, every event in order.
// Parser tests use it to check that the result does not depend on how the input is cut
// into blocks:
//
//     Expect_Same_For_Every_Split([] { return std::make_unique<File_Foo>(); }, bytes);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/Event_Records.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

namespace QuorvintaTest {

using QuorvintaLib::File__Analyze;
using QuorvintaLib::Options_PerFile;

// The process-wide defaults an analysis instance fills before its first parser.
inline void Ensure_Global_Defaults() { QuorvintaLib::Global_Options().Fill_Defaults(); }

// Every event a receiver was handed, one line each.
struct Event_Log {
    std::vector<std::string> Lines;
    std::vector<std::uint32_t> Sizes;
    std::vector<std::uint32_t> Words;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        static_cast<Event_Log*>(user)->Add(record, size);
    }

    void Add(const unsigned char* record, std::uint32_t size)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, record, 4);
        Words.push_back(word);
        Sizes.push_back(size);
        char line[512];
        const std::uint32_t kind = QuorvintaLib::Event_Kind(word);
        if (kind == QuorvintaLib::Event_Kind_Payload) {
            QuorvintaLib::Payload_Event e{};
            std::memcpy(&e, record, std::min<std::size_t>(size, sizeof e));
            std::string levels;
            for (std::uint32_t i = 0; i < e.Level_Count && i < 16; ++i) {
                char level[64];
                std::snprintf(level, sizeof level, "%s%llX/%u/%u", i ? "," : "",
                              static_cast<unsigned long long>(e.Level_Ids[i]), e.Level_Id_Digits[i],
                              e.Level_Source_Ids[i]);
                levels += level;
            }
            std::uint64_t hash = 1469598103934665603ull; // FNV-1a of the payload
            for (std::uint32_t i = 0; i < e.Payload_Length; ++i)
                hash = (hash ^ e.Payload[i]) * 1099511628211ull;
            const unsigned version = QuorvintaLib::Event_Layout_Version(word);
            std::snprintf(line, sizeof line,
                          "payload v%u size=%u word=%08X pos=%llu clock=%llX show=%llX decode=%llX levels=[%s] "
                          "kind=%u length=%u data=%016llX%s",
                          version, size, word, static_cast<unsigned long long>(e.Position),
                          static_cast<unsigned long long>(e.Clock_Time), static_cast<unsigned long long>(e.Show_Time),
                          static_cast<unsigned long long>(e.Decode_Time), levels.c_str(), e.Payload_Kind,
                          e.Payload_Length, static_cast<unsigned long long>(hash),
                          (version >= 1 ? (" duration=" + std::to_string(e.Frame_Duration)).c_str() : ""));
            std::string text = line;
            if (version >= 2)
                text += " marks=" + std::to_string(e.Marks);
            if (version >= 3)
                text += " ordinal=" + std::to_string(e.Frame_Ordinal);
            Lines.push_back(text);
            return;
        }
        if (word == QuorvintaLib::Picture_Event_Word && size >= sizeof(QuorvintaLib::Picture_Event)) {
            QuorvintaLib::Picture_Event e{};
            std::memcpy(&e, record, sizeof e);
            std::snprintf(line, sizeof line,
                          "picture size=%u pos=%llu clock=%llX show=%llX decode=%llX duration=%llX levels=%u "
                          "frames=%llu fields=%llu mb=%llX type=%u",
                          size, static_cast<unsigned long long>(e.Position),
                          static_cast<unsigned long long>(e.Clock_Time), static_cast<unsigned long long>(e.Show_Time),
                          static_cast<unsigned long long>(e.Decode_Time),
                          static_cast<unsigned long long>(e.Frame_Duration), e.Level_Count,
                          static_cast<unsigned long long>(e.Frame_Count), static_cast<unsigned long long>(e.Field_Count),
                          static_cast<unsigned long long>(e.First_Macroblock), e.Picture_Type);
            Lines.push_back(line);
            return;
        }
        if (word == QuorvintaLib::Accepted_Event_Word && size >= sizeof(QuorvintaLib::Accepted_Event)) {
            QuorvintaLib::Accepted_Event e{};
            std::memcpy(&e, record, sizeof e);
            Lines.push_back(std::string("accepted ") + std::string(e.Parser_Name, strnlen(e.Parser_Name, 16)));
            return;
        }
        if (word == QuorvintaLib::End_Event_Word && size >= sizeof(QuorvintaLib::End_Event)) {
            QuorvintaLib::End_Event e{};
            std::memcpy(&e, record, sizeof e);
            Lines.push_back("end " + std::to_string(e.End_Position));
            return;
        }
        std::snprintf(line, sizeof line, "event %08X size=%u", word, size);
        Lines.push_back(line);
    }

    std::string Text() const
    {
        std::string all;
        for (const auto& line : Lines)
            all += line + "\n";
        return all;
    }
};

// Registers `log` as the per-file receiver of `config`.
inline void Register_Log(Options_PerFile& config, Event_Log& log)
{
    const std::string text = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Event_Log::Receive))
                             + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&log));
    config.Register_Receiver(OrnLib::WideText::Text_Of_Utf8(text));
}

// Every stream of every kind with its non-empty values and extra fields.
inline std::string Dump_Streams(const File__Analyze& parser)
{
    std::string out;
    if (!parser.Stream_Values)
        return out;
    for (std::size_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count; ++kind) {
        const auto& streams = parser.Stream_Values->Kinds[kind];
        for (std::size_t position = 0; position < streams.size(); ++position) {
            out += "stream " + std::to_string(kind) + "/" + std::to_string(position) + "\n";
            for (std::size_t field = 0; field < streams[position].size(); ++field)
                if (!streams[position][field].empty()) {
                    const OrnLib::WideText& name = parser.Field_Info_At(QuorvintaLib::StreamCategory(kind),
                                                                        std::uint32_t(position), std::uint32_t(field), 0);
                    out += "  " + (name.empty() ? std::to_string(field) : name.Encode_Utf8()) + " = "
                           + streams[position][field].Encode_Utf8() + "\n";
                }
            if (parser.Stream_Extras && position < parser.Stream_Extras->Kinds[kind].size())
                for (const auto& extra : parser.Stream_Extras->Kinds[kind][position])
                    if (extra.size() >= 2)
                        out += "  " + extra[0].Encode_Utf8() + " = " + extra[1].Encode_Utf8() + "\n";
        }
    }
    return out;
}

// What one run produced.
struct Feed_Result {
    std::string Streams;
    std::string Events;
    std::uint32_t Status = 0;
    std::uint64_t Bytes_Parsed = 0;

    std::string Text() const
    {
        // How much a parser that refused counted as parsed says nothing (it depends on
        // where the blocks ended): only a recognised parser's count is shown.
        char status[64];
        if (Status & QuorvintaLib::Status_Recognised)
            std::snprintf(status, sizeof status, "status=%X parsed=%llu\n", Status,
                          static_cast<unsigned long long>(Bytes_Parsed));
        else
            std::snprintf(status, sizeof status, "status=%X\n", Status);
        return status + Streams + Events;
    }
};

using Parser_Factory = std::function<std::unique_ptr<File__Analyze>()>;

// What a run read of its input: each block given (input position and length) and each
// repositioning of the reader (the position it went to), in order.
struct Read_Log {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Blocks;
    std::vector<std::uint64_t> Jumps;
    std::uint64_t Bytes_Read = 0;
};
using Config_Setup = std::function<void(Options_PerFile&)>;
// Called after the run, before the parser is deleted, to add parser state to the result.
using Result_Probe = std::function<std::string(const File__Analyze&)>;

// Feeds `input` in blocks of `block_size` bytes (0: whole), as a local-file reader does:
// a wanted position at least 64 KiB ahead, or behind, repositions the reader; a nearer
// one is skipped by the parser itself while the reader reads on. With `into_space`, each
// block is first put where Feed_Bytes_Space says, when it gives a place, as the reader
// puts what it reads.
inline Feed_Result Feed_In_Blocks(const Parser_Factory& make, const std::vector<std::uint8_t>& input,
                                  std::size_t block_size, const Config_Setup& setup = nullptr,
                                  const Result_Probe& probe = nullptr, bool size_known = true,
                                  bool into_space = false, Read_Log* reads = nullptr)
{
    Options_PerFile config;
    Event_Log log;
    Register_Log(config, log);
    if (setup)
        setup(config);
    config.Total_Size = input.size();
    Ensure_Global_Defaults();
    std::unique_ptr<File__Analyze> parser = make();
    parser->Attach_Stream_Tables(nullptr, &config, nullptr);
    parser->Feed_Start(size_known ? input.size() : QuorvintaLib::All_Ones);

    const std::size_t size = input.size();
    std::size_t position = 0;
    const std::size_t step = block_size ? block_size : std::max<std::size_t>(size, 1);
    std::size_t guard = 0;
    while (position < size && !parser->Is_Done() && guard++ < 10 * size + 100) {
        const std::size_t length = std::min(step, size - position);
        if (reads) {
            reads->Blocks.emplace_back(position, length);
            reads->Bytes_Read += length;
        }
        std::uint8_t* space = into_space ? parser->Feed_Bytes_Space(length) : nullptr;
        if (space) {
            std::memcpy(space, input.data() + position, length);
            parser->Feed_Bytes(space, length);
        } else {
            parser->Feed_Bytes(input.data() + position, length);
        }
        position += length;
        // Next-packet pauses: the caller comes straight back.
        for (int pauses = 0; config.Frame_Pending && pauses < 1000; ++pauses) {
            config.Frame_Pending = false;
            if (config.Refeed_Buffer) {
                config.Refeed_Buffer = false;
                parser->Feed_Bytes(input.data() + position - length, length);
            } else {
                parser->Feed_Bytes(nullptr, 0);
            }
        }
        const std::uint64_t wanted = parser->Wanted_Position;
        if (wanted != QuorvintaLib::All_Ones) {
            const std::uint64_t start = parser->Buffer_Start;
            if (wanted >= start && wanted < start + 0x10000)
                continue;
            position = std::size_t(std::min<std::uint64_t>(wanted, size));
            if (reads)
                reads->Jumps.push_back(position);
            parser->Buffer_Start = position - parser->Held_Count;
            parser->Wanted_Position = QuorvintaLib::All_Ones;
        }
    }
    parser->Feed_End();
    // A frame pending at the end: the input is ended again once the parse was resumed,
    // as the analysis instance's caller does when its end answers that a frame waits.
    for (int pauses = 0; config.Frame_Pending && pauses < 1000; ++pauses) {
        config.Frame_Pending = false;
        parser->Feed_Bytes(nullptr, 0);
        if (!config.Frame_Pending)
            parser->Feed_End();
    }

    Feed_Result result;
    result.Streams = Dump_Streams(*parser);
    result.Events = log.Text();
    result.Status = parser->Status;
    result.Bytes_Parsed = parser->Bytes_Parsed;
    if (probe)
        result.Streams += probe(*parser);
    return result;
}

// The block sizes every split test uses: whole, 1 byte for small inputs, odd sizes, and
// all but the last byte (then that byte).
inline std::vector<std::size_t> Split_Sizes(std::size_t input_size)
{
    std::vector<std::size_t> sizes = {0, 2, 3, 7, 13, 64, 1000, 4097, 65537};
    if (input_size <= 200000)
        sizes.push_back(1);
    if (input_size > 1)
        sizes.push_back(input_size - 1);
    return sizes;
}

// ---- Pushed through an analysis ----------------------------------------------------------
// An analysis instance, or a nested analysis: anything with the push interface and the
// queries.

// Pushes `input` under `name` in blocks of `block` bytes (0: all of it in one block), as
// a caller that holds the bytes does: after each block it asks where the parser wants to
// go on and moves there; it stops at the done bit, or at a target at or past the end,
// and ends the input.
template <class Analysis>
void Push_Into(Analysis& analysis, const std::vector<std::uint8_t>& input, const OrnLib::WideText& name,
               std::size_t block)
{
    const std::uint64_t size = input.size();
    analysis.Input_Start(size, name);
    const std::size_t step = block ? block : std::max<std::size_t>(input.size(), 1);
    std::uint64_t position = 0;
    // Every byte at most a few times over, whatever the parser asks: a parser that
    // jumps back and forth without end is a fault the caller must survive.
    std::uint64_t budget = 8 * size + 64 * std::uint64_t(step) + 1024;
    while (position < size && budget) {
        const std::size_t length = std::size_t(std::min<std::uint64_t>(step, size - position));
        budget -= std::min<std::uint64_t>(budget, length);
        const std::uint32_t status = analysis.Input_Bytes(input.data() + position, length);
        position += length;
        if (status & QuorvintaLib::Status_Done)
            break;
        const std::uint64_t wanted = analysis.Input_Wanted_Position();
        if (wanted == QuorvintaLib::All_Ones)
            continue;
        if (wanted >= size)
            break;
        position = wanted;
        analysis.Input_Start_At(QuorvintaLib::All_Ones, wanted);
    }
    analysis.Input_End();
}

// Every field with a value, "Kind N: Name = Value", leaving out what depends on where
// and when the file was made (its full name, its folder, its dates), as the printer's
// stable form does.
template <class Analysis> std::string Stable_Fields_Of(Analysis& analysis)
{
    static const char* const kind_names[QuorvintaLib::Stream_Kind_Count] = {"General",  "Video", "Audio", "Text",
                                                                            "Chapters", "Image", "Menu"};
    static const std::u16string_view unstable[] = {
        u"CompleteName",       u"FolderName",               u"File_Created_Date", u"File_Created_Date_Local",
        u"File_Modified_Date", u"File_Modified_Date_Local",
    };
    std::string out;
    for (std::uint32_t kind = 0; kind < QuorvintaLib::Stream_Kind_Count; ++kind) {
        const auto category = static_cast<QuorvintaLib::StreamCategory>(kind);
        const std::uint32_t streams = analysis.Tally(category);
        for (std::uint32_t stream = 0; stream < streams; ++stream) {
            const std::uint32_t fields = analysis.Tally(category, stream);
            for (std::uint32_t field = 0; field < fields; ++field) {
                const OrnLib::WideText value = analysis.Field_By_Index(category, stream, field, 1);
                if (value.empty())
                    continue;
                const OrnLib::WideText name = analysis.Field_By_Index(category, stream, field, 0);
                if (std::find(std::begin(unstable), std::end(unstable), std::u16string_view(name)) != std::end(unstable))
                    continue;
                out += std::string(kind_names[kind]) + " " + std::to_string(stream) + ": " + name.Encode_Utf8() +
                       " = " + value.Encode_Utf8() + "\n";
            }
        }
    }
    return out;
}

// The fields of `input` pushed in blocks of `block` bytes through a nested analysis,
// whose detector chooses the parser; nothing when no analysis control is linked in.
inline bool Push_Through_Analysis(const std::vector<std::uint8_t>& input, std::size_t block, std::string& fields)
{
    std::unique_ptr<QuorvintaLib::Nested_Analysis> analysis = QuorvintaLib::Make_Nested_Analysis();
    if (!analysis)
        return false;
    Push_Into(*analysis, input, OrnLib::WideText(), block);
    fields = Stable_Fields_Of(*analysis);
    return true;
}

// The first line where two texts differ, both versions shown; empty when equal.
inline std::string First_Difference(const std::string& expected, const std::string& actual)
{
    std::size_t line = 1;
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < expected.size() || b < actual.size()) {
        const std::size_t a_end = std::min(expected.find('\n', a), expected.size());
        const std::size_t b_end = std::min(actual.find('\n', b), actual.size());
        const std::string left = expected.substr(a, a_end - a);
        const std::string right = actual.substr(b, b_end - b);
        if (left != right || (a >= expected.size()) != (b >= actual.size()))
            return "line " + std::to_string(line) + ":\n  whole: " + left + "\n  split: " + right;
        a = a_end + 1;
        b = b_end + 1;
        ++line;
    }
    return "";
}

// Runs the parser over the whole input and over every split, and checks that streams,
// fields, events and the final status are the same each time. Returns the whole-input run.
inline Feed_Result Expect_Same_For_Every_Split(const Parser_Factory& make, const std::vector<std::uint8_t>& input,
                                               const Config_Setup& setup = nullptr,
                                               const Result_Probe& probe = nullptr)
{
    const Feed_Result whole = Feed_In_Blocks(make, input, 0, setup, probe);
    for (std::size_t block : Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        const Feed_Result split = Feed_In_Blocks(make, input, block, setup, probe);
        EXPECT_EQ(First_Difference(whole.Text(), split.Text()), "") << "blocks of " << block << " bytes";
    }
    // The same input pushed through an analysis, the detector choosing the parser: the
    // same fields whole and split.
    std::string pushed_whole;
    if (Push_Through_Analysis(input, 0, pushed_whole))
        for (std::size_t block : Split_Sizes(input.size())) {
            if (block == 0 || block >= input.size())
                continue;
            std::string pushed;
            Push_Through_Analysis(input, block, pushed);
            EXPECT_EQ(First_Difference(pushed_whole, pushed), "") << "pushed in blocks of " << block << " bytes";
        }
    return whole;
}

// Sets process-wide settings for the length of a scope (parsers copy them when they are
// built) and restores them after.
class Global_Settings_Guard {
public:
    Global_Settings_Guard()
    {
        Ensure_Global_Defaults();
        auto& global = QuorvintaLib::Global_Options();
        Demux = global.Read_Demux();
        Parse_Speed = global.Read_ParseSpeed();
        Maximum_Offset = global.Read_FormatDetection_MaximumOffset();
    }
    ~Global_Settings_Guard()
    {
        auto& global = QuorvintaLib::Global_Options();
        global.Write_Demux(Demux);
        global.Write_ParseSpeed(Parse_Speed);
        global.Write_FormatDetection_MaximumOffset(Maximum_Offset);
    }
    Global_Settings_Guard& With_Demux(std::uint8_t mask)
    {
        QuorvintaLib::Global_Options().Write_Demux(mask);
        return *this;
    }
    Global_Settings_Guard& With_Parse_Speed(float speed)
    {
        QuorvintaLib::Global_Options().Write_ParseSpeed(speed);
        return *this;
    }
    Global_Settings_Guard& With_Maximum_Offset(std::uint64_t offset)
    {
        QuorvintaLib::Global_Options().Write_FormatDetection_MaximumOffset(offset);
        return *this;
    }
    Global_Settings_Guard(const Global_Settings_Guard&) = delete;
    Global_Settings_Guard& operator=(const Global_Settings_Guard&) = delete;

private:
    std::uint8_t Demux = 0;
    float Parse_Speed = 0.5f;
    std::uint64_t Maximum_Offset = 0;
};

} // namespace QuorvintaTest
