// make_lxf: writes an LXF file for tests (see make_lxf --help).
#include "tools/make_lxf_lib.h"

#include <cstdio>
#include <string>
#include <vector>

// Turns the command line into options, loads the DV input they name, then generates the packets
// into the output file; a failed step gives exit code 1.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    LxfGen::Options options;
    std::string error = LxfGen::Parse_Args(args, options);
    if (error.empty())
        error = LxfGen::Load_Dv(options);
    if (!error.empty()) {
        std::fprintf(stderr, "make_lxf: %s (make_lxf --help for the options)\n", error.c_str());
        return 1;
    }
    // Parsing accepts help without an output name, so this must return before fopen.
    if (options.help) {
        std::fputs(LxfGen::Help_Text().c_str(), stdout);
        return 0;
    }
    std::FILE* out = std::fopen(options.output.c_str(), "wb");
    if (!out) {
        std::perror(("make_lxf: " + options.output).c_str());
        return 1;
    }
    bool ok = true;
    // The callback cannot stop Write_File, so after a short write it ignores the remaining pieces.
    LxfGen::Write_File(options, [&](const std::uint8_t* data, std::size_t size) {
        if (ok && std::fwrite(data, 1, size, out) != size)
            ok = false;
    });
    // Closing flushes buffered bytes, so a full disk may show only here.
    if (std::fclose(out) != 0)
        ok = false;
    if (!ok) {
        std::fprintf(stderr, "make_lxf: cannot write %s\n", options.output.c_str());
        return 1;
    }
    return 0;
}
