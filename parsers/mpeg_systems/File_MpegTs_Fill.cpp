// File_MpegTs: the streams and fields. The packet layer and the section handlers only
// record facts in the stream state and raise refresh bits; the refresh turns them into
// streams: one (or several) per elementary PID, from its PES parser, its descriptors
// and its stream_type; a Menu stream per program, listing its streams; and the General
// fields of the transport.
#include "parsers/mpeg_systems/File_MpegTs.h"

#include <algorithm>

#include "config/Options_PerFile.h"
#include "framework/Common_Fields.h"
#include "parsers/disc/Decimal_Hex_Text.h"
#include "parsers/mpeg_systems/Mpeg_Descriptor_Names.h"
#include "parsers/mpeg_systems/Mpeg_Stream_Types.h"

namespace QuorvintaLib {

namespace {

// Compared with the programs' registration codes, both to choose whether all announced streams are
// shown and to accept a PID that has had no PES packet yet.
constexpr std::uint32_t Hdmv = Mpeg_Code4("HDMV");

WideText Utf8(const char* text) { return WideText::Text_Of_Utf8(text); }
WideText Decimal(std::uint64_t value) { return WideText::Text_Of_U64(value); }

// The lists are built by adding " / " after every item, so the last three characters are always a
// separator: "257 / 258 / " becomes "257 / 258". An empty list is left alone.
void Drop_Last_Separator(WideText& list)
{
    if (list.size() >= 3)
        list.resize(list.size() - 3);
}

// The PIDs a "KLVA_PID" text names ("257 / 258").
std::vector<std::uint64_t> Pids_Named(const WideText& text)
{
    // For "257 / 258" the first separator is found at 3, giving 257, and the search goes on at 6.
    // No further separator is found, so the end is the text size 9, giving 258; the next start,
    // 12, lies past the end and stops the loop.
    std::vector<std::uint64_t> pids;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find(u" / ", from);
        if (end == WideText::npos)
            end = text.size();
        const WideText item = text.substr(from, end - from);
        if (!item.empty())
            pids.push_back(item.Parse_U64());
        from = end + 3;
    }
    return pids;
}

} // namespace

// ---- Refresh -----------------------------------------------------------------------------

void File_MpegTs::On_Refresh_Streams()
{
    // Before the first synchronisation there is no stream state, and only the file size below can
    // be filled. The order of the steps matters: Fill_Programs makes the streams and Menus,
    // Fill_Epg may add Menus, and Fill_Timing writes durations only into Menus that exist.
    if (Stream_State) {
        if (Status & Refresh_Programs)
            Fill_Programs();
        if (Status & Refresh_Epg)
            Fill_Epg();
        if (Status & Refresh_Timing) {
            Fill_Timing();
            Durations_Covered = false; // the clock's durations again
        }
        if (Status & Refresh_Time) {
            Put_Field_Named(Stream_General, 0, "Duration_End", Stream_State->Last_Time, true);
            Stream_State->Time_Changed = 0;
        }
        // Comes after the timing step, which writes the bare clock durations again and clears
        // Durations_Covered. Without this second pass a late timing refresh would leave the
        // General and Menu durations shorter than their streams.
        if (Pids_Concluded && !Durations_Covered) {
            Cover_Stream_Durations();
            Durations_Covered = true;
        }
    }
    // With no file name and a full parse, the size is taken from what was read: the input size if
    // the position has reached it, otherwise the bytes parsed so far.
    if (File_Name.empty() && Parse_Speed >= 1.0f && Count_Items(Stream_General) > 0) {
        const std::uint64_t position = Input_Position();
        Put_Field_Named_U64(Stream_General, 0, "FileSize", position == Input_Size ? Input_Size : Bytes_Parsed, true);
    }
}

// ---- Durations ---------------------------------------------------------------------------

void File_MpegTs::Cover_Stream_Durations()
{
    // The clock references span the multiplex from its first to its last PCR packet, and
    // the last pictures and audio frames are presented after it (ISO/IEC 13818-1 2.4.2):
    // a file, or a program, lasts at least as long as its longest stream. Data stays at
    // most one second in the decoder's buffers (2.4.2.3), so a stream that outlasts the
    // clock by more than that and a frame has time stamps that jumped: it is left out.
    constexpr double Margin_Ms = 1500;
    MpegTs_StreamState& state = *Stream_State;
    // Raises `longest` to the stream's duration unless that passes the limit. With a clock of
    // 10,000 ms the limit is 11,500: a stream of 10,040 ms counts, one of 12,000 ms is ignored
    // altogether rather than cut to the limit. A position beyond the existing streams is skipped.
    auto longest_of = [this](StreamCategory kind, std::uint32_t position, double limit, double& longest) {
        if (position >= Count_Items(kind))
            return;
        const double duration = Read_Field_Named(kind, position, "Duration").Parse_F64();
        if (duration <= limit)
            longest = std::max(longest, duration);
    };
    // Only lengthens: a duration is replaced when a stream outlasts a known clock, and stays as it
    // is otherwise.
    auto cover = [this](StreamCategory kind, std::uint32_t position, double clock, double longest) {
        if (clock > 0 && longest > clock)
            Put_Field_Named(kind, position, "Duration", WideText::Text_Of_F64(longest, 6), true);
    };
    // A missing duration becomes -1, which fails the tests for a positive clock, so no duration is
    // made up from the streams alone.
    auto clock_of = [this](StreamCategory kind, std::uint32_t position) {
        const WideText duration = Read_Field_Named(kind, position, "Duration");
        return duration.empty() ? -1.0 : duration.Parse_F64();
    };

    if (Count_Items(Stream_General) > 0) {
        const double clock = clock_of(Stream_General, 0);
        double longest = 0;
        if (clock > 0)
            for (StreamCategory kind : {Stream_Video, Stream_Audio, Stream_Text})
                for (std::uint32_t position = 0; position < Count_Items(kind); ++position)
                    longest_of(kind, position, clock + Margin_Ms, longest);
        cover(Stream_General, 0, clock, longest);
    }
    // Each Menu is covered only by the streams of its own program, so a long stream of one program
    // does not lengthen another.
    for (const auto& [number, program] : state.Current_Transport().Programs) {
        if (program.Menu_Pos < 0 || std::uint32_t(program.Menu_Pos) >= Count_Items(Stream_Menu))
            continue;
        const double clock = clock_of(Stream_Menu, std::uint32_t(program.Menu_Pos));
        if (clock <= 0)
            continue;
        double longest = 0;
        for (std::uint16_t pid : program.Es_Pids) {
            const MpegTs_PidRecord& record = state.Pid(pid);
            if (record.Stream_Kind != Stream_Video && record.Stream_Kind != Stream_Audio
                && record.Stream_Kind != Stream_Text)
                continue;
            // Stream_Pos is the last of the PID's streams and Streams_Made their number. Position
            // 4 with 3 streams covers positions 2, 3 and 4. Limiting the number to last + 1 keeps
            // the unsigned start from running below zero: position 1 with 3 noted streams gives 2,
            // so positions 0 and 1.
            const std::uint32_t last = std::uint32_t(std::max(record.Stream_Pos, 0));
            const std::uint32_t made = std::max<std::uint32_t>(1, std::min(record.Streams_Made, last + 1));
            for (std::uint32_t position = last + 1 - made; position <= last; ++position)
                longest_of(StreamCategory(record.Stream_Kind), position, clock + Margin_Ms, longest);
        }
        cover(Stream_Menu, std::uint32_t(program.Menu_Pos), clock, longest);
    }
}

// ---- Programs ----------------------------------------------------------------------------

void File_MpegTs::Fill_Programs()
{
    // Works from the inside out: first the streams of the PIDs, then the General fields, then the
    // Menus, which read formats and languages back from the streams just filled. Facts that are
    // written once are cleared from the state afterwards, so a later refresh writes them again
    // only if a section handler has set them anew.
    MpegTs_StreamState& state = *Stream_State;
    MpegTs_TransportRecord& transport = state.Current_Transport();

    // Every announced stream is described with the option, with 3 programs or more, and
    // on Blu-ray, whose numbered programs are all "HDMV".
    bool display = Force_Stream_Display != 0;
    // Program number 0 is left out of the test, as it names the network PID and not a program. One
    // unregistered program gives false, and so do two; a lone HDMV program gives true, and so does
    // a transport with no programs yet, because no other registration is found.
    if (!display) {
        bool other_registration = false;
        for (const auto& [number, program] : transport.Programs)
            if (number != 0 && program.Registration != Hdmv)
                other_registration = true;
        display = !(transport.Programs.size() < 3 && other_registration);
    }

    for (std::uint16_t pid : state.Shown_Pids) {
        MpegTs_PidRecord& record = state.Pid(pid);
        // Without `display`, a PID is filled only when something about it has changed. Both flags
        // are cleared after the fill, through a record looked up again.
        if (display || record.Fill_Needed || record.Parser_Changed) {
            Fill_Pid_Stream(pid);
            MpegTs_PidRecord& filled = state.Pid(pid);
            filled.Fill_Needed = 0;
            filled.Parser_Changed = 0;
        }
    }

    if (state.Pat_Seen) {
        Put_Field_Named(Stream_General, 0, "ID", Decimal(state.Transport_Stream_Id), true);
        Put_Field_Named(Stream_General, 0, "ID/String", Decimal_Hex_Text(state.Transport_Stream_Id), true);
    }
    if (!state.Network_Name.empty()) {
        Put_Field_Named(Stream_General, 0, "NetworkName", state.Network_Name, true);
        state.Network_Name.clear();
    }
    if (!state.Orig_Network_Name.empty()) {
        Put_Field_Named(Stream_General, 0, "OriginalNetworkName", state.Orig_Network_Name, true);
        state.Orig_Network_Name.clear();
    }
    // Countries and zones are joined in the same pass, so the second country in one field belongs
    // to the second zone in the other.
    if (!state.Time_Zones.empty()) {
        WideText countries;
        WideText zones;
        for (const auto& [country, zone] : state.Time_Zones) {
            countries += (countries.empty() ? u"" : u" / ") + country;
            zones += (zones.empty() ? u"" : u" / ") + zone;
        }
        Put_Field_Named(Stream_General, 0, "Country", countries, true);
        Put_Field_Named(Stream_General, 0, "TimeZone", zones, true);
        state.Time_Zones.clear();
    }
    if (!state.First_Time.empty()) {
        Put_Field_Named(Stream_General, 0, "Duration_Start", state.First_Time, true);
        state.First_Time.clear();
    }

    if (state.Pat_Seen) {
        for (const auto& [name, value] : transport.Infos)
            Put_Field_Named(Stream_General, 0, name.Encode_Utf8().c_str(), value, true);
        transport.Infos.clear();
        if (transport.Source_Id_Known) {
            const auto service = state.Atsc_Epg.find(transport.Source_Id);
            if (service != state.Atsc_Epg.end() && !service->second.Channel_Texts.empty()) {
                WideText texts;
                for (const auto& [number, text] : service->second.Channel_Texts)
                    texts += (texts.empty() ? u"" : u" - ") + text;
                Put_Field_Named(Stream_General, 0, "ServiceProvider", texts);
            }
        }
        // Programs known only from the PAT have no stream list yet and wait for their PMT.
        for (auto& [number, program] : transport.Programs)
            if (program.Pmt_Seen)
                Fill_Menu(number, program, display);
    }

    // HDV: one MPEG video stream named so by its parser, and its MPEG-1 layer 2 audio.
    if (Count_Items(Stream_Video) == 1 && Count_Items(Stream_Audio) == 1
        && Read_Field_Named(Stream_Video, 0, "Format") == u"MPEG Video"
        && Read_Field_Named(Stream_Video, 0, "Format_Commercial_IfAny").starts_with(u"HDV")
        && Read_Field_Named(Stream_Audio, 0, "Format") == u"MPEG Audio"
        && Read_Field_Named(Stream_Audio, 0, "Format_Version") == u"Version 1"
        && Read_Field_Named(Stream_Audio, 0, "Format_Profile") == u"Layer 2"
        && Read_Field_Named(Stream_Audio, 0, "BitRate") == u"384000")
        Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny",
                        Read_Field_Named(Stream_Video, 0, "Format_Commercial_IfAny"));
}

// Gathers one line of facts per elementary stream into parallel lists, then writes them to the
// program's Menu if the program has changed. It relies on Fill_Pid_Stream having set Stream_Kind
// and Stream_Pos of the PIDs beforehand.
void File_MpegTs::Fill_Menu(std::uint16_t program_number, MpegTs_ProgramRecord& program, bool display)
{
    MpegTs_StreamState& state = *Stream_State;
    MpegTs_TransportRecord& transport = state.Current_Transport();

    // The KLV metadata PIDs of the program are not listed among its streams.
    WideText klva = program.Infos.count(u"KLVA_PID") ? program.Infos[u"KLVA_PID"] : WideText();
    // Infos is emptied once it has been written to the Menu, so on later refreshes the PIDs are
    // read back from the Menu's own field. Without this the KLV PIDs would come back into the
    // lists.
    if (klva.empty() && program.Menu_Pos >= 0)
        klva = Read_Field_Named(Stream_Menu, std::uint32_t(program.Menu_Pos), "KLVA_PID");
    const std::vector<std::uint64_t> klva_pids = Pids_Named(klva);

    // Every listed PID adds an item to each list, even an empty one, so that the items at one
    // index belong to the same PID. If 257 is stream 0 of its kind and 258 has no stream, the ids
    // read "257 / 258" and the positions "0 / ", with an empty second item.
    WideText formats, codecs, kinds, positions, ids, languages, descriptions, delay;
    for (std::uint16_t pid : program.Es_Pids) {
        const MpegTs_PidRecord& record = state.Pid(pid);
        // A PID is listed once PES data has been seen on it, or earlier if all streams are
        // displayed and it has a kind.
        const bool listed = (display && record.Stream_Kind != Stream_None) || record.Pes_Seen;
        if (!listed || std::find(klva_pids.begin(), klva_pids.end(), pid) != klva_pids.end())
            continue;
        const StreamCategory kind = StreamCategory(record.Stream_Kind);
        const std::uint32_t position = std::uint32_t(record.Stream_Pos);
        // Guards the cast above: a negative Stream_Pos would turn into a huge position, so nothing
        // is read through it unless this holds.
        const bool has_stream = kind != Stream_None && record.Stream_Pos >= 0;
        const WideText format = has_stream ? Read_Field_Named(kind, position, "Format") : WideText();
        const WideText language = has_stream ? Read_Field_Named(kind, position, "Language/String") : WideText();
        formats += format + u" / ";
        codecs += (has_stream ? Read_Field_Named(kind, position, "Codec") : WideText()) + u" / ";
        if (has_stream) {
            kinds += Decimal(kind);
            positions += Decimal(position);
        }
        kinds += u" / ";
        positions += u" / ";
        ids += Decimal(pid) + u" / ";
        languages += language + u" / ";
        descriptions += Decimal_Hex_Text(pid) + u" (" + format;
        if (!language.empty())
            descriptions += u", " + language;
        descriptions += u") / ";
        // The delay is the program's first clock reference in milliseconds: 2,700,000 units give
        // 100 ms. It is taken here only if the PCR PID is itself one of the listed streams.
        if (record.Is_Pcr_Pid && record.First_Pcr != MpegTs_PidRecord::None)
            delay = WideText::Text_Of_F64(double(record.First_Pcr) / 27000.0, 6);
    }

    if (program.Changed || program.Es_Removed || program.Streams_Removed) {
        // A single program with no fields, events or guide of its own gets no Menu stream; its
        // facts are already told by General and the streams. The option overrides this.
        const bool plain_single = transport.Programs.size() == 1 && program.Infos.empty() && program.Dvb_Epg.empty()
                                  && !(program.Source_Id_Known && state.Atsc_Epg.count(program.Source_Id))
                                  && !(Config && Config->Read_MpegTs_ForceMenu());
        if (!plain_single) {
            if (program.Menu_Pos < 0) {
                // Menu streams stand in program_number order.
                auto& numbers = state.Menu_Programs;
                // Menu_Programs holds the program number of each Menu by position. With Menus for
                // 1 and 3, program 2 gets place 1: program 3 moves from Menu_Pos 1 to 2, and the
                // list becomes 1, 2, 3.
                const auto after = std::upper_bound(numbers.begin(), numbers.end(), program_number);
                const std::size_t at = std::size_t(after - numbers.begin());
                // The other programs must be moved up as the new stream is inserted, or their
                // Menu_Pos would point to a neighbour's Menu. The program itself still has a
                // negative position here and is not touched.
                for (auto& [other_number, other] : transport.Programs)
                    if (other.Menu_Pos >= 0 && std::size_t(other.Menu_Pos) >= at)
                        ++other.Menu_Pos;
                numbers.insert(numbers.begin() + std::ptrdiff_t(at), program_number);
                // The list already contains the new number, so the last place is its size minus
                // one; there the stream is appended, elsewhere it is inserted at the given
                // position.
                Create_Stream(Stream_Menu, at == numbers.size() - 1 ? 0xFFFFFFFFu : std::uint32_t(at));
                program.Menu_Pos = std::int32_t(at);
            }
            const std::uint32_t menu = std::uint32_t(program.Menu_Pos);
            // The Menu's ID is the PID that carries the PMT, while MenuID is the program number;
            // the streams refer to their programs by MenuID.
            Put_Field_Named(Stream_Menu, menu, "ID", Decimal(program.Pmt_Pid), true);
            Put_Field_Named(Stream_Menu, menu, "ID/String", Decimal_Hex_Text(program.Pmt_Pid), true);
            Put_Field_Named(Stream_Menu, menu, "MenuID", Decimal(program_number), true);
            Put_Field_Named(Stream_Menu, menu, "MenuID/String", Decimal_Hex_Text(program_number), true);
            for (const auto& [name, value] : program.Infos)
                Put_Field_Named(Stream_Menu, menu, name.Encode_Utf8().c_str(), value, true);
            program.Infos.clear();
            for (WideText* list : {&formats, &codecs, &kinds, &descriptions, &ids, &positions, &languages})
                Drop_Last_Separator(*list);
            Put_Field_Named(Stream_Menu, menu, "Format", formats, true);
            Put_Field_Named(Stream_Menu, menu, "Codec", codecs, true);
            Put_Field_Named(Stream_Menu, menu, "List_StreamKind", kinds, true);
            Put_Field_Named(Stream_Menu, menu, "List/String", descriptions, true);
            Put_Field_Named(Stream_Menu, menu, "List", ids, true);
            Put_Field_Named(Stream_Menu, menu, "List_StreamPos", positions, true);
            Put_Field_Named(Stream_Menu, menu, "Language", languages, true);
        }
    }

    // The delay goes to the program's Menu if it has one and otherwise to General, where it
    // describes the only program.
    if (program.Changed) {
        if (!delay.empty()) {
            if (Count_Items(Stream_Menu) > 0 && program.Menu_Pos >= 0)
                Put_Field_Named(Stream_Menu, std::uint32_t(program.Menu_Pos), "Delay", delay, true);
            else
                Put_Field_Named(Stream_General, 0, "Delay", delay, true);
        }
        program.Changed = 0;
    }
    // With two Menus the delay is a matter of each program, so a value put into General earlier is
    // taken out.
    if (Count_Items(Stream_Menu) == 2)
        Erase_Field_Named(Stream_General, 0, "Delay");
}

// ---- The stream of a PID -----------------------------------------------------------------

void File_MpegTs::Fill_Pid_Stream(std::uint16_t pid)
{
    // Finds or makes the streams of one PID, then tags them with ids, programs and encryption,
    // adds caption streams, and finally handles PIDs that have only descriptor-named sub-streams.
    // The first successful call fixes Stream_Kind; later calls refresh the same streams instead of
    // making new ones.
    MpegTs_StreamState& state = *Stream_State;
    MpegTs_PidRecord& record = state.Pid(pid);
    // The dependent view of a stereoscopic pair is described with its base view.
    if (record.Stream_Type == 0x20 && record.Linked_Pid != 0)
        return;
    File__Analyze* sub = record.Sub_Parser.get();
    // Only the first program that uses the PID supplies the registration; a PID without programs
    // gets 0.
    const std::uint32_t registration =
        record.Program_Numbers.empty() ? 0 : state.Program(record.Program_Numbers.front()).Registration;
    const bool has_programs = state.Pat_Seen && !state.Current_Transport().Programs.empty();
    // The fallbacks by stream type and descriptor need this, so a PID that is merely announced
    // makes no stream unless display is forced or the program is HDMV.
    const bool wanted = record.Pes_Seen || Force_Stream_Display || registration == Hdmv;

    // A teletext PID whose descriptor names its pages (ETSI EN 300 468 6.2.43) is described
    // page by page below: the one stream its PES parser names would stand for them all
    // and leave the pages, their formats and languages out.
    const bool pages_instead = record.Format_Descriptor == 0x56 && !record.Sub_Stream_Infos.empty();

    std::uint32_t made = 0;
    StreamCategory kind = Stream_None;
    std::uint32_t start = 0; // the first of the streams made
    if (pages_instead) {
        // No stream of its own.
    } else if (record.Stream_Kind == Stream_None) {
        if (sub && sub->Is_Recognised()) {
            // The linked parser's streams are filled now because its Format_Profile is read
            // further down to be joined with this one's.
            if (record.Linked_Pid != 0)
                if (File__Analyze* linked = state.Pid(record.Linked_Pid).Sub_Parser.get())
                    linked->Populate_Streams();
            // Reset so that, after the absorption, Last_Kind tells which kind of stream was made.
            Last_Kind = Stream_None;
            if (sub->Count_Items(Stream_Video) > 0 && sub->Count_Items(Stream_Text) > 0) {
                // Video with captions: the captions are streams of their own (below).
                const std::int32_t video = Create_Stream(Stream_Video);
                if (video >= 0) {
                    Absorb_Parser_Stream(0, sub, Stream_Video, std::uint32_t(video));
                    made = 1;
                }
            } else {
                // All streams of the parser are taken over, and the number made is kept: one PID
                // may yield several streams.
                made = Absorb_Parser_Streams(sub);
            }
            kind = made ? Last_Kind : Stream_None;
            if (made) {
                const std::uint32_t last = Count_Items(kind) - 1;
                // An MPEG-4 descriptor may have set up a codec parser for this ES id. It is
                // concluded first so that its fields are complete, then merged into the stream
                // just made.
                auto& configs = state.Current_Transport().Es_Id_Configs;
                const auto config = configs.find(record.Es_Id);
                if (config != configs.end()) {
                    if (record.Es_Id_Known && config->second.Codec_Parser) {
                        File__Analyze* codec = config->second.Codec_Parser.get();
                        Conclude_Child(this, codec);
                        Absorb_Parser_Stream(0, codec, kind, last);
                    }
                    // SL is tested before LATM, and both fill only an empty MuxingMode, so a value
                    // from the PES parser stays and SL wins over LATM.
                    if (config->second.Sl_Config && kind == Stream_Audio
                        && Read_Field_Named(Stream_Audio, last, "MuxingMode").empty())
                        Put_Field_Named(Stream_Audio, last, "MuxingMode", u"SL");
                }
                if (record.Stream_Type == 0x11 && kind == Stream_Audio
                    && Read_Field_Named(Stream_Audio, last, "MuxingMode").empty())
                    Put_Field_Named(Stream_Audio, last, "MuxingMode", u"LATM");
            }
        }
        // From here the sources get weaker, and each is tried only while nothing has been made:
        // the program's registration, then the stream type, then the descriptors. The first two
        // wait for a PAT with programs, since both take their meaning from the program tables.
        if (made == 0 && has_programs) {
            const StreamCategory by_registration = Registration_StreamKind(registration);
            if (record.Pes_Seen && by_registration != Stream_None) {
                kind = by_registration;
                const std::int32_t position = Create_Stream(kind);
                const WideText name = Utf8(Registration_FormatName(registration));
                Put_Field(kind, std::uint32_t(position), Locate_Common_Field(Common_Format, kind), name);
                Put_Field(kind, std::uint32_t(position), Locate_Common_Field(Common_Codec, kind), name);
                made = 1;
            }
        }
        if (made == 0 && has_programs) {
            const StreamCategory by_type = StreamType_KindOf(record.Stream_Type, registration);
            if (by_type == Stream_General) {
                // Recorder data: merged into General when parsed, no stream of its own.
                if (sub && wanted)
                    Absorb_Parser_Stream(0, sub, Stream_General, 0);
            } else if (by_type != Stream_None && wanted) {
                kind = by_type;
                const std::int32_t position = Create_Stream(kind);
                Put_Field(kind, std::uint32_t(position), Locate_Common_Field(Common_Format, kind),
                          Utf8(StreamType_FormatName(record.Stream_Type, registration)));
                Put_Field(kind, std::uint32_t(position), Locate_Common_Field(Common_Codec, kind),
                          Utf8(StreamType_CodecName(record.Stream_Type, registration)));
                made = 1;
            }
        }
        // A descriptor tells the kind but no format here, so the stream is created without one.
        if (made == 0 && record.Descriptor_Kind != Stream_None && record.Descriptor_Kind != Stream_General
            && wanted) {
            kind = StreamCategory(record.Descriptor_Kind);
            Create_Stream(kind);
            made = 1;
        }
        // They are the last ones of their kind.
        if (made != 0 && kind != Stream_None) {
            // New streams stand at the end of their kind: with 5 audio streams of which 2 were
            // just made, the start is 3. The limit keeps the subtraction from wrapping.
            made = std::min(made, Count_Items(kind));
            start = Count_Items(kind) - made;
        }
    } else {
        // Made before: refreshed from the PES parser's streams of that kind, in order.
        kind = StreamCategory(record.Stream_Kind);
        // Finds the same range as when the streams were made: Stream_Pos 4 with 3 made starts at
        // 2, and the parser's streams 0, 1 and 2 refresh positions 2, 3 and 4. At least one stream
        // is assumed, and never more than there are positions up to Stream_Pos.
        made = std::max<std::uint32_t>(1, std::min<std::uint32_t>(record.Streams_Made,
                                                                   std::uint32_t(record.Stream_Pos) + 1));
        start = std::uint32_t(record.Stream_Pos) + 1 - made;
        if (sub && sub->Is_Recognised())
            for (std::uint32_t i = 0; i < made; ++i)
                Absorb_Parser_Stream(i, sub, kind, start + i);
    }

    if (made != 0 && kind != Stream_None) {
        for (std::uint32_t position = start; position < start + made; ++position) {
            // Overwritten in each round, so Stream_Pos ends on the last stream. The refresh above
            // and Cover_Stream_Durations count back from it with Streams_Made, so the two must be
            // changed together.
            record.Stream_Kind = std::int32_t(kind);
            record.Stream_Pos = std::int32_t(position);
            // The name of a known conditional access system is preferred; without one, at least 17
            // scrambled packets must have been counted before the stream is called encrypted.
            if (record.Ca_System_Id != 0)
                Put_Field_Named(kind, position, "Encryption", Utf8(CaSystem_Name(record.Ca_System_Id)), true);
            else if (record.Scrambled_Count >= 17)
                Put_Field_Named(kind, position, "Encryption", u"Encrypted", true);
            // Descriptor facts only fill gaps: what the parser read from the stream itself is
            // kept.
            for (const auto& [name, value] : record.Infos) {
                const std::string key = name.Encode_Utf8();
                if (Read_Field_Named(kind, position, key.c_str()).empty())
                    Put_Field_Named(kind, position, key.c_str(), value, true);
            }
            record.Infos.clear();

            // Two PIDs share one stream, so both are named, the linked one first: PID 4113 linked
            // to 4114 gives "4114 / 4113". The profiles are joined in the same order.
            if (record.Linked_Pid != 0) {
                const std::uint16_t linked = record.Linked_Pid;
                Put_Field_Named(kind, position, "ID", Decimal(linked) + u" / " + Decimal(pid), true);
                Put_Field_Named(kind, position, "ID/String", Decimal_Hex_Text(linked) + u" / " + Decimal_Hex_Text(pid),
                                true);
                const WideText profile = Read_Field_Named(kind, position, "Format_Profile");
                const File__Analyze* other = state.Pid(linked).Sub_Parser.get();
                if (kind == Stream_Video && !profile.empty() && other && other->Count_Items(Stream_Video) > 0)
                    Put_Field_Named(Stream_Video, position, "Format_Profile",
                                    other->Read_Field_Named(Stream_Video, 0, "Format_Profile") + u" / " + profile,
                                    true);
            } else if (made < 2) {
                Put_Field_Named(kind, position, "ID", Decimal(pid), true);
                Put_Field_Named(kind, position, "ID/String", Decimal_Hex_Text(pid), true);
            } else {
                // With several streams in one PID the PID alone would not tell them apart, so it
                // is put before the parser's own id: own id 1 in PID 256 becomes "256-1".
                const WideText own = Read_Field_Named(kind, position, "ID");
                const WideText own_string = Read_Field_Named(kind, position, "ID/String");
                Put_Field_Named(kind, position, "ID", Decimal(pid) + u"-" + own, true);
                Put_Field_Named(kind, position, "ID/String", Decimal_Hex_Text(pid) + u"-" + own_string, true);
            }
            bool first_program = true;
            for (std::uint16_t number : record.Program_Numbers) {
                Put_Field_Named(kind, position, "MenuID", Decimal(number), first_program);
                Put_Field_Named(kind, position, "MenuID/String", Decimal_Hex_Text(number), first_program);
                first_program = false;
            }
        }
        record.Streams_Made = made;
    }

    // Must follow the loop above, since the caption streams copy the video's ID, MenuID and
    // timing.
    if (sub && sub->Is_Recognised() && record.Stream_Kind == Stream_Video && sub->Count_Items(Stream_Video) > 0
        && sub->Count_Items(Stream_Text) > 0)
        Fill_Captions(pid, record, *sub);

    // The PID's stream is the current one again.
    Last_Kind = StreamCategory(record.Stream_Kind);
    Last_Position = record.Stream_Pos;
    // A PID with a stream of its own is finished; the sub-streams below stand in for it otherwise.
    if (record.Stream_Kind != Stream_None)
        return;

    // No stream of its own: the sub-streams its descriptors named (teletext pages ...).
    for (auto& [key, texts] : record.Sub_Stream_Infos) {
        // Key 100 in PID 256 gives "256-100". A Text stream that already has this id is reused, so
        // repeated refreshes do not add copies.
        const WideText id = Decimal(pid) + u"-" + Decimal(key);
        std::int32_t text = -1;
        for (std::uint32_t own = 0; own < Count_Items(Stream_Text) && text < 0; ++own)
            if (Read_Field_Named(Stream_Text, own, "ID") == id)
                text = std::int32_t(own);
        if (text < 0)
            text = Create_Stream(Stream_Text);
        if (text < 0)
            continue;
        const std::uint32_t position = std::uint32_t(text);
        Put_Field_Named(Stream_Text, position, "ID", id, true);
        Put_Field_Named(Stream_Text, position, "ID/String", Decimal_Hex_Text(pid) + u"-" + Decimal(key), true);
        bool first_program = true;
        for (std::uint16_t number : record.Program_Numbers) {
            Put_Field_Named(Stream_Text, position, "MenuID", Decimal(number), first_program);
            Put_Field_Named(Stream_Text, position, "MenuID/String", Decimal_Hex_Text(number), first_program);
            first_program = false;
        }
        for (const auto& [name, value] : texts) {
            const std::string field = name.Encode_Utf8();
            if (Read_Field_Named(Stream_Text, position, field.c_str()).empty())
                Put_Field_Named(Stream_Text, position, field.c_str(), value);
        }
        // Only the texts are dropped; the key stays. The next refresh thus still finds the
        // sub-stream, and a teletext PID is still described page by page, because Sub_Stream_Infos
        // is not empty.
        texts.clear();
    }
}

// Gives each caption stream of a video parser a Text stream of its own, bound to the video by its
// id. Stream_Pos must already be the video's position.
void File_MpegTs::Fill_Captions(std::uint16_t pid, MpegTs_PidRecord& record, File__Analyze& sub)
{
    MpegTs_StreamState& state = *Stream_State;
    const std::uint32_t video = std::uint32_t(record.Stream_Pos);
    const WideText video_id = Read_Field_Named(Stream_Video, video, "ID");
    const WideText video_id_string = Read_Field_Named(Stream_Video, video, "ID/String");
    for (std::uint32_t t = 0; t < sub.Count_Items(Stream_Text); ++t) {
        // The part up to the first dash is replaced by the video's id: own id "0-1" under video
        // "256" becomes "256-1". An id without a dash is kept whole.
        WideText own_id = sub.Read_Field_Named(Stream_Text, t, "ID");
        if (const std::size_t dash = own_id.find(u'-'); dash != WideText::npos)
            own_id = own_id.substr(dash + 1);
        const WideText id = video_id + u"-" + own_id;
        const WideText muxing = sub.Read_Field_Named(Stream_Text, t, "MuxingMode");
        std::int32_t text = -1;
        // Id and MuxingMode must both match, since captions carried in different ways may use the
        // same number.
        for (std::uint32_t own = 0; own < Count_Items(Stream_Text) && text < 0; ++own)
            if (Read_Field_Named(Stream_Text, own, "ID") == id
                && Read_Field_Named(Stream_Text, own, "MuxingMode") == muxing)
                text = std::int32_t(own);
        if (text < 0)
            text = Create_Stream(Stream_Text);
        if (text < 0)
            continue;
        const std::uint32_t position = std::uint32_t(text);
        // The absorption comes before the fields below, so that the ids built here have the last
        // word over those of the parser.
        Absorb_Parser_Stream(t, &sub, Stream_Text, position);
        // The number counts from 1 and refers to this parser's own video streams, so it is written
        // only when this parser is not itself a child of another.
        if (!Is_Child)
            Put_Field_Named(Stream_Text, position, "MuxingMode_MoreInfo",
                            u"Muxed in Video #" + Decimal(std::uint64_t(video) + 1), true);
        Put_Field_Named(Stream_Text, position, "ID", id, true);
        Put_Field_Named(Stream_Text, position, "ID/String", video_id_string + u"-" + own_id, true);
        // Captions have no clock or program of their own and take both from the video that carries
        // them.
        for (const char* field : {"MenuID", "MenuID/String", "Duration", "Delay", "Delay_Source"})
            Put_Field_Named(Stream_Text, position, field, Read_Field_Named(Stream_Video, video, field), true);

        // The language of a caption service, from the ATSC guide of the PID's programs.
        if (Read_Field_Named(Stream_Text, position, "Format").find(u"EIA-") == WideText::npos)
            continue;
        // The number after the last dash is the caption service. Ids containing "-608-" are moved
        // up by 128, matching the keys looked up below: "256-608-1" gives 129, "256-1" gives 1.
        const std::size_t last_dash = id.rfind(u'-');
        std::uint32_t channel = std::uint32_t(WideText(id.substr(last_dash + 1)).Parse_U64());
        if (id.find(u"-608-") != WideText::npos)
            channel += 128;
        for (std::uint16_t number : record.Program_Numbers) {
            const MpegTs_ProgramRecord& program = state.Program(number);
            if (!program.Source_Id_Known)
                continue;
            const auto service = state.Atsc_Epg.find(program.Source_Id);
            if (service == state.Atsc_Epg.end())
                continue;
            // The first event with a language for this service settles it for the program, and
            // `found` carries the break out of the inner loop.
            bool found = false;
            for (const auto& [table, events] : service->second.Events) {
                for (const auto& [event_id, event] : events) {
                    const auto language = event.Caption_Languages.find(std::uint8_t(channel));
                    // The lookup narrows the channel to 8 bits, so this range test is needed: 257
                    // would otherwise match the language of service 1.
                    if (channel < 256 && language != event.Caption_Languages.end() && !language->second.empty()) {
                        Put_Field_Named(Stream_Text, position, "Language", language->second);
                        found = true;
                        break;
                    }
                }
                if (found)
                    break;
            }
        }
    }
    (void)pid;
}

} // namespace QuorvintaLib
