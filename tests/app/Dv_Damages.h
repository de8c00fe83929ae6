// Damaged and mixed DV streams of each system: the cases the command-line tool is held to
// (Out holds exactly the whole frames of In) and the DV parser's frame step is compared
// on. Each case damages five generated frames and says how many whole frames of the
// nominal size remain.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/make_dv_lib.h"

namespace DvDamage {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Generate(std::vector<std::string> args)
{
    args.push_back("out.dv");
    DvGen::Options options;
    EXPECT_EQ(DvGen::Parse_Args(args, options), "");
    Bytes bytes;
    DvGen::Write_Stream(options, [&](const std::uint8_t* data, std::size_t size) {
        bytes.insert(bytes.end(), data, data + size);
    });
    return bytes;
}

inline Bytes Noise(std::size_t length, std::uint32_t seed)
{
    Bytes bytes(length);
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = std::uint8_t(seed >> 16);
    }
    return bytes;
}

inline Bytes Inserted(Bytes bytes, std::uint64_t at, const Bytes& extra)
{
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), extra.begin(), extra.end());
    return bytes;
}

inline Bytes Erased(Bytes bytes, std::uint64_t at, std::uint64_t length)
{
    bytes.erase(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length));
    return bytes;
}

inline Bytes Copy_Of(const Bytes& bytes, std::uint64_t at, std::uint64_t length)
{
    return Bytes(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length));
}

struct System {
    const char* Name;
    const char* Other; // the system of the other frame rate, same bit rate
    std::uint64_t Frame;
    std::uint64_t Other_Frame;
};

// Five frames of the system; each case damages them and says how many whole frames of
// the nominal size remain, so that the whole-frame rule itself is held to what it must
// find.
struct Damage {
    std::string Name;
    std::function<Bytes(const Bytes& in, const System& s)> Make;
    std::size_t Whole;
};

// Bytes of 0xFF or of noise, 1 to nominal - 1 of them, after frame 2: that frame, all in
// place, is kept whatever follows it; with a DIF block written twice in it, it is not.
inline std::vector<Damage> Bytes_Between_Frames(const std::function<std::uint64_t(const System&)>& inside)
{
    constexpr std::uint64_t B = 80;
    std::vector<Damage> damages;
    for (const std::uint64_t length : {std::uint64_t(1), std::uint64_t(79), B, std::uint64_t(3000), std::uint64_t(0)})
        for (const bool noise : {false, true})
            for (const bool doubled : {false, true}) {
                const std::string count = length == 0 ? "nominal - 1" : std::to_string(length);
                const std::string name = count + " bytes of " + (noise ? "noise" : "0xFF") + " after a frame"
                                         + (doubled ? " with a DIF block written twice" : "");
                damages.push_back({name, [=](const Bytes& in, const System& s) {
                                       const std::uint64_t n = length == 0 ? s.Frame - 1 : length;
                                       const Bytes filler = noise ? Noise(std::size_t(n), 4) : Bytes(n, 0xFF);
                                       if (!doubled)
                                           return Inserted(in, 3 * s.Frame, filler);
                                       const Bytes grown = Inserted(in, inside(s), Copy_Of(in, inside(s), B));
                                       return Inserted(grown, 3 * s.Frame + B, filler);
                                   },
                                   std::size_t(doubled ? 4 : 5)});
            }
    return damages;
}

inline std::vector<Damage> Whole_Frame_Damages(const std::function<std::uint64_t(const System&)>& inside)
{
    constexpr std::uint64_t B = 80;
    return {
        {"1 byte inserted in a frame", [=](const Bytes& in, const System& s) { return Inserted(in, inside(s), Bytes(1, 0)); }, 4},
        {"79 bytes inserted in a frame",
         [=](const Bytes& in, const System& s) { return Inserted(in, inside(s), Bytes(79, 0x55)); }, 4},
        {"80 bytes inserted in a frame",
         [=](const Bytes& in, const System& s) { return Inserted(in, inside(s), Bytes(80, 0xE0)); }, 4},
        {"1000 bytes inserted in a frame",
         [=](const Bytes& in, const System& s) { return Inserted(in, inside(s), Bytes(1000, 0xE0)); }, 4},
        {"144000 bytes inserted in a frame",
         [=](const Bytes& in, const System& s) { return Inserted(in, inside(s), Noise(144000, 1)); }, 4},
        {"a DIF block written twice",
         [=](const Bytes& in, const System& s) { return Inserted(in, inside(s), Copy_Of(in, inside(s), B)); }, 4},
        {"a DIF block removed", [=](const Bytes& in, const System& s) { return Erased(in, inside(s), B); }, 4},
        {"a DIF sequence removed", [=](const Bytes& in, const System& s) { return Erased(in, s.Frame + 3 * 12000, 12000); }, 4},
        // Less than a frame between two frames: the frame before, all in place, is kept.
        {"garbage between frames", [=](const Bytes& in, const System& s) { return Inserted(in, 3 * s.Frame, Noise(500, 2)); }, 5},
        {"0xFF filler between frames",
         [=](const Bytes& in, const System& s) { return Inserted(in, 3 * s.Frame, Bytes(700000, 0xFF)); }, 5},
        {"a truncated last frame", [=](const Bytes& in, const System&) { return Bytes(in.begin(), in.end() - 1000); }, 4},
        {"a last frame followed by 100 bytes of zeros",
         [=](const Bytes& in, const System&) { return Inserted(in, in.size(), Bytes(100, 0)); }, 5},
        {"2 MB of junk without a frame start between two good stretches",
         [=](const Bytes& in, const System& s) { return Inserted(in, 3 * s.Frame, Noise(2000000, 3)); }, 5},
        {"then two frames of the other frame rate",
         [=](const Bytes& in, const System& s) {
             Bytes out = in;
             const Bytes other = Generate({"--system", s.Other, "--frames", "2"});
             out.insert(out.end(), other.begin(), other.end());
             return out;
         }, 5},
        // Regression: a frame of another system that damage had made as long as a frame
        // of this one was written.
        {"then a frame of the other frame rate damaged to the nominal length",
         [=](const Bytes& in, const System& s) {
             Bytes other = Generate({"--system", s.Other, "--frames", "2"});
             const std::uint64_t at = s.Other_Frame / 4 * 3; // in the last channel
             other = s.Frame > s.Other_Frame ? Inserted(other, at, Bytes(s.Frame - s.Other_Frame, 0xE0))
                                             : Erased(other, at, s.Other_Frame - s.Frame);
             Bytes out = in;
             out.insert(out.end(), other.begin(), other.end());
             return out;
         }, 5},
        // Damage inside a frame of the right length is not the tool's to judge.
        {"a header block written over a video block",
         [=](const Bytes& in, const System& s) {
             Bytes out = in;
             std::copy(in.begin() + std::ptrdiff_t(2 * s.Frame), in.begin() + std::ptrdiff_t(2 * s.Frame + B),
                       out.begin() + std::ptrdiff_t(2 * s.Frame + 71 * B));
             return out;
         }, 5},
    };
}

inline std::vector<Damage> Damages()
{
    // A place in the last channel of frame 2 (damage in channel 0 of a 50 Mbit/s frame
    // also moves the start of channel 1, and with it the frame's nominal length).
    const auto inside = [](const System& s) { return 2 * s.Frame + s.Frame / 4 * 3; };
    std::vector<Damage> damages = Whole_Frame_Damages(inside);
    const std::vector<Damage> between = Bytes_Between_Frames(inside);
    damages.insert(damages.end(), between.begin(), between.end());
    return damages;
}

// The four systems, each with the system of the other frame rate at the same bit rate.
inline std::vector<System> Systems()
{
    return {
        {"pal", "ntsc", 144000, 120000},
        {"ntsc", "pal", 120000, 144000},
        {"pal50", "ntsc50", 288000, 240000},
        {"ntsc50", "pal50", 240000, 288000},
    };
}

} // namespace DvDamage
