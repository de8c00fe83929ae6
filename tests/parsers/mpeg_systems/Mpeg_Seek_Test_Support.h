// Helpers of the seek tests of both MPEG parsers: a video parser that indexes the group
// of pictures starts of MPEG video, frame indexes written as IBI text, a driver that
// feeds a parser and follows its jumps as a reader does, and a nested analysis that
// records the names it opens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Quorvinta_Internal.h"
#include "config/Base64.h"
#include "framework/Nested_Analysis.h"
#include "framework/Stream_Fields.h"
#include "parsers/disc/File_Ibi.h"
#include "parsers/disc/Ibi_Writer.h"
#include "parsers/mpeg_systems/Ps_Test_Support.h"

namespace SeekTest {

using Bytes = std::vector<std::uint8_t>;
using QuorvintaLib::All_Ones;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::Frame_Index;
using QuorvintaLib::Frame_Index_Entry;
using QuorvintaLib::Frame_Index_Stream;
using QuorvintaLib::MpegPs_Codec;
using OrnLib::WideText;

// An MPEG video parser that only counts pictures and adds an index entry at each group
// of pictures start (00 00 01 B8), with the decoding time its container gives it.
class Gop_Indexer : public File__Analyze {
public:
    Gop_Indexer()
    {
        Takes_Container_Times = 1;
        if (On_Make)
            On_Make();
    }
    // Called whenever one is made (in the nested measuring analysis too).
    static inline std::function<void()> On_Make;

    void Read_File_Header() override
    {
        Confirm_Format();
        Create_Stream(QuorvintaLib::Stream_Video);
        Put_Field_Named(QuorvintaLib::Stream_Video, 0, "Format", u"MPEG Video");
    }
    void On_Position_Reset() override { Carry = 0; }
    void Read_Element_Header() override { Set_Element_Total_Size(Element_Length); }
    void Read_Element_Body() override
    {
        const std::uint8_t* p = Buffer + Parse_Offset;
        for (std::uint64_t i = 0; i < Element_Length; ++i) {
            Carry = Carry << 8 | p[i];
            if ((Carry & 0xFFFFFF00u) != 0x00000100u)
                continue;
            if ((Carry & 0xFF) == 0xB8) {
                if (Frame_Number == All_Ones)
                    Frame_Number = 0;
                Add_Index_Entry();
            } else if ((Carry & 0xFF) == 0x00) {
                Frame_Number = Frame_Number == All_Ones ? 1 : Frame_Number + 1;
            }
        }
        Pass_Rest_Of_Element();
    }

private:
    std::uint32_t Carry = 0;
};

// Puts the indexer in place of the MPEG video stand-in for the length of a scope.
class Gop_Indexer_In_Place {
public:
    Gop_Indexer_In_Place() : Saved(QuorvintaLib::MpegPs_Codec_Maker_Slot(MpegPs_Codec::Mpegv))
    {
        QuorvintaLib::MpegPs_Codec_Maker_Slot(MpegPs_Codec::Mpegv) =
            [](const QuorvintaLib::MpegPs_Codec_Context&) -> File__Analyze* { return new Gop_Indexer; };
    }
    ~Gop_Indexer_In_Place()
    {
        QuorvintaLib::MpegPs_Codec_Maker_Slot(MpegPs_Codec::Mpegv) = Saved;
        Gop_Indexer::On_Make = nullptr;
    }
    Gop_Indexer_In_Place(const Gop_Indexer_In_Place&) = delete;
    Gop_Indexer_In_Place& operator=(const Gop_Indexer_In_Place&) = delete;

private:
    QuorvintaLib::MpegPs_Codec_Maker Saved;
};

// ---- Indexes -------------------------------------------------------------------------------

struct Point {
    std::uint64_t Offset;
    std::uint64_t Frame;
    std::uint64_t Dts; // nanoseconds
};

// One stream of entries, continuous or not; at 90 kHz when `ticks` (the times converted).
inline Frame_Index_Stream Index_Stream(const std::vector<Point>& points, bool continuous = true, bool ticks = false)
{
    Frame_Index_Stream stream;
    if (ticks)
        stream.Dts_Numerator = 90000;
    for (const Point& point : points) {
        Frame_Index_Entry entry;
        entry.StreamOffset = point.Offset;
        entry.FrameNumber = point.Frame;
        entry.Dts = ticks ? point.Dts * 90 / 1000000 : point.Dts;
        entry.Continuous = continuous ? 1 : 0;
        stream.Entries.push_back(entry);
    }
    return stream;
}

inline WideText Ibi_Text(std::uint64_t id, const Frame_Index_Stream& stream)
{
    Frame_Index index;
    index.Insert(id, stream);
    QuorvintaLib::Ibi_Writer writer;
    writer.Add_Index(index);
    return writer.Get_Document_Base64();
}

// The index an IBI text holds.
inline Frame_Index Ibi_Index(const WideText& text)
{
    QuorvintaLib::Options_PerFile decoder;
    decoder.Apply_Option(u"File_Ibi", text);
    const std::string bytes = decoder.Read_Ibi();
    Frame_Index index;
    QuorvintaLib::File_Ibi reader(&index);
    reader.Is_Child = true;
    reader.Feed_Start(bytes.size());
    reader.Feed_Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    reader.Conclude_Parsing();
    return index;
}

// ---- Driver --------------------------------------------------------------------------------

// A parser fed from its input as a reader feeds it: blocks from the current position,
// every jump followed to its target.
struct Seek_Driver {
    QuorvintaLib::Options_PerFile Config;
    PsTest::Payload_Collector Events;
    std::unique_ptr<File__Analyze> Parser;
    const Bytes& Input;
    std::vector<std::uint64_t> Jumps;
    std::size_t Position = 0;

    Seek_Driver(const QuorvintaTest::Parser_Factory& make, const Bytes& input,
                const QuorvintaTest::Config_Setup& setup = nullptr)
        : Input(input)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        Events.Register(Config);
        if (setup)
            setup(Config);
        Parser = make();
        Parser->Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser->Feed_Start(input.size());
    }

    // Reads on until `until` (or the end, or the parser is done).
    void Read(std::size_t until = ~std::size_t(0), std::size_t block = 4096)
    {
        for (std::size_t guard = 0; guard < 100000 && !Parser->Is_Done(); ++guard) {
            if (Parser->Jump_Pending()) {
                Follow();
                continue;
            }
            if (Position >= Input.size() || Position >= until)
                break;
            const std::size_t length = std::min({block, Input.size() - Position, until - Position});
            Parser->Feed_Bytes(Input.data() + Position, length);
            Position += length;
        }
        if (Position >= Input.size() && !Parser->Jump_Pending())
            Parser->Feed_End();
    }

    // A caller's seek, as the analysis instance serves it.
    int Seek(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id = All_Ones)
    {
        const int answer = Parser->Serve_Seek_Request(method, value, stream_id);
        if (Parser->Jump_Pending())
            Parser->Discard_Buffer();
        return answer;
    }

    void Follow()
    {
        const std::uint64_t wanted = std::min<std::uint64_t>(Parser->Wanted_Position, Input.size());
        Jumps.push_back(wanted);
        Position = std::size_t(wanted);
        Parser->Buffer_Start = wanted - Parser->Held_Count;
        Parser->Wanted_Position = All_Ones;
    }
};

// ---- Nested analyses -----------------------------------------------------------------------

// The analysis control's nested analysis, recording the names it is run on.
class Recording_Nested final : public QuorvintaLib::Nested_Analysis {
public:
    static inline std::vector<std::string> Names;
    static inline QuorvintaLib::Nested_Analysis_Maker Real_Maker = nullptr;

    Recording_Nested() : Real(Real_Maker()) {}
    WideText Apply_Option(const WideText& key, const WideText& value) override { return Real->Apply_Option(key, value); }
    void Add_Referencing_Files(const std::vector<OrnLib::File_Identity>& files) override
    {
        Real->Add_Referencing_Files(files);
    }
    std::uint32_t Run_On_Name(const WideText& name) override
    {
        Names.push_back(name.Encode_Utf8());
        return Real->Run_On_Name(name);
    }
    int Input_Start(std::uint64_t size, const WideText& name) override { return Real->Input_Start(size, name); }
    int Input_Start_At(std::uint64_t size, std::uint64_t offset) override { return Real->Input_Start_At(size, offset); }
    std::uint32_t Input_Bytes(const std::uint8_t* bytes, std::size_t count) override
    {
        return Real->Input_Bytes(bytes, count);
    }
    std::uint64_t Input_Wanted_Position() override { return Real->Input_Wanted_Position(); }
    bool Input_Position_Note(std::uint64_t position) override { return Real->Input_Position_Note(position); }
    int Input_Jump(int method, std::uint64_t value, std::uint64_t id) override
    {
        return Real->Input_Jump(method, value, id);
    }
    int Input_End() override { return Real->Input_End(); }
    std::uint32_t Input_Pull_Packet() override { return Real->Input_Pull_Packet(); }
    int Seek(int method, std::uint64_t value, std::uint64_t id) override { return Real->Seek(method, value, id); }
    std::uint32_t Tally(QuorvintaLib::StreamCategory kind, std::uint32_t stream) override
    {
        return Real->Tally(kind, stream);
    }
    WideText Field_By_Index(QuorvintaLib::StreamCategory kind, std::uint32_t stream, std::uint32_t field,
                            std::uint32_t info) override
    {
        return Real->Field_By_Index(kind, stream, field, info);
    }
    WideText Field_By_Name(QuorvintaLib::StreamCategory kind, std::uint32_t stream, const WideText& name,
                           std::uint32_t info, std::uint32_t search) override
    {
        return Real->Field_By_Name(kind, stream, name, info, search);
    }
    int Progress_Permyriad() override { return Real->Progress_Permyriad(); }
    std::uint64_t Total_Size() override { return Real->Total_Size(); }
    std::unique_ptr<QuorvintaLib::Stream_Source> Streams() override { return Real->Streams(); }
    bool Visit_Parser(const std::function<void(File__Analyze&)>& visit) override { return Real->Visit_Parser(visit); }

private:
    std::unique_ptr<QuorvintaLib::Nested_Analysis> Real;
};

// Records the nested analyses for the length of a scope.
class Recording_Nested_In_Place {
public:
    Recording_Nested_In_Place()
    {
        Recording_Nested::Names.clear();
        Recording_Nested::Real_Maker = QuorvintaLib::Register_Nested_Analysis_Maker(
            [] { return std::unique_ptr<QuorvintaLib::Nested_Analysis>(new Recording_Nested); });
    }
    ~Recording_Nested_In_Place() { QuorvintaLib::Register_Nested_Analysis_Maker(Recording_Nested::Real_Maker); }
    Recording_Nested_In_Place(const Recording_Nested_In_Place&) = delete;
    Recording_Nested_In_Place& operator=(const Recording_Nested_In_Place&) = delete;
};

} // namespace SeekTest
