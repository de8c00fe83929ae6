// make_dv: writes a raw DV stream for tests (see make_dv --help).
#include "tools/make_dv_lib.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    DvGen::Options options;
    // An empty string means success, and a parse error is reported before the help flag is looked
    // at.
    std::string error = DvGen::Parse_Args(args, options);
    if (!error.empty()) {
        std::fprintf(stderr, "make_dv: %s (make_dv --help for the options)\n", error.c_str());
        return 1;
    }
    if (options.help) {
        std::fputs(DvGen::Help_Text().c_str(), stdout);
        return 0;
    }
    std::FILE* out = std::fopen(options.output.c_str(), "wb");
    if (!out) {
        std::perror(("make_dv: " + options.output).c_str());
        return 1;
    }
    bool ok = true;
    DvGen::Write_Stream(options, [&](const uint8_t* data, size_t size) {
        // The callback returns nothing, so it cannot stop Write_Stream; after one short write, ok
        // stays false and later chunks are skipped.
        if (ok && std::fwrite(data, 1, size, out) != size)
            ok = false;
    });
    // fclose flushes what stdio still buffers, so a full disk may show up only here; ok must be
    // tested after it.
    if (std::fclose(out) != 0)
        ok = false;
    if (!ok) {
        std::fprintf(stderr, "make_dv: cannot write %s\n", options.output.c_str());
        return 1;
    }
    return 0;
}
