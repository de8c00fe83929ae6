// The DV frame extractor behind `korrundane In Out`: it checks that In is raw DV of
// one of the four nominal bit rates, then copies every frame of the nominal size into
// the new file Out, back to back, printing the position reached after each frame.
#pragma once

#include "util/DiskFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Korrundane {

// What the receiver writes to: registered as the receiver's user value.
struct Frame_Target {
    std::uint64_t Frame_Size = ~std::uint64_t(0);  // nominal frame size in bytes
    std::uint64_t Input_Size = ~std::uint64_t(0);  // size of In, from General "FileSize"
    OrnLib::DiskFile Output;                       // Out, created new
    bool Write_Failed = false;                     // a frame could not be written whole
    std::FILE* Progress = stdout;                  // where the progress lines go
    // Frame bytes not yet written: Out is written in runs of a fixed size, which may
    // end inside a frame, since one write per frame costs more than the copy itself.
    // `Flush_Output` writes them.
    std::vector<unsigned char> Pending;
};

// Writes the bytes kept in `Pending` to Out; false (and Write_Failed) when they could
// not all be written.
bool Flush_Output(Frame_Target& target);

// The event receiver: takes only the version-3 payload record of a top-level parser
// (the shorter copies of the same frame that follow are ignored).
void On_Event(const unsigned char* record, std::uint32_t size, void* user);

// Appends the payload to Out when it is a whole frame of the nominal frame size, then
// prints the position of the frame in In as a percentage.
void Write_Frame_And_Progress(const unsigned char* record, Frame_Target& target);

// The frame size of the DV system of an overall bit rate; all ones for a bit rate
// that is not accepted.
std::uint64_t Frame_Size_Of_Bit_Rate(std::uint64_t bit_rate);

// The text that registers On_Event with `target` as its user value.
std::string Registration_Text(const Frame_Target& target);

// The whole program: arguments, checks, the two analyses. Returns the exit code.
int Run(int argc, const char* const* argv);

} // namespace Korrundane
