// Generator of raw DV DIF streams for tests: the option parser and the frame
// builder of tools/make_dv, kept in a header so that the tests can call them.
//
// Byte layout after IEC 61834-2 (DIF structure), IEC 61834-4 (packs) and
// SMPTE 314M (25 and 50 Mbit/s DIF streams). A frame is one or two channels
// of 10 (525/60) or 12 (625/50) DIF sequences; a DIF sequence is 150 blocks
// of 80 bytes: header, subcode 0-1, VAUX 0-2, then nine groups of one audio
// block and fifteen video blocks.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DvGen {

inline constexpr size_t Block_Size = 80;
inline constexpr size_t Sequence_Blocks = 150;
inline constexpr size_t Sequence_Size = Block_Size * Sequence_Blocks;
inline constexpr uint64_t Max_Frames = 1000000;  // per segment; guards against a mistyped count

enum class DvSystem : uint8_t { Ntsc, Pal, Ntsc50, Pal50 };

struct SystemInfo {
    DvSystem system;
    std::string_view name;
    bool dsf;             // header DSF: 0 = 525/60, 1 = 625/50
    uint8_t sequences;    // DIF sequences per channel
    uint8_t channels;     // 2 for 50 Mbit/s (FSC 0 then FSC 1)
    uint8_t default_apt;  // 0 = IEC 61834 consumer, 1 = SMPTE 314M
    uint8_t video_stype;  // VAUX source STYPE: 0 = 4:1:1 or 4:2:0, 4 = 4:2:2
    uint8_t audio_stype;  // AAUX source STYPE: 0 = 2 channels, 2 = 4 channels
};

inline constexpr SystemInfo System_Table[] = {
    {DvSystem::Ntsc, "ntsc", false, 10, 1, 0, 0, 0},
    {DvSystem::Pal, "pal", true, 12, 1, 0, 0, 0},
    {DvSystem::Ntsc50, "ntsc50", false, 10, 2, 1, 4, 2},
    {DvSystem::Pal50, "pal50", true, 12, 2, 1, 4, 2},
};

inline const SystemInfo& Info(DvSystem system)
{
    return System_Table[static_cast<size_t>(system)];
}

inline std::optional<DvSystem> System_Named(std::string_view name)
{
    for (const SystemInfo& info : System_Table)
        if (info.name == name)
            return info.system;
    return std::nullopt;
}

inline uint64_t Frame_Size(DvSystem system)
{
    const SystemInfo& info = Info(system);
    return uint64_t{Sequence_Size} * info.sequences * info.channels;
}

struct Segment {
    DvSystem system;
    uint64_t frames;
};

struct Options {
    std::vector<Segment> segments{{DvSystem::Pal, 3}};  // --system/--frames, then each --append-system
    bool time_code = true;
    std::array<uint8_t, 4> time_code_start{};  // hours, minutes, seconds, frames
    std::optional<std::array<int, 3>> rec_date;  // year, month, day
    std::optional<std::array<int, 3>> rec_time;  // hours, minutes, seconds
    std::string captions;
    uint64_t garbage_prefix = 0;
    uint64_t truncate_last = 0;
    std::map<uint64_t, uint64_t> shorten;  // frame index -> bytes dropped from its end
    int apt = -1;                          // -1 = the system's default
    bool wide = false;                     // 16:9 instead of 4:3
    std::string output;
    bool help = false;
};

inline std::string Help_Text()
{
    return "Usage: make_dv [options] OUT\n"
           "Writes a raw DV stream (DIF blocks, IEC 61834 / SMPTE 314M) to OUT.\n"
           "\n"
           "  --system S             ntsc (25 Mbit/s 525/60, 120000-byte frames), pal (25 Mbit/s\n"
           "                         625/50, 144000), ntsc50 (50 Mbit/s 525/60, 240000) or pal50\n"
           "                         (50 Mbit/s 625/50, 288000); default pal\n"
           "  --frames N             number of frames, 1 to 1000000; default 3\n"
           "  --timecode T           subcode time code of frame 0 as HH:MM:SS:FF (';' also accepted\n"
           "                         before FF), counted up frame by frame; 525/60 time code is\n"
           "                         drop-frame (DF flag set). 'none' writes no time code pack.\n"
           "                         Default 00:00:00:00\n"
           "  --rec-date YYYY-MM-DD  recording date packs (VAUX and subcode 0x62, AAUX 0x52); the\n"
           "                         packs keep the last two digits of the year. Default: none\n"
           "  --rec-time HH:MM:SS    recording time packs (VAUX and subcode 0x63, AAUX 0x53) of frame\n"
           "                         0, advancing with the frames (frame digits: no information).\n"
           "                         Default: none\n"
           "  --captions TEXT        VAUX closed-caption packs (0x65) carrying CEA-608 pop-on\n"
           "                         captions on field 1, channel 1, one byte pair per frame with\n"
           "                         odd parity: RCL RCL ENM ENM PAC PAC, TEXT two characters a\n"
           "                         frame, EOC EOC, then nulls; field 2 carries nulls. TEXT is\n"
           "                         printable ASCII; every segment needs 8 + ceil(len/2) frames\n"
           "  --apt N                APT and AP1-AP3 (0-7); default 0 for ntsc and pal, 1 for\n"
           "                         ntsc50 and pal50. With APT 1 the AAUX LF bit is set\n"
           "  --aspect A             4:3 (VAUX DISP 0, the default) or 16:9 (DISP 2)\n"
           "  --garbage-prefix N     N bytes before the first frame, each 0xE0 or above (section\n"
           "                         type 7), so none can be taken for a DIF header\n"
           "  --truncate-last N      cut N bytes from the end of the last frame\n"
           "  --shorten-frame K:N    drop the last N bytes of frame K (0-based, counted over every\n"
           "                         segment); may be repeated\n"
           "  --append-system S:N    append N frames of system S after the frames before; may be\n"
           "                         repeated. Each segment restarts from frame 0: time code,\n"
           "                         recording time, captions and sequence numbers start again\n"
           "  -h, --help             this help\n"
           "\n"
           "Layout of every DIF sequence (both channels of 50 Mbit/s alike):\n"
           "  subcode  sync blocks 0-11 carry the time code (0x13), except blocks 4 and 10\n"
           "           (binary group 0x14 in the first half of the channel, recording date in\n"
           "           the second) and 5 and 11 (time code, or recording time in the second half)\n"
           "  VAUX     main area in packs 39-44 (even Dseq) or 0-5 (odd Dseq): source 0x60,\n"
           "           source control 0x61, date 0x62, time 0x63, closed caption 0x65; so one\n"
           "           0x60 pack a sequence. Other packs carry no information (0xFF)\n"
           "  AAUX     audio blocks 3-8 (even Dseq) or 0-5 (odd Dseq): source 0x50 (48 kHz,\n"
           "           16-bit, 2 channels per DIF channel, locked sample counts), source control\n"
           "           0x51, date 0x52, time 0x53\n"
           "  video    constant DC blocks (mid grey); audio data is silence\n"
           "Packs not asked for carry no information. The output is the same for the same\n"
           "options.\n";
}

namespace Detail {

inline bool Parse_U64(std::string_view text, uint64_t& value)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Splits "A<sep>B<sep>C" into numbers; each part must be digits only.
inline bool Parse_Fields(std::string_view text, std::string_view separators, std::vector<int>& out, size_t count)
{
    out.clear();
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t end = i + 1 < count ? text.find_first_of(separators, start) : text.size();
        if (end == std::string_view::npos)
            return false;
        uint64_t v = 0;
        std::string_view part = text.substr(start, end - start);
        if (part.size() > 4 || !Parse_U64(part, v))
            return false;
        out.push_back(static_cast<int>(v));
        start = end + 1;
    }
    return true;
}

inline uint8_t Bcd(int v)
{
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// SMPTE 12M drop-frame counting: frame numbers 0 and 1 are skipped at the
// start of every minute except minutes 0, 10, 20, 30, 40 and 50.
inline constexpr uint64_t Df_Frames_Per_Day = 24 * 6 * 17982;

inline bool Df_Label_Valid(const std::array<uint8_t, 4>& tc)
{
    return !(tc[2] == 0 && tc[3] < 2 && tc[1] % 10 != 0);
}

inline uint64_t Df_Frame_Number(const std::array<uint8_t, 4>& tc)
{
    uint64_t minutes = uint64_t{tc[0]} * 60 + tc[1];
    return (minutes * 60 + tc[2]) * 30 + tc[3] - 2 * (minutes - minutes / 10);
}

inline std::array<uint8_t, 4> Df_Label(uint64_t fn)
{
    uint64_t tens = fn / 17982, rest = fn % 17982;
    fn += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / 1798) : 0);
    return {static_cast<uint8_t>(fn / 108000 % 24), static_cast<uint8_t>(fn / 1800 % 60),
            static_cast<uint8_t>(fn / 30 % 60), static_cast<uint8_t>(fn % 30)};
}

// CEA-608 bytes carry odd parity in bit 7.
inline uint8_t Odd_Parity(uint8_t c)
{
    c &= 0x7F;
    int ones = 0;
    for (int b = 0; b < 7; ++b)
        ones += (c >> b) & 1;
    return static_cast<uint8_t>(ones % 2 ? c : c | 0x80);
}

}  // namespace Detail

// Field-1 byte pairs of the pop-on caption spelling TEXT (CEA-608, channel 1).
inline std::vector<std::array<uint8_t, 2>> Caption_Pairs(std::string_view text)
{
    std::vector<std::array<uint8_t, 2>> pairs;
    auto twice = [&](uint8_t a, uint8_t b) {
        pairs.push_back({a, b});
        pairs.push_back({a, b});  // control codes are sent twice
    };
    twice(0x14, 0x20);  // RCL: resume caption loading (pop-on)
    twice(0x14, 0x2E);  // ENM: erase non-displayed memory
    twice(0x14, 0x70);  // PAC: row 15, indent 0
    for (size_t i = 0; i < text.size(); i += 2)
        pairs.push_back({static_cast<uint8_t>(text[i]), static_cast<uint8_t>(i + 1 < text.size() ? text[i + 1] : 0)});
    twice(0x14, 0x2F);  // EOC: end of caption, flip memories
    for (auto& p : pairs)
        p = {Detail::Odd_Parity(p[0]), Detail::Odd_Parity(p[1])};
    return pairs;
}

inline uint64_t Total_Frames(const Options& o)
{
    uint64_t n = 0;
    for (const Segment& s : o.segments)
        n += s.frames;
    return n;
}

// Size of frame `index` (counted over every segment) as built, before any cut.
inline uint64_t Nominal_Frame_Size(const Options& o, uint64_t index)
{
    for (const Segment& s : o.segments) {
        if (index < s.frames)
            return Frame_Size(s.system);
        index -= s.frames;
    }
    return 0;
}

// Size of frame `index` as written, after shortening and truncation.
inline uint64_t Written_Frame_Size(const Options& o, uint64_t index)
{
    uint64_t size = Nominal_Frame_Size(o, index);
    auto it = o.shorten.find(index);
    if (it != o.shorten.end())
        size -= it->second;
    if (index + 1 == Total_Frames(o))
        size -= o.truncate_last;
    return size;
}

inline uint64_t Stream_Size(const Options& o)
{
    uint64_t size = o.garbage_prefix;
    for (uint64_t i = 0, n = Total_Frames(o); i < n; ++i)
        size += Written_Frame_Size(o, i);
    return size;
}

// Parses the command line (without the program name). Returns an error text, empty on success.
inline std::string Parse_Args(const std::vector<std::string>& args, Options& o)
{
    o = Options{};
    std::optional<DvSystem> system;
    std::optional<uint64_t> frames;
    std::vector<int> f;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        if (name.rfind("--", 0) == 0 && name.find('=') != std::string::npos) {
            inline_value = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
        }
        if (name == "-h" || name == "--help") {
            o.help = true;
            continue;
        }
        if (name.size() > 1 && name[0] == '-') {
            std::string value;
            if (inline_value) {
                value = *inline_value;
            } else {
                if (i + 1 >= args.size())
                    return name + " needs a value";
                value = args[++i];
            }
            uint64_t n = 0;
            if (name == "--system") {
                system = System_Named(value);
                if (!system)
                    return "unknown system: " + value;
            } else if (name == "--frames") {
                if (!Detail::Parse_U64(value, n) || n == 0 || n > Max_Frames)
                    return "--frames needs a number from 1 to " + std::to_string(Max_Frames);
                frames = n;
            } else if (name == "--timecode") {
                if (value == "none") {
                    o.time_code = false;
                    continue;
                }
                std::string v = value;
                if (v.size() == 11 && v[8] == ';')
                    v[8] = ':';
                if (v.size() != 11 || !Detail::Parse_Fields(v, ":", f, 4) || f[0] > 23 || f[1] > 59 || f[2] > 59 ||
                    f[3] > 29)
                    return "--timecode needs HH:MM:SS:FF or none";
                o.time_code = true;
                o.time_code_start = {static_cast<uint8_t>(f[0]), static_cast<uint8_t>(f[1]),
                                     static_cast<uint8_t>(f[2]), static_cast<uint8_t>(f[3])};
            } else if (name == "--rec-date") {
                if (value.size() != 10 || !Detail::Parse_Fields(value, "-", f, 3) || f[1] < 1 || f[1] > 12 ||
                    f[2] < 1 || f[2] > 31)
                    return "--rec-date needs YYYY-MM-DD";
                o.rec_date = std::array<int, 3>{f[0], f[1], f[2]};
            } else if (name == "--rec-time") {
                if (value.size() != 8 || !Detail::Parse_Fields(value, ":", f, 3) || f[0] > 23 || f[1] > 59 ||
                    f[2] > 59)
                    return "--rec-time needs HH:MM:SS";
                o.rec_time = std::array<int, 3>{f[0], f[1], f[2]};
            } else if (name == "--captions") {
                for (char c : value)
                    if (c < 0x20 || c > 0x7E)
                        return "--captions takes printable ASCII only";
                o.captions = value;
            } else if (name == "--apt") {
                if (!Detail::Parse_U64(value, n) || n > 7)
                    return "--apt needs a number from 0 to 7";
                o.apt = static_cast<int>(n);
            } else if (name == "--aspect") {
                if (value != "4:3" && value != "16:9")
                    return "--aspect needs 4:3 or 16:9";
                o.wide = value == "16:9";
            } else if (name == "--garbage-prefix") {
                if (!Detail::Parse_U64(value, n))
                    return "--garbage-prefix needs a number";
                o.garbage_prefix = n;
            } else if (name == "--truncate-last") {
                if (!Detail::Parse_U64(value, n))
                    return "--truncate-last needs a number";
                o.truncate_last = n;
            } else if (name == "--shorten-frame") {
                size_t colon = value.find(':');
                uint64_t k = 0;
                if (colon == std::string::npos || !Detail::Parse_U64(value.substr(0, colon), k) ||
                    !Detail::Parse_U64(value.substr(colon + 1), n))
                    return "--shorten-frame needs K:N";
                o.shorten[k] += n;
            } else if (name == "--append-system") {
                size_t colon = value.find(':');
                std::optional<DvSystem> s =
                    colon == std::string::npos ? std::nullopt : System_Named(value.substr(0, colon));
                if (!s || !Detail::Parse_U64(value.substr(colon + 1), n) || n == 0 || n > Max_Frames)
                    return "--append-system needs SYSTEM:FRAMES with 1 to " + std::to_string(Max_Frames) + " frames";
                o.segments.push_back({*s, n});
            } else {
                return "unknown option: " + name;
            }
            continue;
        }
        if (!o.output.empty())
            return "more than one output name: " + args[i];
        o.output = args[i];
    }
    if (o.help)
        return {};
    if (system)
        o.segments[0].system = *system;
    if (frames)
        o.segments[0].frames = *frames;
    if (o.output.empty())
        return "no output name given";

    // Checks that need the whole command line.
    for (const Segment& s : o.segments) {
        bool dsf = Info(s.system).dsf;
        if (o.time_code && dsf && o.time_code_start[3] > 24)
            return "--timecode: 625/50 time code has frames 00 to 24";
        if (o.time_code && !dsf && !Detail::Df_Label_Valid(o.time_code_start))
            return "--timecode: frames 00 and 01 do not exist at this minute in drop-frame time code";
        if (!o.captions.empty() && s.frames < Caption_Pairs(o.captions).size())
            return "--captions needs at least " + std::to_string(Caption_Pairs(o.captions).size()) +
                   " frames in every segment";
    }
    uint64_t total = Total_Frames(o);
    for (const auto& [k, n] : o.shorten) {
        if (k >= total)
            return "--shorten-frame: there is no frame " + std::to_string(k);
        if (n == 0 || n >= Nominal_Frame_Size(o, k))
            return "--shorten-frame: frame " + std::to_string(k) + " must lose at least one byte and keep one";
    }
    if (o.truncate_last > 0) {
        uint64_t last = total - 1;
        auto it = o.shorten.find(last);
        uint64_t left = Nominal_Frame_Size(o, last) - (it != o.shorten.end() ? it->second : 0);
        if (o.truncate_last >= left)
            return "--truncate-last must leave at least one byte of the last frame";
    }
    return {};
}

// Builds the frames. `Make_Frame` fills one whole frame (Frame_Size bytes).
class FrameBuilder {
public:
    FrameBuilder(const Options& options, DvSystem system) : o_(options), info_(Info(system))
    {
        apt_ = static_cast<uint8_t>(o_.apt >= 0 ? o_.apt : info_.default_apt);
        if (!o_.captions.empty())
            captions_ = Caption_Pairs(o_.captions);
        if (o_.time_code && !info_.dsf)
            df_start_ = Detail::Df_Frame_Number(o_.time_code_start);
    }

    // Time code pack (0x13, IEC 61834-4) of frame `index` of the segment.
    std::array<uint8_t, 5> Time_Code_Pack(uint64_t index) const
    {
        const auto& s = o_.time_code_start;
        std::array<uint8_t, 4> tc;
        if (info_.dsf) {
            constexpr uint64_t per_day = 24ull * 3600 * 25;
            uint64_t fn = ((uint64_t{s[0]} * 3600 + s[1] * 60 + s[2]) * 25 + s[3] + index % per_day) % per_day;
            tc = {static_cast<uint8_t>(fn / 90000), static_cast<uint8_t>(fn / 1500 % 60),
                  static_cast<uint8_t>(fn / 25 % 60), static_cast<uint8_t>(fn % 25)};
        } else {
            tc = Detail::Df_Label((df_start_ + index % Detail::Df_Frames_Per_Day) % Detail::Df_Frames_Per_Day);
        }
        // PC1: CF 0, DF, frame tens and units; the binary-group flag bits of
        // PC2 to PC4 are set, as recorders do when no binary group is used.
        return {0x13, static_cast<uint8_t>((info_.dsf ? 0 : 0x40) | Detail::Bcd(tc[3])),
                static_cast<uint8_t>(0x80 | Detail::Bcd(tc[2])), static_cast<uint8_t>(0x80 | Detail::Bcd(tc[1])),
                static_cast<uint8_t>(0xC0 | Detail::Bcd(tc[0]))};
    }

    void Make_Frame(uint64_t index, std::vector<uint8_t>& frame) const
    {
        frame.assign(Frame_Size(info_.system), 0xFF);
        uint8_t* p = frame.data();
        for (uint8_t channel = 0; channel < info_.channels; ++channel)
            for (uint8_t dseq = 0; dseq < info_.sequences; ++dseq, p += Sequence_Size)
                Make_Sequence(index, channel, dseq, p);
    }

private:
    using Pack = std::array<uint8_t, 5>;
    static constexpr Pack No_Info{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    enum Section : uint8_t { Header = 0, Subcode = 1, Vaux = 2, Audio = 3, Video = 4 };

    // ID0: SCT, reserved 1, 4 arbitrary bits: 1111 in header and subcode
    // blocks (readers look for a header ID of 1F 07 00), the sequence number
    // (frame count modulo 12) in VAUX, audio and video blocks.
    // ID1: Dseq, FSC, three reserved 1 bits (bit 2 is FSP in SMPTE 370M, 1 here).
    // ID2: DIF block number.
    void Put_Id(uint8_t* b, Section sct, uint64_t index, uint8_t channel, uint8_t dseq, uint8_t dbn) const
    {
        uint8_t arb = sct == Header || sct == Subcode ? 0x0F : static_cast<uint8_t>(index % 12);
        b[0] = static_cast<uint8_t>((sct << 5) | 0x10 | arb);
        b[1] = static_cast<uint8_t>((dseq << 4) | (channel << 3) | 0x07);
        b[2] = dbn;
    }

    static void Put_Pack(uint8_t* b, const Pack& pack)
    {
        for (size_t i = 0; i < pack.size(); ++i)
            b[i] = pack[i];
    }

    bool First_Half(uint8_t dseq) const { return dseq < info_.sequences / 2; }

    Pack Rec_Date_Pack(uint8_t id) const
    {
        if (!o_.rec_date)
            return No_Info;
        const auto& d = *o_.rec_date;
        // PC1 time zone: no information; reserved bits set.
        return {id, 0xFF, static_cast<uint8_t>(0xC0 | Detail::Bcd(d[2])), static_cast<uint8_t>(0xE0 | Detail::Bcd(d[1])),
                Detail::Bcd(d[0] % 100)};
    }

    Pack Rec_Time_Pack(uint8_t id, uint64_t index) const
    {
        if (!o_.rec_time)
            return No_Info;
        const auto& t = *o_.rec_time;
        uint64_t elapsed = info_.dsf ? index / 25 : index * 1001 / 30000;
        uint64_t s = (uint64_t(t[0]) * 3600 + t[1] * 60 + t[2] + elapsed) % 86400;
        // PC1: frame digits all ones, no information.
        return {id, 0xFF, static_cast<uint8_t>(0x80 | Detail::Bcd(int(s % 60))),
                static_cast<uint8_t>(0x80 | Detail::Bcd(int(s / 60 % 60))),
                static_cast<uint8_t>(0xC0 | Detail::Bcd(int(s / 3600)))};
    }

    Pack Subcode_Pack(uint64_t index, uint8_t dseq, uint8_t syb) const
    {
        // Time code in every sync block, except the fifth and sixth of each
        // block: binary group and time code in the first half of the channel,
        // recording date and time in the second half.
        uint8_t slot = syb % 6;
        if (slot == 4) {
            if (!First_Half(dseq))
                return Rec_Date_Pack(0x62);
            return o_.time_code ? Pack{0x14, 0, 0, 0, 0} : No_Info;  // binary group, user bits 0
        }
        if (slot == 5 && !First_Half(dseq))
            return Rec_Time_Pack(0x63, index);
        return o_.time_code ? Time_Code_Pack(index) : No_Info;
    }

    Pack Vaux_Pack(uint64_t index, uint8_t dseq, uint8_t n) const
    {
        // Main area: packs 39-44 of even DIF sequences, 0-5 of odd ones.
        int slot = n - (dseq % 2 == 0 ? 39 : 0);
        switch (slot) {
            case 0:  // source: TV channel none; B/W, EN, CLF, channel hundreds all 1; SRC 3, 50/60, STYPE; tuner none
                return {0x60, 0xFF, 0xFF, static_cast<uint8_t>(0xC0 | (info_.dsf << 5) | info_.video_stype), 0xFF};
            case 1:  // source control: copy free; REC ST 1, REC MODE original, DISP; FF FS FC IL 1; genre none
                return {0x61, 0x3F, static_cast<uint8_t>(0xC8 | (o_.wide ? 2 : 0)), 0xFC, 0xFF};
            case 2:
                return Rec_Date_Pack(0x62);
            case 3:
                return Rec_Time_Pack(0x63, index);
            case 4:
                if (!captions_.empty()) {
                    std::array<uint8_t, 2> field1{0x80, 0x80};  // null pair with parity
                    if (index < captions_.size())
                        field1 = captions_[index];
                    return {0x65, field1[0], field1[1], 0x80, 0x80};
                }
                return No_Info;
            default:
                return No_Info;
        }
    }

    uint32_t Audio_Samples(uint64_t index) const
    {
        // 48 kHz locked audio: 1920 samples a frame at 25 Hz; 8008 over five frames at 29.97 Hz.
        return info_.dsf ? 1920 : (index % 5 == 0 ? 1600 : 1602);
    }

    Pack Aaux_Pack(uint64_t index, uint8_t dseq, uint8_t a) const
    {
        // Main area: audio blocks 3-8 of even DIF sequences, 0-5 of odd ones.
        int slot = a - (dseq % 2 == 0 ? 3 : 0);
        switch (slot) {
            case 0: {  // source: LF, AF_SIZE; SM 0, CHN 0, PA 0, AUDIO_MODE (left in the first half, right in the second)
                uint8_t lf = apt_ == 1 ? 0x80 : 0x00;
                uint8_t af_size = static_cast<uint8_t>(Audio_Samples(index) - (info_.dsf ? 1896 : 1580));
                return {0x50, static_cast<uint8_t>(lf | 0x40 | af_size), static_cast<uint8_t>(First_Half(dseq) ? 0 : 1),
                        static_cast<uint8_t>(0xC0 | (info_.dsf << 5) | info_.audio_stype),
                        0x80};  // EF off, TC 0, SMP 0 (48 kHz), QU 0 (16-bit linear)
            }
            case 1: {  // source control: copy free; REC ST/END none, original; forward, normal speed; genre none
                uint8_t speed = apt_ != 1 ? 0x20 : (info_.dsf ? 0x64 : 0x78);
                return {0x51, 0x3F, 0xCF, static_cast<uint8_t>(0x80 | speed), 0xFF};
            }
            case 2:
                return Rec_Date_Pack(0x52);
            case 3:
                return Rec_Time_Pack(0x53, index);
            default:
                return No_Info;
        }
    }

    void Make_Sequence(uint64_t index, uint8_t channel, uint8_t dseq, uint8_t* seq) const
    {
        uint8_t* b = seq;
        // Header: DSF, zero bit, reserved ones; APT; TF1-TF3 clear with AP1-AP3.
        Put_Id(b, Header, index, channel, dseq, 0);
        b[3] = static_cast<uint8_t>((info_.dsf ? 0x80 : 0x00) | 0x3F);
        b[4] = static_cast<uint8_t>(0xF8 | apt_);
        b[5] = b[6] = b[7] = static_cast<uint8_t>(0x78 | apt_);
        b += Block_Size;

        for (uint8_t j = 0; j < 2; ++j, b += Block_Size) {
            Put_Id(b, Subcode, index, channel, dseq, j);
            for (uint8_t k = 0; k < 6; ++k) {
                uint8_t syb = static_cast<uint8_t>(j * 6 + k);
                uint8_t* s = b + 3 + k * 8;
                // SSYB ID0: FR (first half of the channel), AP3 in sync blocks 0 and 6,
                // APT in sync block 11, reserved ones elsewhere; arbitrary bits 1111.
                uint8_t tag = (k == 0 || syb == 11) ? apt_ : 0x7;
                s[0] = static_cast<uint8_t>((First_Half(dseq) ? 0x80 : 0x00) | (tag << 4) | 0x0F);
                s[1] = static_cast<uint8_t>(0xF0 | syb);
                s[2] = 0xFF;  // IDP
                Put_Pack(s + 3, Subcode_Pack(index, dseq, syb));
            }
        }

        for (uint8_t j = 0; j < 3; ++j, b += Block_Size) {
            Put_Id(b, Vaux, index, channel, dseq, j);
            for (uint8_t k = 0; k < 15; ++k)
                Put_Pack(b + 3 + k * 5, Vaux_Pack(index, dseq, static_cast<uint8_t>(j * 15 + k)));
        }

        for (uint8_t a = 0; a < 9; ++a) {
            Put_Id(b, Audio, index, channel, dseq, a);
            Put_Pack(b + 3, Aaux_Pack(index, dseq, a));
            for (size_t i = 8; i < Block_Size; ++i)
                b[i] = 0;  // silence
            b += Block_Size;
            for (uint8_t v = 0; v < 15; ++v, b += Block_Size) {
                Put_Id(b, Video, index, channel, dseq, static_cast<uint8_t>(a * 15 + v));
                Put_Video_Macroblock(b + 3);
            }
        }
    }

    // One compressed macroblock: STA 0 and QNO 15, then four luminance areas of
    // 14 bytes and two chrominance areas of 10 bytes. Each DCT block is DC 0
    // (9 bits), mode 0, class 0 and the end-of-block code 0110; the rest of its
    // area stays all ones.
    static void Put_Video_Macroblock(uint8_t* d)
    {
        d[0] = 0x0F;
        static constexpr size_t area_start[6] = {1, 15, 29, 43, 57, 67};
        for (size_t start : area_start) {
            d[start] = 0x00;
            d[start + 1] = 0x06;
        }
    }

    const Options& o_;
    const SystemInfo& info_;
    uint8_t apt_ = 0;
    std::vector<std::array<uint8_t, 2>> captions_;
    uint64_t df_start_ = 0;
};

// Writes the whole stream through `sink`, in order: garbage prefix, then each
// frame as written (shortened or truncated as asked).
inline void Write_Stream(const Options& o, const std::function<void(const uint8_t*, size_t)>& sink)
{
    std::vector<uint8_t> buffer(4096);
    for (uint64_t done = 0; done < o.garbage_prefix;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), o.garbage_prefix - done));
        for (size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<uint8_t>(0xE0 | ((done + i) * 13 + 7) % 32);
        sink(buffer.data(), n);
        done += n;
    }
    uint64_t global = 0;
    for (const Segment& s : o.segments) {
        FrameBuilder builder(o, s.system);
        for (uint64_t i = 0; i < s.frames; ++i, ++global) {
            builder.Make_Frame(i, buffer);
            sink(buffer.data(), static_cast<size_t>(Written_Frame_Size(o, global)));
        }
    }
}

}  // namespace DvGen
