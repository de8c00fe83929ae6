#include "parsers/image_archive/File_Iso9660.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t System_Area = 32768;

// The fields of the primary volume descriptor up to the volume creation date, each passed.
constexpr std::uint8_t Descriptor_Fields[] = {
    1, 5, 1, 1, 32, 32, 8, 8, 32, 4, 4, 4, 8, 4, 4, 4, 4, 34, 128, 128, 128, 128, 37, 37, 37, 17,
};

} // namespace

bool File_Iso9660::Check_File_Header()
{
    if (!Expect_Signature(65536, System_Area, "\x01" "CD001"))
        return false;
    Confirm_Format();
    return true;
}

void File_Iso9660::Read_Probe()
{
    Pass_Bytes(System_Area);
    for (std::size_t i = 0; i < sizeof Descriptor_Fields; ++i) {
        if (i == 7) {
            std::uint32_t blocks; // volume space size, little-endian half (not used)
            Take_U32_LE(blocks);
            Pass_Bytes(4);
            continue;
        }
        Pass_Bytes(Descriptor_Fields[i]);
    }
    Pass_To_File_End();
    Name_Format(u"ISO 9660");
}

} // namespace QuorvintaLib
