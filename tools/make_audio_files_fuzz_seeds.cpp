// Writes the seeds of the small audio files fuzz target (fuzz/Audio_Files_Fuzz_Input.h):
// the head of Fuzz_Support::Begin (mode, block size, choice), then a file of the test
// writer or, for the damaged seeds, the edits applied to the writer's file.
//     build/tools/make_audio_files_fuzz_seeds tests/fixtures/audio/files_fuzz
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/parsers/audio/Audio_File_Writer.h"

using namespace AudioFileTest;

namespace {

std::string Directory;

void out(const char* name, unsigned char mode, unsigned char step, unsigned char choice, const Bytes& b)
{
    std::ofstream f(Directory + "/" + name, std::ios::binary);
    f.put(char(mode));
    f.put(char(step));
    f.put(char(choice));
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_audio_files_fuzz_seeds DIRECTORY\n");
        return 2;
    }
    Directory = argv[1];
    out("seed-amr", 0, 0, 0, Amr_File("#!AMR\n", std::vector<std::uint8_t>(40, 7)));
    out("seed-amr-wb", 0, 3, 0, Amr_File("#!AMR-WB\n", {1, 2, 3}));
    out("seed-it", 0, 7, 2, Impulse_Tracker({}));
    out("seed-mod", 0, 0, 3, Module("fLT8"));
    out("seed-s3m", 0, 13, 4, Scream_Tracker_3({}));
    out("seed-xm", 0, 1, 5, Extended_Module({}));
    out("seed-twinvq", 0, 5, 6, Twin_Standard());
    Bytes vob = Vob_Lpcm(0, 0, 2, 400);
    out("seed-vob", 0x08, 0, 7, vob);
    out("seed-evob-20", 0x09, 0, 8, Vob_Lpcm(1, 0, 2, 400));
    out("seed-m2ts", 0x08, 0, 9, Bd_Lpcm(9, 1, 2, 720, 720));
    out("seed-damaged-it", 0x02, 1, 2, Bytes{0, 0, 0x20, 0xFF, 1, 0, 0x21, 0xFF});
    out("seed-damaged-twinvq", 0x02, 0, 6, Bytes{0, 0, 0x14, 0xFF, 1, 0, 0x17, 0xFF});
    out("seed-damaged-bd", 0x0B, 0, 9, Bytes{0, 0, 0, 0x02, 0});
}
