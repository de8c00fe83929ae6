#include "parsers/image_archive/File_Tar.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Block_Bytes = 512;  // the whole header block, which the checksum covers
constexpr std::uint64_t Checksum_Offset = 148;
constexpr std::uint64_t Checksum_Size = 8;

} // namespace

void File_Tar::Read_Probe()
{
    if (Input_Size != All_Ones && Sat_Sub(Input_Size, Input_Position()) < Block_Bytes) {
        Refuse_Format();
        return;
    }
    if (Element_Length < Block_Bytes) {
        Ask_More_Data();
        return;
    }
    WideText name, checksum_text, link_name;
    std::uint8_t type_flag;
    Take_Text_Local(100, name);
    Pass_Bytes(8);  // mode
    Pass_Bytes(8);  // owner
    Pass_Bytes(12); // group
    Pass_Bytes(12); // size
    Pass_Bytes(8);  // modification time
    Take_Text_Local(Checksum_Size, checksum_text);
    Take_U8(type_flag);
    Take_Text_Local(100, link_name);
    // The checksum covers the whole block (POSIX.1 ustar): the ustar fields after the
    // link name count too.
    const std::uint8_t* header = Buffer + Parse_Offset;
    std::uint32_t unsigned_sum = 256; // the checksum bytes, counted as spaces
    std::int32_t signed_sum = 256;
    for (std::uint64_t i = 0; i < Block_Bytes; ++i) {
        if (i >= Checksum_Offset && i < Checksum_Offset + Checksum_Size)
            continue;
        unsigned_sum += header[i];
        signed_sum += static_cast<std::int8_t>(header[i]);
    }
    Pass_To_File_End();
    if (!Current_Element_Is_Sound())
        return;
    const std::uint32_t checksum = checksum_text.Parse_U32(8);
    if (checksum != unsigned_sum && std::int64_t(checksum) != signed_sum) {
        Refuse_Format();
        return;
    }
    Name_Format(u"Tar");
}

} // namespace QuorvintaLib
