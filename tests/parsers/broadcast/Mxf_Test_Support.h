// Helpers of the MXF parser tests: fixtures, a text dump of the parser's records (so that
// runs over every split of the input compare records as well as fields and events), a
// copy of the records for the checks, and the runs themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/broadcast/File_Mxf.h"
#include "parsers/broadcast/Mxf_Klv_Writer.h"

namespace MxfTest {

using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Mxf;
using OrnLib::Unsigned128;

// A missing fixture is only a recorded failure: EXPECT_TRUE doesn't stop the function, which then
// returns empty bytes, and the test goes on with an empty input.
inline Bytes Read_Fixture(const std::string& name)
{
    // Binary mode keeps the bytes as they are on Windows too, where text mode would change line
    // endings inside the data.
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/mxf/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The default factory of the runs below; each call gives a new parser, so no state passes from one
// split to the next.
inline std::unique_ptr<File__Analyze> Make_Mxf() { return std::make_unique<File_Mxf>(); }

// The UID that Uid(n) writes.
inline Unsigned128 Uid_Value(std::uint64_t n) { return Unsigned128::From_Halves(n ? 0xA5A5A5A500000000ull : 0, n); }

// Always 32 digits, high half first and padded with zeros, so that equal values give equal text.
// Uid_Value(1) comes out as A5A5A5A5000000000000000000000001.
inline std::string Hex_Of(const Unsigned128& v)
{
    // 32 digits and the closing null take 33 of the 40 characters.
    char text[40];
    std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(v.High),
                  static_cast<unsigned long long>(v.Low));
    return text;
}

// Each pair brings its own leading blank, so the result can be put straight after a record's last
// value, and an empty list adds nothing to the line.
inline std::string Infos_Text(const File_Mxf::Info_Texts& infos)
{
    std::string out;
    for (const auto& [name, value] : infos)
        out += " " + name + "=" + value.Encode_Utf8();
    return out;
}

// Every record and state member that the reading sets, one line each; with
// `essence_timing`, the frame numbers and times of the essence records too (those of a
// clip read in pieces that follow the buffer depend on the blocks).
inline std::string Dump_Records(const File_Mxf& m, bool essence_timing = false)
{
    // The runs are compared through this text, so a member that is not written here can differ
    // between splits without a test noticing. A new record member that matters needs a place here
    // as well as in Copy_Records.
    std::ostringstream out;
    for (const auto& p : m.Partitions)
        out << "partition " << p.Position << " pack " << p.Pack_Size << " footer " << p.Footer_Position << " header "
            << p.Header_Byte_Count << " index " << p.Index_Byte_Count << " body " << p.Body_Offset << "\n";
    for (std::uint64_t p : m.Partition_Positions_Seen)
        out << "seen " << p << "\n";
    for (const auto& v : m.Partitions_To_Visit)
        out << "to visit " << v.Position << " sid " << v.Body_Sid << "\n";
    for (const auto& s : m.Index_Segments) {
        out << "index " << s.Position << " start " << s.IndexStartPosition << " duration " << s.IndexDuration
            << " bytes " << s.EditUnitByteCount << " rate " << s.IndexEditRate << " entries";
        // The cast writes the flags as a number; a byte-sized type would otherwise go out as a raw
        // character.
        for (const auto& e : s.Entries)
            out << " " << e.StreamOffset << "/" << int(e.Prediction_Flags);
        out << "\n";
    }
    for (const auto& [tag, ul] : m.Primer)
        out << "primer " << tag << " " << Hex_Of(ul) << "\n";
    for (const auto& [uid, p] : m.Prefaces) {
        out << "preface " << Hex_Of(uid) << " primary " << Hex_Of(p.PrimaryPackage) << " storage "
            << Hex_Of(p.ContentStorage) << " ids";
        for (const auto& id : p.Identifications)
            out << " " << Hex_Of(id);
        out << "\n";
    }
    // The bars between the four texts keep their places apart when some are empty: a lone product
    // name gives "|name||".
    for (const auto& [uid, i] : m.Identifications)
        out << "identification " << Hex_Of(uid) << " " << i.CompanyName.Encode_Utf8() << "|"
            << i.ProductName.Encode_Utf8() << "|" << i.ProductVersion.Encode_Utf8() << "|"
            << i.VersionString.Encode_Utf8() << "\n";
    for (const auto& [uid, c] : m.Content_Storages) {
        out << "storage " << Hex_Of(uid);
        for (const auto& p : c.Packages)
            out << " " << Hex_Of(p);
        out << "\n";
    }
    for (const auto& [uid, p] : m.Packages) {
        out << "package " << Hex_Of(uid) << " umid " << Hex_Of(p.PackageUID.First) << Hex_Of(p.PackageUID.Second)
            << " descriptor " << Hex_Of(p.Descriptor) << " source " << p.IsSourcePackage << " tracks";
        for (const auto& t : p.Tracks)
            out << " " << Hex_Of(t);
        out << "\n";
    }
    for (const auto& [uid, t] : m.Tracks)
        out << "track " << Hex_Of(uid) << " id " << t.TrackID << " number " << t.TrackNumber << " rate " << t.EditRate
            << " name " << t.TrackName.Encode_Utf8() << " sequence " << Hex_Of(t.Sequence) << "\n";
    // Only the second half of the source package's UMID is written. That is enough to tell the
    // packages of Umid(n) apart, as they differ in their last byte alone.
    for (const auto& [uid, c] : m.Components) {
        out << "component " << Hex_Of(uid) << " duration " << c.Duration << " clip " << Hex_Of(c.SourcePackageID.Second)
            << " track " << c.SourceTrackID << " parts";
        for (const auto& s : c.StructuralComponents)
            out << " " << Hex_Of(s);
        out << "\n";
    }
    // Sub-descriptors and locators are written here as counts only, so an exchange of one UID for
    // another does not show in this line.
    for (const auto& [uid, d] : m.Descriptors) {
        out << "descriptor " << Hex_Of(uid) << " kind " << int(d.StreamKind) << " rate " << d.SampleRate << " container "
            << Hex_Of(d.EssenceContainer) << " coding " << Hex_Of(d.EssenceCompression) << " linked " << d.LinkedTrackID
            << " size " << d.Width << "x" << d.Height << " display " << d.Width_Display << "x" << d.Height_Display << "+"
            << d.Width_Display_Offset << "+" << d.Height_Display_Offset << " sub " << d.SubSampling_Horizontal << "/"
            << d.SubSampling_Vertical << " dar " << d.DisplayAspectRatio << " channels " << d.ChannelCount << " align "
            << d.BlockAlign << " bits " << d.QuantizationBits << " duration " << d.ContainerDuration << " afd "
            << int(d.ActiveFormat) << " data " << d.Data_Kind << " b " << d.Has_B_Frames << " byte_rate " << d.Byte_Rate
            << " subs " << d.SubDescriptors.size() << " locators " << d.Locators.size() << Infos_Text(d.Infos) << "\n";
    }
    // A sub-parser appears as its choice and as present or "none". Its address must stay out,
    // because it can change from run to run and would make equal runs look different.
    for (const auto& [number, e] : m.Essences) {
        out << "essence " << number << " kind " << int(e.StreamKind) << " pos " << e.StreamPos << "/" << e.StreamPos_Initial
            << " track " << e.TrackID << " parser " << int(e.Choice.Kind) << (e.Choice.Stand_In ? " stand-in" : "")
            << (e.Parser ? "" : " none") << " size " << e.Stream_Size << " counted " << e.Countdown_Done << " pair "
            << e.ChannelGrouping_Started << Infos_Text(e.Infos);
        // Left out by default, as these values follow the block size for some clips and would then
        // fail the comparison of splits.
        if (essence_timing)
            out << " frame " << e.Frame_Number << " decode " << e.Frame_Times.Decode_Time << " show "
                << e.Frame_Times.Show_Time << " duration " << e.Frame_Times.Frame_Duration;
        out << "\n";
    }
    out << "countdown " << m.Streams_Countdown << " from_one " << m.Element_Numbers_From_One << " index_sis "
        << int(m.Index_Counts_System_Item) << "\n";
    for (const auto& [uid, l] : m.Locators)
        out << "locator " << Hex_Of(uid) << " " << l.Text.Encode_Utf8() << " text " << l.IsTextLocator << "\n";
    for (const auto& [uid, s] : m.Dm_Segments) {
        out << "dm segment " << Hex_Of(uid) << " framework " << Hex_Of(s.DMFramework) << " tracks";
        for (std::uint32_t id : s.TrackIDs)
            out << " " << id;
        out << "\n";
    }
    for (const auto& [uid, f] : m.Dms1_Frameworks)
        out << "dms1 " << Hex_Of(uid) << " language " << f.Language.Encode_Utf8() << "\n";
    // snprintf cuts the text at 511 characters. What is added to the format must leave room for
    // the longest values, or the clip range at the end is lost first and its differences go
    // unseen.
    char state[512];
    // The start delay is written with six decimals, so smaller differences between runs do not
    // count.
    std::snprintf(state, sizeof state,
                  "state partitions_pos %u previous %llu footer %llu rip %d tail %d from_rip %d sis %llu no_sis %d "
                  "header_end %d start_delay %.6f sdti %lld scheme %lld op %s container %s tracknumber_seen %d "
                  "partial %llu-%llu clip %llu-%llu\n",
                  m.Partitions_Pos, static_cast<unsigned long long>(m.Previous_Partition),
                  static_cast<unsigned long long>(m.Footer_Partition), m.Rip_Read, m.Tail_Mode, m.Jumped_From_Rip,
                  static_cast<unsigned long long>(m.System_Item_Size), m.No_System_Item, m.Header_End_Reached,
                  m.Start_Delay, static_cast<long long>(m.SDTI_Start_Ms), static_cast<long long>(m.SystemScheme1_Start_Ms),
                  Hex_Of(m.OperationalPattern).c_str(), Hex_Of(m.Container_Ul).c_str(), m.TrackNumber_Seen,
                  static_cast<unsigned long long>(m.Partial_Begin), static_cast<unsigned long long>(m.Partial_End),
                  static_cast<unsigned long long>(m.Clip_Begin), static_cast<unsigned long long>(m.Clip_End));
    out << state;
    return out.str();
}

// An essence record as the checks read it, with what its sub-parser was fed.
struct Essence_Copy {
    QuorvintaLib::StreamCategory StreamKind = QuorvintaLib::Stream_None;
    // -1 is the starting value, which keeps "no position" apart from position 0, the first of its
    // kind.
    std::int32_t StreamPos = -1;
    std::uint32_t TrackID = 0;
    File_Mxf::Parser_Choice Choice;
    // Tells an essence without a sub-parser from one whose sub-parser was fed nothing, as the
    // Parser_ members are zero or false in both cases.
    bool Has_Parser = false;
    // For comparing identities only, such as whether two essences share a sub-parser. The copy
    // owns nothing, so the address must not be followed once the parser is gone.
    const void* Parser_Address = nullptr;
    bool Parser_Cuts_Frames = false;
    bool Parser_Done = false;
    std::uint64_t Parser_Bytes_Fed = 0;
    std::uint64_t Parser_Frame_Count = 0;
    double Parser_Container_Bit_Rate = 0;
    std::uint32_t Parser_Text_Streams = 0;
    std::uint32_t Nested_Mxf_Levels = 0; // File_Mxf sub-parsers one inside the other, from here
    std::uint64_t Frame_Number = 0;
    QuorvintaLib::Frame_Info Frame_Times;
    std::uint64_t Stream_Size = 0;
    File_Mxf::Info_Texts Infos;
    bool ChannelGrouping_Started = false;
};

// A copy of what the checks read (the essence records, which own sub-parsers, as
// Essence_Copy).
struct Mxf_Records {
    std::map<std::uint32_t, Essence_Copy> Essences;
    // Copy_Records writes over every member of this struct, so the starting values here and below
    // are seen only when the probe was never called.
    std::int32_t Streams_Countdown = -1;
    bool Element_Numbers_From_One = true;
    std::uint8_t Index_Counts_System_Item = 0;
    // These containers are copied by value, so the checks can read them after the run has
    // destroyed its parser.
    std::vector<File_Mxf::Partition> Partitions;
    std::vector<File_Mxf::Partition_To_Visit> Partitions_To_Visit;
    std::vector<File_Mxf::Index_Segment> Index_Segments;
    std::map<std::uint16_t, Unsigned128> Primer;
    std::map<Unsigned128, File_Mxf::Preface> Prefaces;
    std::map<Unsigned128, File_Mxf::Identification> Identifications;
    std::map<Unsigned128, File_Mxf::Content_Storage> Content_Storages;
    std::map<Unsigned128, File_Mxf::Package> Packages;
    std::map<Unsigned128, File_Mxf::Track> Tracks;
    std::map<Unsigned128, File_Mxf::Component> Components;
    std::map<Unsigned128, File_Mxf::Descriptor> Descriptors;
    std::map<Unsigned128, File_Mxf::Locator> Locators;
    std::map<Unsigned128, File_Mxf::Dm_Segment> Dm_Segments;
    std::map<Unsigned128, File_Mxf::Dms1_Framework> Dms1_Frameworks;
    std::uint32_t Partitions_Pos = 0;
    std::uint64_t Previous_Partition = 0;
    std::uint64_t Footer_Partition = 0;
    bool Rip_Read = false;
    bool Tail_Mode = false;
    bool Header_End_Reached = false;
    bool No_System_Item = true;
    std::uint64_t System_Item_Size = 0;
    double Start_Delay = 0;
    std::int64_t SDTI_Start_Ms = -1;
    std::int64_t SystemScheme1_Start_Ms = -1;
    Unsigned128 Container_Ul;
    Unsigned128 OperationalPattern;
    std::uint64_t Clip_Begin = 0;
    std::uint64_t Clip_End = 0;
    std::uint64_t Partial_End = 0;
    std::uint64_t Body_Bytes_Read = 0;
    std::uint64_t Essence_Bytes_Read = 0;
};

// Must be called while the parser is alive, from a probe, because it also asks the sub-parsers for
// their state. A member added to Mxf_Records needs its line here, or it keeps its starting value
// in every test.
inline Mxf_Records Copy_Records(const File_Mxf& m)
{
    Mxf_Records r;
    for (const auto& [number, e] : m.Essences) {
        // Makes the entry and fills it in place; the reference stays valid because a std::map does
        // not move its elements.
        Essence_Copy& c = r.Essences[number];
        c.StreamKind = e.StreamKind;
        c.StreamPos = e.StreamPos;
        c.TrackID = e.TrackID;
        c.Choice = e.Choice;
        c.Has_Parser = e.Parser != nullptr;
        c.Parser_Address = e.Parser.get();
        if (e.Parser) {
            c.Parser_Cuts_Frames = e.Parser->Cut_Frames;
            c.Parser_Done = e.Parser->Is_Done();
            c.Parser_Bytes_Fed = e.Parser->Bytes_Fed;
            c.Parser_Frame_Count = e.Parser->Frame_Count;
            c.Parser_Container_Bit_Rate = e.Parser->Container_Bit_Rate;
            // A sub-parser without Stream_Values counts as having no text streams, the same result
            // as one that has values but no text.
            c.Parser_Text_Streams = e.Parser->Stream_Values ? e.Parser->Count_Items(QuorvintaLib::Stream_Text) : 0;
            // Follows one chain of nested parsers inwards, and ends when the cast fails, on
            // another parser type or on null. If the sub-parser is a File_Mxf that holds a
            // File_Mxf that holds some other parser, the count is 2.
            for (const File__Analyze* p = e.Parser.get(); const auto* nested = dynamic_cast<const File_Mxf*>(p);) {
                ++c.Nested_Mxf_Levels;
                // Cleared before the search, because a level with no inner sub-parser would
                // otherwise be cast and counted again without end.
                p = nullptr;
                // There is no break, so among several inner essences with a sub-parser the last
                // one in the map's order is followed and the others are not counted.
                for (const auto& [inner_number, inner] : nested->Essences)
                    if (inner.Parser)
                        p = inner.Parser.get();
            }
        }
        c.Frame_Number = e.Frame_Number;
        c.Frame_Times = e.Frame_Times;
        c.Stream_Size = e.Stream_Size;
        c.Infos = e.Infos;
        c.ChannelGrouping_Started = e.ChannelGrouping_Started;
    }
    r.Streams_Countdown = m.Streams_Countdown;
    r.Element_Numbers_From_One = m.Element_Numbers_From_One;
    r.Index_Counts_System_Item = m.Index_Counts_System_Item;
    r.Partitions = m.Partitions;
    r.Partitions_To_Visit = m.Partitions_To_Visit;
    r.Index_Segments = m.Index_Segments;
    r.Primer = m.Primer;
    r.Prefaces = m.Prefaces;
    r.Identifications = m.Identifications;
    r.Content_Storages = m.Content_Storages;
    r.Packages = m.Packages;
    r.Tracks = m.Tracks;
    r.Components = m.Components;
    r.Descriptors = m.Descriptors;
    r.Locators = m.Locators;
    r.Dm_Segments = m.Dm_Segments;
    r.Dms1_Frameworks = m.Dms1_Frameworks;
    r.Partitions_Pos = m.Partitions_Pos;
    r.Previous_Partition = m.Previous_Partition;
    r.Footer_Partition = m.Footer_Partition;
    r.Rip_Read = m.Rip_Read;
    r.Tail_Mode = m.Tail_Mode;
    r.Header_End_Reached = m.Header_End_Reached;
    r.No_System_Item = m.No_System_Item;
    r.System_Item_Size = m.System_Item_Size;
    r.Start_Delay = m.Start_Delay;
    r.SDTI_Start_Ms = m.SDTI_Start_Ms;
    r.SystemScheme1_Start_Ms = m.SystemScheme1_Start_Ms;
    r.Container_Ul = m.Container_Ul;
    r.OperationalPattern = m.OperationalPattern;
    r.Clip_Begin = m.Clip_Begin;
    r.Clip_End = m.Clip_End;
    r.Partial_End = m.Partial_End;
    // This counter and the next are not written by Dump_Records, so the comparison of dumps says
    // nothing about them; a test has to check them itself.
    r.Body_Bytes_Read = m.Body_Bytes_Read;
    r.Essence_Bytes_Read = m.Essence_Bytes_Read;
    return r;
}

// What a test looks at after Run_Mxf: the fed result with its text dumps, and the records copied
// at the first probe call.
struct Mxf_Run {
    QuorvintaTest::Feed_Result Result;
    Mxf_Records Records;

    // A field of a stream as the run's stream dump shows it (kind and position as the
    // stream tables number them); empty when absent.
    std::string Field(int kind, int position, const std::string& name) const
    {
        // The added line break lets the first stream of the dump match the same pattern as the
        // later ones.
        const std::string text = "\n" + Result.Streams;
        // The line break at the end of the pattern keeps stream 1/1 from matching 1/10.
        const std::string header = "\nstream " + std::to_string(kind) + "/" + std::to_string(position) + "\n";
        const std::size_t stream = text.find(header);
        // A missing stream, a missing field and a field with an empty value all give the same
        // empty text, so a check for "" cannot tell them apart.
        if (stream == std::string::npos)
            return "";
        // Points at the line break that ends the header, not past it, so that the key, which
        // starts with a line break, can match the very first field. For "\nstream 0/0\n" at 0,
        // that is 12 - 1 = 11.
        const std::size_t body = stream + header.size() - 1;
        const std::string key = "\n  " + name + " = ";
        const std::size_t at = text.find(key, body);
        const std::size_t next_stream = text.find("\nstream ", body);
        // A match beyond the next header belongs to another stream. For the last stream
        // next_stream is npos, the largest value, so no match is turned away.
        if (at == std::string::npos || at > next_stream)
            return "";
        const std::size_t begin = at + key.size();
        // If no line break follows, the length becomes a huge number and substr stops at the end
        // of the text.
        return text.substr(begin, text.find('\n', begin) - begin);
    }
    std::string General(const std::string& name) const { return Field(0, 0, name); }
    // The number of streams of a kind.
    std::size_t Count(int kind) const
    {
        std::size_t count = 0;
        const std::string prefix = "stream " + std::to_string(kind) + "/";
        // The text can also occur inside a field's value, so only matches at the start of a line
        // are counted. The slash in the prefix keeps kind 1 apart from kind 10.
        for (std::size_t at = Result.Streams.find(prefix); at != std::string::npos; at = Result.Streams.find(prefix, at + 1))
            if (at == 0 || Result.Streams[at - 1] == '\n')
                ++count;
        return count;
    }
};

// Runs File_Mxf over the whole input and, with `every_split`, over every split of it,
// checking that the streams, fields, events and records are the same each time.
inline Mxf_Run Run_Mxf(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr, bool every_split = true,
                       const QuorvintaTest::Parser_Factory& make = Make_Mxf)
{
    Mxf_Run run;
    // The probe can be called again for the later splits; only its first call fills Records, while
    // every call returns the dump to compare.
    bool copied = false;
    auto probe = [&](const File__Analyze& parser) {
        // The cast is unchecked, so `make` must give a File_Mxf or a class derived from it, as
        // Mxf_With_Fixed_Parsers is.
        const auto& mxf = static_cast<const File_Mxf&>(parser);
        if (!copied) {
            run.Records = Copy_Records(mxf);
            copied = true;
        }
        // Without essence timing, so the runs made here do not compare frame numbers and times;
        // Run_Mxf_Demux can do so.
        return Dump_Records(mxf);
    };
    // Block size 0 feeds the input whole. Without `every_split` there is this single run and
    // nothing is compared.
    run.Result = every_split ? QuorvintaTest::Expect_Same_For_Every_Split(make, input, setup, probe)
                             : QuorvintaTest::Feed_In_Blocks(make, input, 0, setup, probe);
    return run;
}

// ---- Delivered frames ----------------------------------------------------------------------

// One payload event as a receiver sees it (layout version 3), with a copy of its bytes.
struct Delivered {
    std::uint32_t Word = 0;
    std::uint64_t Position = 0;
    std::uint64_t Decode_Time = 0;
    std::uint64_t Show_Time = 0;
    std::uint64_t Duration = 0;
    std::uint64_t Ordinal = 0;
    std::uint64_t Marks = 0;
    std::vector<std::uint64_t> Stream_Ids; // outermost level first
    // Runs parallel to Stream_Ids: the same index means the same level.
    std::vector<std::uint8_t> Sources;
    Bytes Data;

    // The innermost level's id. An event without levels gives the largest 64-bit value, so such
    // events are grouped together and not mixed with stream 0.
    std::uint64_t Stream_Id() const { return Stream_Ids.empty() ? ~0ull : Stream_Ids.back(); }
};

// Register hands out this object's address, so a log must stay where it is until the run has
// ended; a copy made before that would not get the events.
struct Delivered_Log {
    std::vector<Delivered> Events;

    // Static, so that it has a plain function address; the log it writes to comes back through
    // `user`.
    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        // The record is raw bytes, and memcpy reads a number from it whatever its alignment.
        std::uint32_t word = 0;
        std::memcpy(&word, record, 4);
        // Events of other kinds or layouts are dropped, so a frame that is also sent in another
        // layout is logged only once.
        if (QuorvintaLib::Event_Kind(word) != QuorvintaLib::Event_Kind_Payload || QuorvintaLib::Event_Layout_Version(word) != 3
            || size < QuorvintaLib::Payload_Event_Size_V3)
            return;
        QuorvintaLib::Payload_Event e{};
        std::memcpy(&e, record, sizeof e);
        Delivered d;
        d.Word = word;
        d.Position = e.Position;
        d.Decode_Time = e.Decode_Time;
        d.Show_Time = e.Show_Time;
        d.Duration = e.Frame_Duration;
        d.Ordinal = e.Frame_Ordinal;
        d.Marks = e.Marks;
        // Of an event with more than 16 levels only the outer 16 are kept, and Stream_Id then
        // gives the sixteenth.
        for (std::uint32_t i = 0; i < e.Level_Count && i < 16; ++i) {
            d.Stream_Ids.push_back(e.Level_Ids[i]);
            d.Sources.push_back(e.Level_Source_Ids[i]);
        }
        // The bytes are copied, so the log does not depend on how long the sender keeps its
        // buffer.
        d.Data.assign(e.Payload, e.Payload + e.Payload_Length);
        static_cast<Delivered_Log*>(user)->Events.push_back(std::move(d));
    }

    void Register(QuorvintaLib::Options_PerFile& config)
    {
        // Both addresses travel as decimal text inside the option string, so this works only
        // within the same process.
        const std::string text = "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive))
                                 + ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        config.Register_Receiver(OrnLib::WideText::Text_Of_Utf8(text));
    }

    // Everything of every event, one line each (the bytes as a hash).
    std::string Text() const
    {
        std::ostringstream out;
        for (const Delivered& d : Events) {
            // The hash serves only to compare runs. Each step mixes in a byte and multiplies, so
            // the order of the bytes counts; the unsigned product wraps at 64 bits. An empty
            // payload leaves the starting value.
            std::uint64_t hash = 1469598103934665603ull;
            for (std::uint8_t b : d.Data)
                hash = (hash ^ b) * 1099511628211ull;
            // std::hex stays in force until changed, so std::dec must follow the word or all the
            // later numbers would be hexadecimal.
            out << std::hex << d.Word << std::dec << " pos " << d.Position << " len " << d.Data.size() << " decode "
                << d.Decode_Time << " show " << d.Show_Time << " duration " << d.Duration << " ordinal " << d.Ordinal
                << " marks " << d.Marks << " ids";
            for (std::uint64_t id : d.Stream_Ids)
                out << " " << id;
            out << " data " << hash << "\n";
        }
        return out.str();
    }

    // The payloads of one stream id, back to back.
    Bytes Concatenated(std::uint64_t stream_id) const
    {
        // Joining in order of arrival hides where the pieces were cut: payloads of 3 and 5 bytes
        // give the same result as one of 8. That makes splits comparable when a clip is delivered
        // piecewise.
        Bytes out;
        for (const Delivered& d : Events)
            if (d.Stream_Id() == stream_id)
                Append(out, d.Data);
        return out;
    }

    // The pointers lead into Events, so they are valid only while the log exists and receives no
    // further event.
    std::vector<const Delivered*> Of_Stream(std::uint64_t stream_id) const
    {
        std::vector<const Delivered*> out;
        for (const Delivered& d : Events)
            if (d.Stream_Id() == stream_id)
                out.push_back(&d);
        return out;
    }
};

// What a split run must give the same as the whole run: every event, or (for a clip
// read in pieces that follow the buffer) the bytes delivered per stream.
enum class Same_For_Every_Split { Events, Payloads };

// Each run needs its own object, since the receiver is registered with the address of its Log.
struct Mxf_Demux_Run {
    Mxf_Records Records;
    Delivered_Log Log;
    QuorvintaTest::Feed_Result Result;
};

// Runs File_Mxf with a receiver of whole events (the process-wide "Demux" set by the
// caller), whole and in every split, and checks that records, fields and events (or the
// delivered bytes) are the same each time.
inline Mxf_Demux_Run Run_Mxf_Demux(const Bytes& input, const QuorvintaTest::Config_Setup& setup = nullptr,
                                   Same_For_Every_Split same = Same_For_Every_Split::Events,
                                   std::vector<std::size_t> sizes = {})
{
    Mxf_Demux_Run whole;
    // When only payloads must agree, the frame numbers and times stay out of the dump, as they may
    // follow the block size.
    const bool timing = same == Same_For_Every_Split::Events;
    auto run = [&](std::size_t block, Mxf_Demux_Run& out) {
        // Set anew for each run, as every run fills the Records of its own `out`.
        bool copied = false;
        auto probe = [&](const File__Analyze& parser) {
            const auto& mxf = static_cast<const File_Mxf&>(parser);
            if (!copied) {
                out.Records = Copy_Records(mxf);
                copied = true;
            }
            return Dump_Records(mxf, timing);
        };
        // Wraps the caller's setup, which may be null, and then registers this run's log, so that
        // the events of different runs never mix.
        auto with_receiver = [&](QuorvintaLib::Options_PerFile& config) {
            if (setup)
                setup(config);
            out.Log.Register(config);
        };
        out.Result = QuorvintaTest::Feed_In_Blocks(Make_Mxf, input, block, with_receiver, probe);
    };
    // The whole run comes first because every split below is compared with it.
    run(0, whole);
    // A caller with a large input can pass a few sizes of its own in place of the full list.
    if (sizes.empty())
        sizes = QuorvintaTest::Split_Sizes(input.size());
    for (std::size_t block : sizes) {
        // These sizes would only repeat the whole run. With 100 bytes of input, 0, 100 and 4096
        // are skipped, while 99 still makes two blocks.
        if (block == 0 || block >= input.size())
            continue;
        Mxf_Demux_Run split;
        run(block, split);
        // First_Difference gives an empty text for equal inputs. A mismatch does not end the loop,
        // so one test run shows every block size that fails.
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Result.Text(), split.Result.Text()), "") << "blocks of " << block;
        if (same == Same_For_Every_Split::Events) {
            EXPECT_EQ(QuorvintaTest::First_Difference(whole.Log.Text(), split.Log.Text()), "") << "blocks of " << block;
        } else {
            // Ids are gathered from both runs, so a stream with bytes in only one of them is
            // compared with an empty payload and fails.
            std::set<std::uint64_t> ids;
            for (const Delivered& d : whole.Log.Events)
                ids.insert(d.Stream_Id());
            for (const Delivered& d : split.Log.Events)
                ids.insert(d.Stream_Id());
            // The bytes are compared inside EXPECT_TRUE, so a failure prints the stream and block
            // size and not the two payloads.
            for (std::uint64_t id : ids)
                EXPECT_TRUE(whole.Log.Concatenated(id) == split.Log.Concatenated(id))
                    << "stream " << id << ", blocks of " << block;
        }
    }
    return whole;
}

// A small well-formed file around `body`: a closed complete header partition whose
// header metadata are `metadata`, then `body`, then a footer partition and the random
// index pack.
inline Bytes Minimal_File(const Bytes& metadata, const Bytes& body = {})
{
    // Both partition packs leave the body and index SIDs at 0, even when `body` holds essence.
    // With empty metadata and body the footer starts at 109, and the file has 109 + 109 + 45 = 263
    // bytes.
    Mxf_File file;
    Partition_Fields header;
    header.Header_Byte_Count = metadata.size();
    // The header must name the footer's position before it is written, so a trial pack is built
    // for its size. Its numbers have fixed widths and its length takes 4 bytes, so filling in
    // Footer_Partition later leaves the size at 16 + 5 + 88 = 109.
    const std::size_t pack_size = Partition_Pack(Partition_Kind::Header, 4, header).size();
    header.Footer_Partition = pack_size + metadata.size() + body.size();
    file.Add(Partition_Pack(Partition_Kind::Header, 4, header));
    file.Add(metadata);
    file.Add(body);
    Partition_Fields footer;
    // Here the position equals the header's Footer_Partition: with 300 bytes of metadata and 80 of
    // body, 109 + 300 + 80 = 489. Previous_Partition stays 0, which is where the header partition
    // starts.
    footer.This_Partition = file.Position();
    footer.Footer_Partition = file.Position();
    // Kept before the footer is added, because Position moves on with every Add and the index pack
    // needs the footer's start.
    const std::uint64_t footer_position = file.Position();
    file.Add(Partition_Pack(Partition_Kind::Footer, 4, footer));
    // Must come last, as the pack ends with its own overall length, from which a reader finds its
    // start at the end of the file. Two entries give 16 + 1 + 24 + 4 = 45.
    file.Add(Random_Index_Pack({{0, 0}, {0, footer_position}}));
    return file.Content();
}

} // namespace MxfTest
