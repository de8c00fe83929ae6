// The archive and executable probes on written inputs: signatures that are never
// complete, refusals, and the values of the ELF, PE and tar headers.
#include "parsers/image_archive/Image_Archive_Test_Support.h"

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace ImageArchiveTest;

namespace {

// A DOS header whose PE header offset is `pe_offset`, then a PE header at that offset
// when `machine` is not 0.
Bytes Executable(std::uint16_t machine, std::uint16_t characteristics, std::uint32_t time_stamp,
                 std::uint32_t pe_offset = 128)
{
    Bytes out;
    Text(out, "MZ");
    out.resize(60, 0);
    Le(out, pe_offset, 4);
    out.resize(std::max<std::size_t>(pe_offset, out.size()), 0);
    if (machine) {
        Text(out, "PE");
        Le(out, 0, 2);
        Le(out, machine, 2);
        Le(out, 3, 2); // sections
        Le(out, time_stamp, 4);
        Le(out, 0, 8);
        Le(out, 240, 2);
        Le(out, characteristics, 2);
    }
    out.resize(1024, 0x90);
    return out;
}

// The first 512-byte tar header of a file, its checksum written by `checksum`.
Bytes Tar(const std::function<std::string(unsigned)>& checksum)
{
    Bytes out(512, 0);
    const std::string name = "s.png";
    std::copy(name.begin(), name.end(), out.begin());
    const std::string fields = "0000644\0" "0000000\0" "0000000\0" "00000000765\0" "14723016542\0";
    std::copy(fields.begin(), fields.end(), out.begin() + 100);
    out[156] = '0';
    const std::string magic = "ustar  ";
    std::copy(magic.begin(), magic.end(), out.begin() + 257);
    unsigned sum = 256;
    for (std::size_t i = 0; i < 512; ++i)
        if (i < 148 || i >= 156)
            sum += out[i];
    const std::string text = checksum(sum);
    std::copy(text.begin(), text.end(), out.begin() + 148);
    out.resize(2048, 0);
    return out;
}

std::string Octal(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*o", digits, value);
    return text;
}

} // namespace

TEST(Archive_Probes, SignaturesThatNeverComplete)
{
    // The header test waits for bytes that never come: refused at the end.
    const Bytes seven = {'7', 'z', 0xBC, 0xAF, 0x27};
    EXPECT_FALSE(Recognised(Parse(u"7z", seven)));
    Bytes short_iso(65535, 0);
    const std::string cd = "\x01" "CD001";
    std::copy(cd.begin(), cd.end(), short_iso.begin() + 32768);
    EXPECT_FALSE(Recognised(Parse(u"Iso9660", short_iso)));
    short_iso.resize(65536, 0);
    EXPECT_TRUE(Has(General(Parse(u"Iso9660", short_iso)), "Format = ISO 9660"));
}

TEST(Archive_Probes, AceMainHeader)
{
    Bytes ace = {0x12, 0x34, 0x1F, 0x00, 0x00, 0x00, 0x90};
    Text(ace, "**ACE**");
    ace.resize(100, 0);
    EXPECT_TRUE(Has(General(Parse(u"Ace", ace)), "Format = ACE"));
    Bytes at_start;
    Text(at_start, "**ACE**");
    at_start.resize(100, 0);
    EXPECT_FALSE(Recognised(Parse(u"Ace", at_start)));
}

TEST(Archive_Probes, ElfVersionsAndByteOrders)
{
    auto elf = [](std::uint8_t encoding, std::uint32_t e_version, std::uint16_t type, std::uint16_t machine) {
        Bytes out = {0x7F, 'E', 'L', 'F', 1, encoding, 1, 0, 0};
        out.resize(16, 0);
        if (encoding == 2) {
            Be(out, type, 2);
            Be(out, machine, 2);
            Be(out, e_version, 4);
        } else {
            Le(out, type, 2);
            Le(out, machine, 2);
            Le(out, e_version, 4);
        }
        out.resize(300, 0);
        return out;
    };
    EXPECT_TRUE(Has(General(Parse(u"Elf", elf(1, 1, 2, 3))), "Format_Profile = Executable / Intel i386"));
    EXPECT_TRUE(Has(General(Parse(u"Elf", elf(2, 1, 3, 20))), "Format_Profile = Shared object / PowerPC"));
    EXPECT_TRUE(Has(General(Parse(u"Elf", elf(1, 1, 1, 80))),
                    "Format_Profile = Relocatable / Educational 64-bit processor"));
    EXPECT_FALSE(Recognised(Parse(u"Elf", elf(1, 2, 2, 3))));
    // Another byte order: nothing read, nothing to compare.
    const std::string unread = General(Parse(u"Elf", elf(3, 2, 2, 3)));
    EXPECT_TRUE(Has(unread, "Format = ELF"));
    EXPECT_EQ(unread.find("Format_Profile"), std::string::npos);
}

TEST(Archive_Probes, PortableExecutables)
{
    const std::string dll = General(Parse(u"Mz", Executable(0x8664, 0x2022, 0)));
    EXPECT_TRUE(Has(dll, "Format = MZ"));
    EXPECT_TRUE(Has(dll, "Format_Profile = DLL / AMD x86-64"));
    EXPECT_EQ(dll.find("Encoded_Date"), std::string::npos);

    const std::string exe = General(Parse(u"Mz", Executable(0x014C, 0x0102, 1234567890)));
    EXPECT_TRUE(Has(exe, "Format_Profile = Executable / Intel i386"));
    EXPECT_TRUE(Has(exe, "Encoded_Date = UTC 2009-02-13 23:31:30"));

    const std::string dos = General(Parse(u"Mz", Executable(0, 0, 0, 0)));
    EXPECT_TRUE(Has(dos, "Format = MZ"));
    EXPECT_EQ(dos.find("DLL"), std::string::npos);
    EXPECT_EQ(dos.find("Executable"), std::string::npos);

    // A PE header offset past the end of the file: nothing described.
    Bytes beyond = Executable(0, 0, 0, 64);
    beyond[60] = 0xFF;
    beyond[61] = 0xFF;
    EXPECT_FALSE(Recognised(Parse(u"Mz", beyond)));
}

TEST(Archive_Probes, TarChecksums)
{
    // The octal sum followed by a NUL and a space, as old tar writers end it.
    const Bytes nul_space = Tar([](unsigned sum) { return Octal(sum, 6) + std::string("\0 ", 2); });
    EXPECT_TRUE(Has(General(Parse(u"Tar", nul_space)), "Format = Tar"));
    const Bytes plain = Tar([](unsigned sum) { return Octal(sum, 7); });
    EXPECT_TRUE(Recognised(Parse(u"Tar", plain)));
    const Bytes wrong = Tar([](unsigned sum) { return Octal(sum + 1, 7); });
    EXPECT_FALSE(Recognised(Parse(u"Tar", wrong)));
    EXPECT_FALSE(Recognised(Parse(u"Tar", Bytes(256, 0))));
}
