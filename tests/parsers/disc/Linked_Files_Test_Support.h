// Helpers of the referenced-files tests:
// - a test owner: a list of names, one entry a line, that hands them to File__Linked_Files
//   the way the package and playlist parsers do;
// - two small test formats for the referenced files: one that describes its streams as
//   its text says, and one that delivers timed frames;
// - a stand-in for the nested analyses that records what each was told and opened.
//
// The list ("QLST" and a line break first):
//   #duration=MS      General "Duration" of the list
//   #digits=N         digit width of the list's own stream level (its stream-id chain)
//   #streams=Kind:N   N streams of that kind made before the entries
//   #sequence         each resolved name extended to its numbered run of files
//   names<TAB>key=value<TAB>...   one entry; several names separated by "|"; keys
//                     kind (Video, Audio, Text, Menu), id, rate, pos (the stream
//                     reserved for it, made by "#streams" or not), codec (CodecID of
//                     that stream beforehand), mux (its MuxingMode), lang
//                     (extra field "Language"), index (offset:frame:dts;...)
// The description ("QDSC" and a line break first), one stream a line:
//   Kind Field=value;Field=value      (General for the General stream)
// The frames ("QFRM" and 12 decimal digits: milliseconds per frame), then frames of 100
// bytes, each delivered with its decoding time.
#pragma once

#include "engine/Engine_Test_Support.h"

#include "config/Options_Global.h"
#include "engine/Nested_Instance.h"
#include "engine/Parser_Registry.h"
#include "framework/Feed_Helper.h"
#include "framework/Nested_Analysis.h"
#include "framework/Stream_Fields.h"
#include "parsers/disc/File__Linked_Files.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <sstream>

namespace Linked_Test {

using namespace Engine_Test;
using namespace QuorvintaLib;

inline std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

inline StreamCategory Kind_Named(const std::string& name)
{
    static const std::map<std::string, StreamCategory> kinds = {
        {"General", Stream_General}, {"Video", Stream_Video},       {"Audio", Stream_Audio}, {"Text", Stream_Text},
        {"Chapters", Stream_Chapters}, {"Image", Stream_Image}, {"Menu", Stream_Menu}};
    const auto found = kinds.find(name);
    return found == kinds.end() ? Stream_None : found->second;
}

// Input beginning with `tag` and a line break: once the whole input is buffered, its
// lines after the first; false (the element waits) until then, and on another tag.
inline bool Whole_Lines(File__Analyze& parser, const char* tag, std::vector<std::string>& lines)
{
    if (parser.Element_Length < parser.Input_Size || parser.Element_Length < 5) {
        parser.Ask_More_Data();
        return false;
    }
    const std::string text(reinterpret_cast<const char*>(parser.Buffer + parser.Parse_Offset), parser.Element_Length);
    if (text.compare(0, 4, tag) != 0 || text[4] != '\n') {
        parser.Refuse_Format();
        return false;
    }
    lines = Split(text.substr(5), '\n');
    return true;
}

class Test_List_Parser : public File__Analyze {
public:
    Test_List_Parser() { No_Pause_On_Accept = true; }
    ~Test_List_Parser() override { Linked.reset(); }

    std::unique_ptr<File__Linked_Files> Linked;

protected:
    void On_Raw_Buffer() override
    {
        std::vector<std::string> lines;
        if (Is_Recognised() || !Whole_Lines(*this, "QLST", lines))
            return;
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"QList");
        if (Config)
            Linked = std::make_unique<File__Linked_Files>(*this, *Config);
        for (const std::string& line : lines)
            Read_Line(line);
        Pass_Rest_Of_Element();
        Enough_Seen();
    }
    void On_Conclude() override
    {
        if (Linked)
            Linked->Process_References();
    }
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override
    {
        return Linked ? Linked->Seek(method, value, stream_id) : 0;
    }

private:
    void Read_Line(const std::string& line)
    {
        if (line.empty())
            return;
        if (line[0] == '#') {
            const std::size_t equals = line.find('=');
            const std::string key = line.substr(1, equals - 1), value = line.substr(equals + 1);
            if (key == "duration")
                Put_Field_Named(Stream_General, 0, "Duration", W(value), true);
            else if (key == "digits")
                Level_Id_Digits[0] = std::uint8_t(std::stoi(value));
            else if (key == "sequence" && Linked)
                Linked->Collect_Sequences = true;
            else if (key == "streams")
                for (int i = 0, n = std::stoi(value.substr(value.find(':') + 1)); i < n; ++i)
                    Create_Stream(Kind_Named(value.substr(0, value.find(':'))));
            return;
        }
        if (!Linked)
            return;
        const std::vector<std::string> fields = Split(line, '\t');
        Linked_File_Entry entry;
        for (const std::string& name : Split(fields[0], '|'))
            entry.File_Names.push_back(W(name));
        std::string codec, mux;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            const std::size_t equals = fields[i].find('=');
            const std::string key = fields[i].substr(0, equals), value = fields[i].substr(equals + 1);
            if (key == "kind")
                entry.Stream_Kind = Kind_Named(value);
            else if (key == "id")
                entry.Id = std::stoull(value);
            else if (key == "rate")
                entry.Frame_Rate = std::stod(value);
            else if (key == "pos")
                entry.Stream_Pos = std::uint32_t(std::stoul(value));
            else if (key == "codec")
                codec = value;
            else if (key == "mux")
                mux = value;
            else if (key == "lang")
                entry.Extra_Fields["Language"] = W(value);
            else if (key == "index")
                for (const std::string& point : Split(value, ';')) {
                    const std::vector<std::string> parts = Split(point, ':');
                    entry.Index.Add_Entry({std::stoull(parts[0]), std::stoull(parts[1]), std::stoull(parts[2]), 0});
                }
        }
        if (entry.Kind() != Stream_None && entry.Stream_Pos < Count_Items(entry.Kind())) {
            if (!codec.empty())
                Put_Field_Named(entry.Kind(), entry.Stream_Pos, "CodecID", W(codec), true);
            if (!mux.empty())
                Put_Field_Named(entry.Kind(), entry.Stream_Pos, "MuxingMode", W(mux), true);
        }
        Linked->Entry_List.push_back(entry);
    }
};

class Described_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        std::vector<std::string> lines;
        if (Is_Recognised() || !Whole_Lines(*this, "QDSC", lines))
            return;
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"QDesc");
        for (const std::string& line : lines) {
            const std::size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            const StreamCategory kind = Kind_Named(line.substr(0, space));
            const std::uint32_t position =
                kind == Stream_General ? 0 : std::uint32_t(Create_Stream(kind));
            for (const std::string& pair : Split(line.substr(space + 1), ';')) {
                const std::size_t equals = pair.find('=');
                Put_Field_Named(kind, position, pair.substr(0, equals).c_str(), W(pair.substr(equals + 1)), true);
            }
        }
        Pass_Rest_Of_Element();
        Enough_Seen();
    }
};

constexpr std::uint64_t Timed_Header = 16;
constexpr std::uint64_t Timed_Frame = 100;

class Timed_Frames_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        if (Is_Recognised())
            return;
        if (Element_Length < 4) {
            Ask_More_Data();
            return;
        }
        if (std::memcmp(Buffer + Parse_Offset, "QFRM", 4) != 0) {
            Refuse_Format();
            return;
        }
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"QFrames");
        Create_Stream(Stream_Video);
    }
    void Read_Element_Header() override
    {
        Set_Element_Total_Size(Input_Position() == 0 ? Timed_Header : Timed_Frame);
    }
    void Read_Element_Body() override
    {
        if (Input_Position() == 0) {
            Frame_Ms = std::stoull(std::string(reinterpret_cast<const char*>(Buffer + Parse_Offset + 4), 12));
        } else {
            const std::uint64_t index = (Input_Position() - Timed_Header) / Timed_Frame;
            Frame_Info.Decode_Time = Frame_Info.Show_Time = index * Frame_Ms * 1000000;
            Emit_Demux_Event(Element_Length, Buffer + Parse_Offset, 0);
        }
        Pass_Rest_Of_Element();
    }

private:
    std::uint64_t Frame_Ms = 0;
};

// Frames of `frame_ms` milliseconds, each filled with `fill`.
inline std::string Timed_Frames(std::uint64_t frame_ms, std::uint64_t frames, char fill)
{
    char header[17];
    std::snprintf(header, sizeof header, "QFRM%012llu", static_cast<unsigned long long>(frame_ms));
    std::string bytes(header, Timed_Header);
    bytes += std::string(frames * Timed_Frame, fill);
    return bytes;
}

// The frames an owner's receiver got: the first payload byte (or the length, as text,
// for other media), and the decoding time in milliseconds.
struct Frame_Record {
    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        Payload_Event event;
        if (!Payload_V3_Of(record, size, event))
            return;
        auto* frames = static_cast<Frame_Record*>(user);
        std::string what = event.Payload_Length == Timed_Frame ? std::string(1, char(event.Payload[0]))
                                                               : std::to_string(event.Payload_Length);
        if (event.Payload_Length == Timed_Frame && event.Decode_Time != All_Ones)
            what += std::to_string(event.Decode_Time / 1000000);
        frames->Frames.push_back(what);
    }
    WideText Registration()
    {
        return W("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)) +
                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    }
    std::string Joined() const
    {
        std::string text;
        for (const std::string& frame : Frames)
            text += (text.empty() ? "" : " ") + frame;
        return text;
    }
    std::vector<std::string> Frames;
};

// ---- The nested analyses, recorded --------------------------------------------------------

// What every nested analysis of a test was told: its options in order, its runs, its
// seeks; how many were alive at once. "File_Seek" is answered here (Seek_Answer), so that
// a seek test sees the text sent, not what the media file makes of it.
struct Nested_Record {
    struct One {
        std::vector<std::pair<std::string, std::string>> Options;
        std::vector<std::string> Runs;
        std::vector<std::string> Seeks;
        std::string Option(const std::string& key) const
        {
            for (const auto& [k, v] : Options)
                if (k == key)
                    return v;
            return "<none>";
        }
        bool Has(const std::string& key) const { return Option(key) != "<none>"; }
    };
    std::vector<std::shared_ptr<One>> Instances;
    int Alive = 0;
    int Most_Alive = 0;
    bool Answer_Seeks = true;
    std::string Seek_Answer;
    // Instances whose runs were on one of the names (by name, in run order).
    std::vector<std::string> All_Runs() const
    {
        std::vector<std::string> runs;
        for (const auto& one : Instances)
            runs.insert(runs.end(), one->Runs.begin(), one->Runs.end());
        return runs;
    }
    std::vector<std::string> All_Seeks() const
    {
        std::vector<std::string> seeks;
        for (const auto& one : Instances)
            seeks.insert(seeks.end(), one->Seeks.begin(), one->Seeks.end());
        return seeks;
    }
};

inline Nested_Record* Current_Record = nullptr;

class Recorded_Nested final : public Nested_Analysis {
public:
    Recorded_Nested() : Log(std::make_shared<Nested_Record::One>())
    {
        Current_Record->Instances.push_back(Log);
        Current_Record->Most_Alive = std::max(Current_Record->Most_Alive, ++Current_Record->Alive);
    }
    ~Recorded_Nested() override { --Current_Record->Alive; }

    WideText Apply_Option(const WideText& key, const WideText& value) override
    {
        Log->Options.emplace_back(U8(key), U8(value));
        if (Current_Record->Answer_Seeks && U8(key) == "File_Seek") {
            Log->Seeks.push_back(U8(value));
            return W(Current_Record->Seek_Answer);
        }
        return Inner.Apply_Option(key, value);
    }
    void Add_Referencing_Files(const std::vector<OrnLib::File_Identity>& files) override
    {
        Inner.Add_Referencing_Files(files);
    }
    std::uint32_t Run_On_Name(const WideText& name) override
    {
        Log->Runs.push_back(U8(name));
        return Inner.Run_On_Name(name);
    }
    int Input_Start(std::uint64_t size, const WideText& name) override { return Inner.Input_Start(size, name); }
    int Input_Start_At(std::uint64_t size, std::uint64_t offset) override { return Inner.Input_Start_At(size, offset); }
    std::uint32_t Input_Bytes(const std::uint8_t* bytes, std::size_t count) override
    {
        return Inner.Input_Bytes(bytes, count);
    }
    std::uint64_t Input_Wanted_Position() override { return Inner.Input_Wanted_Position(); }
    bool Input_Position_Note(std::uint64_t position) override { return Inner.Input_Position_Note(position); }
    int Input_Jump(int method, std::uint64_t value, std::uint64_t id) override { return Inner.Input_Jump(method, value, id); }
    int Input_End() override { return Inner.Input_End(); }
    std::uint32_t Input_Pull_Packet() override { return Inner.Input_Pull_Packet(); }
    int Seek(int method, std::uint64_t value, std::uint64_t id) override { return Inner.Seek(method, value, id); }
    std::uint32_t Tally(StreamCategory kind, std::uint32_t stream) override { return Inner.Tally(kind, stream); }
    WideText Field_By_Index(StreamCategory kind, std::uint32_t stream, std::uint32_t field, std::uint32_t info) override
    {
        return Inner.Field_By_Index(kind, stream, field, info);
    }
    WideText Field_By_Name(StreamCategory kind, std::uint32_t stream, const WideText& name, std::uint32_t info,
                           std::uint32_t search) override
    {
        return Inner.Field_By_Name(kind, stream, name, info, search);
    }
    int Progress_Permyriad() override { return Inner.Progress_Permyriad(); }
    std::uint64_t Total_Size() override { return Inner.Total_Size(); }
    std::unique_ptr<Stream_Source> Streams() override { return Inner.Streams(); }
    bool Visit_Parser(const std::function<void(File__Analyze&)>& visit) override { return Inner.Visit_Parser(visit); }

private:
    std::shared_ptr<Nested_Record::One> Log;
    Nested_Instance Inner;
};

// Records every nested analysis made while it lives.
class Recording_Scope {
public:
    explicit Recording_Scope(Nested_Record& record)
    {
        Current_Record = &record;
        Previous = Register_Nested_Analysis_Maker([]() -> std::unique_ptr<Nested_Analysis> {
            return std::make_unique<Recorded_Nested>();
        });
    }
    ~Recording_Scope()
    {
        Register_Nested_Analysis_Maker(Previous);
        Current_Record = nullptr;
    }

private:
    Nested_Analysis_Maker Previous = nullptr;
};

// A folder per test with the three test formats registered.
class Linked_Files_Test : public Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        // Links are resolved: the folder is compared as the system names it.
        char* real = ::realpath(root.c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        root = real;
        std::free(real);
    }

    // The owner analysed (kept, so that its File__Linked_Files can be reached).
    std::unique_ptr<Quorvinta_Internal> Analyse(const std::string& list_name,
                                                const std::vector<std::pair<std::string, std::string>>& options = {})
    {
        auto instance = std::make_unique<Quorvinta_Internal>();
        instance->Apply_Option(u"File_KeepInfo", u"1");
        for (const auto& [key, value] : options)
            EXPECT_EQ(U8(instance->Apply_Option(W(key), W(value))), "") << key;
        EXPECT_EQ(instance->Run_On_Name(Wide(list_name)), 1u);
        return instance;
    }
    // Frame delivery to `frames` in next-packet mode.
    static void Pull_Mode(Quorvinta_Internal& instance, Frame_Record& frames)
    {
        EXPECT_EQ(U8(instance.Apply_Option(u"File_Event_CallBackFunction", frames.Registration())), "");
        instance.Apply_Option(u"File_NextPacket", u"1");
    }
    static std::string Field(Quorvinta_Internal& instance, StreamCategory kind, std::uint32_t position,
                             const char16_t* name)
    {
        return U8(instance.Field_By_Name(kind, position, name));
    }
    static File__Linked_Files* Linked_Of(Quorvinta_Internal& instance)
    {
        auto* list = dynamic_cast<Test_List_Parser*>(instance.Parser.get());
        return list ? list->Linked.get() : nullptr;
    }

    Scoped_Parser_Registration list{{"Test_List_Parser", {u"TestList"}, Make<Test_List_Parser>, 1, 1}};
    Scoped_Parser_Registration described{{"Described_Parser", {u"Described"}, Make<Described_Parser>, 1, 1}};
    Scoped_Parser_Registration timed{{"Timed_Frames_Parser", {u"TimedFrames"}, Make<Timed_Frames_Parser>, 1, 1}};
};

} // namespace Linked_Test
