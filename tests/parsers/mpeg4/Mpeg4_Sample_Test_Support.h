// Helpers of the sample tests: a writer of movies whose tracks have samples in a media
// data atom (the sample tables pointing at them), and the frame events a run delivered.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "parsers/mpeg4/Mpeg4_Entry_Test_Support.h"

namespace Mpeg4Test {

// One track of a movie with samples. Each sample is `Sizes[i]` bytes of the value
// (track id × 16 + sample number), chunk after chunk in the media data.
struct Track_Spec {
    std::uint32_t Id = 1;
    const char* Handler = "vide";
    Bytes Entry = Visual_Entry("avc1", 320, 240); // the sample entry
    std::uint32_t Media_Scale = 1000;
    std::vector<Run> Times = {};                 // time to sample; empty: one tick per sample
    std::vector<std::uint64_t> Sizes = {};
    std::uint32_t Constant_Size = 0;             // not 0: a constant-size table of Sizes.size() samples
    std::uint32_t Samples_Per_Chunk = 1;
    std::vector<std::uint32_t> Sync = {};        // sync samples, counted from 1; empty: no table
    std::uint64_t Duration = 0;                  // track header, movie units; 0: the media's
    Bytes Trak_Extra = {};                       // more track children (edits, references)
    Bytes Minf_Extra = {};                       // more minf children
};

inline Bytes Sample_Bytes(const Track_Spec& t, std::size_t i)
{
    return Bytes(std::size_t(t.Constant_Size ? t.Constant_Size : t.Sizes[i]), std::uint8_t(t.Id * 16 + i));
}

// ftyp, then the media data, then the movie (or the movie first).
inline Bytes Movie_With_Samples(const std::vector<Track_Spec>& tracks, bool movie_first = false,
                                std::uint32_t movie_scale = 1000, const Bytes& moov_extra = {})
{
    const Bytes ftyp = Ftyp("isom");
    // Chunk offsets depend on where the media data starts, which depends on the movie's
    // size when it comes first: the movie is written twice.
    Bytes media;
    std::vector<std::vector<std::uint64_t>> chunks(tracks.size());
    auto movie_of = [&](std::uint64_t media_start) {
        Bytes traks;
        for (std::size_t k = 0; k < tracks.size(); ++k) {
            const Track_Spec& t = tracks[k];
            std::vector<std::uint64_t> offsets;
            for (std::uint64_t c : chunks[k])
                offsets.push_back(media_start + c);
            const std::vector<Run> times =
                t.Times.empty() ? std::vector<Run>{{std::uint32_t(t.Sizes.size()), 1}} : t.Times;
            Bytes stts_body = U32(times.size());
            std::uint64_t ticks = 0;
            for (const Run& r : times) {
                stts_body = Cat({stts_body, Be({{r.Count, 4}, {r.Duration, 4}})});
                ticks += std::uint64_t(r.Count) * r.Duration;
            }
            Bytes stbl = Cat({Stsd({t.Entry}), Full_Atom("stts", 0, 0, stts_body),
                              Stsc({{1, t.Samples_Per_Chunk}}),
                              t.Constant_Size ? Stsz_Constant(t.Constant_Size, std::uint32_t(t.Sizes.size())) : Stsz(t.Sizes),
                              Table("co64", offsets, 8)});
            if (!t.Sync.empty()) {
                Bytes sync = U32(t.Sync.size());
                for (std::uint32_t s : t.Sync)
                    Put_BE(sync, s, 4);
                stbl = Cat({stbl, Full_Atom("stss", 0, 0, sync)});
            }
            const std::uint64_t duration =
                t.Duration ? t.Duration : t.Media_Scale ? ticks * movie_scale / t.Media_Scale : 0;
            traks = Cat({traks, Atom("trak", Cat({Tkhd(t.Id, duration), t.Trak_Extra,
                                                  Atom("mdia", Cat({Mdhd(t.Media_Scale, ticks), Hdlr(t.Handler, "Handler"),
                                                                    Atom("minf", Cat({t.Minf_Extra, Atom("stbl", stbl)}))}))}))});
        }
        return Atom("moov", Cat({Mvhd(movie_scale, 0), traks, moov_extra}));
    };
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const Track_Spec& t = tracks[k];
        for (std::size_t i = 0; i < t.Sizes.size(); ++i) {
            if (i % t.Samples_Per_Chunk == 0)
                chunks[k].push_back(media.size());
            const Bytes sample = Sample_Bytes(t, i);
            media.insert(media.end(), sample.begin(), sample.end());
        }
    }
    const Bytes mdat = Atom("mdat", media);
    if (!movie_first)
        return Cat({ftyp, mdat, movie_of(ftyp.size() + 8)});
    const std::uint64_t movie_size = movie_of(0).size();
    return Cat({ftyp, movie_of(ftyp.size() + movie_size + 8), mdat});
}

// One frame event (the version-3 copy), as the event log wrote it.
struct Sample_Event {
    std::uint64_t Stream = 0, Position = 0, Length = 0, Duration = 0, Ordinal = 0, Marks = 0;
    std::uint64_t Decode = 0; // all ones when unknown
    unsigned Kind = 0;
};

inline std::vector<Sample_Event> Sample_Events(const std::string& events)
{
    std::vector<Sample_Event> out;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("payload v3 ", 0) != 0)
            continue;
        Sample_Event e;
        auto number = [&line](const char* key, int base) {
            const std::size_t at = line.find(std::string(" ") + key + "=");
            return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + std::strlen(key) + 2, nullptr, base);
        };
        // levels=[a/8/9,...]: the last level's id, hexadecimal.
        const std::size_t levels = line.find("levels=[");
        const std::size_t last = line.find_last_of("[,", line.find(']', levels));
        e.Stream = std::strtoull(line.c_str() + last + 1, nullptr, 16);
        e.Position = number("pos", 10);
        e.Length = number("length", 10);
        e.Decode = number("decode", 16);
        e.Duration = number("duration", 10);
        e.Ordinal = number("ordinal", 10);
        e.Marks = number("marks", 10);
        e.Kind = unsigned(number("kind", 10));
        out.push_back(e);
    }
    return out;
}

// The frames of one stream, initialisation data left out.
inline std::vector<Sample_Event> Frames_Of_Stream(const std::vector<Sample_Event>& events, std::uint64_t stream)
{
    std::vector<Sample_Event> out;
    for (const Sample_Event& e : events)
        if (e.Stream == stream && e.Kind == 0)
            out.push_back(e);
    return out;
}

// The listed samples: "offset:track+size" each.
inline std::string Sample_Map(const File__Analyze& parser)
{
    const auto& mpeg4 = dynamic_cast<const File_Mpeg4&>(parser);
    std::ostringstream o;
    o << "map[" << mpeg4.mdat_Pos.size() << "]";
    for (const auto& [offset, sample] : mpeg4.mdat_Pos)
        o << ' ' << offset << ':' << sample.StreamID << '+' << sample.Size;
    return o.str();
}

// A codec parser that describes itself as told once it sees a first sample: fields of
// its General stream and streams of any kind with their fields. It reads nothing.
struct Described_Stream {
    QuorvintaLib::StreamCategory Kind;
    std::vector<std::pair<const char*, const char*>> Fields;
};
class Described_Stand_In : public File__Analyze {
public:
    explicit Described_Stand_In(std::vector<Described_Stream> streams) : Streams(std::move(streams)) {}
    void Read_File_Header() override
    {
        Confirm_Format();
        for (const Described_Stream& stream : Streams) {
            if (stream.Kind != QuorvintaLib::Stream_General)
                Create_Stream(stream.Kind);
            const std::uint32_t position = stream.Kind == QuorvintaLib::Stream_General ? 0 : Last_Stream_Position();
            for (const auto& [name, value] : stream.Fields)
                Put_Field_Named(stream.Kind, position, name, OrnLib::WideText::Text_Of_Utf8(value), true);
        }
        Populate_Streams();
    }
    std::uint32_t Last_Stream_Position() const { return Last_Position >= 0 ? std::uint32_t(Last_Position) : 0; }

private:
    std::vector<Described_Stream> Streams;
};

// For the length of a scope, the row of `codec` makes what `make` gives for the
// creator's settings.
class Described_Maker {
public:
    using Make = std::function<File__Analyze*(const Mpeg4_Codec_Settings&)>;
    Described_Maker(Mpeg4_Codec codec, Make make) : Codec(codec)
    {
        Current() = std::move(make);
        Saved = QuorvintaLib::Mpeg4_Codec_Maker_Slot(codec);
        QuorvintaLib::Mpeg4_Codec_Maker_Slot(codec) = &Trampoline;
    }
    ~Described_Maker()
    {
        QuorvintaLib::Mpeg4_Codec_Maker_Slot(Codec) = Saved;
        Current() = nullptr;
    }
    Described_Maker(const Described_Maker&) = delete;
    Described_Maker& operator=(const Described_Maker&) = delete;

private:
    static Make& Current()
    {
        static Make make;
        return make;
    }
    static File__Analyze* Trampoline(const Mpeg4_Codec_Settings& settings) { return Current()(settings); }
    Mpeg4_Codec Codec;
    QuorvintaLib::Mpeg4_Codec_Maker Saved = nullptr;
};

} // namespace Mpeg4Test
