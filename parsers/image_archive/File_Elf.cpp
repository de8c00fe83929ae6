/*
 * Recognises an ELF object by its four magic bytes, then reads the 16-byte identification and the
 * three header fields after it. The identification gives the byte order for those fields. Nothing
 * is confirmed or written until the reads prove sound and the two version values, where both were
 * read, agree. The type and machine codes are then turned into names through the two tables.
 */
#include "parsers/image_archive/File_Elf.h"

#include <iterator>

namespace QuorvintaLib {

namespace {

struct Code_Name {
    std::uint16_t Code;
    const char16_t* Name;
};

// e_machine values of the System V ABI.
constexpr Code_Name Elf_MachineNames[] = {
    {1, u"AT&T WE 32100"}, {2, u"SUN SPARC"}, {3, u"Intel i386"}, {4, u"Motorola m68k"}, {5, u"Motorola m88k"},
    {7, u"Intel i860"}, {8, u"MIPS R3000"}, {9, u"IBM System/370"}, {10, u"MIPS R3000"}, {15, u"HPPA"},
    {17, u"Fujitsu VPP500"}, {18, u"Sun v8plus"}, {19, u"Intel i960"}, {20, u"PowerPC"}, {21, u"PowerPC 64-bit"},
    {22, u"IBM S390"}, {36, u"NEC V800"}, {37, u"Fujitsu FR20"}, {38, u"TRW RH-32"}, {39, u"Motorola RCE"},
    {40, u"ARM"}, {41, u"DEC Alpha"}, {42, u"Hitachi SH"}, {43, u"SPARC v9 64-bit"}, {44, u"Siemens Tricore"},
    {45, u"Argonaut RISC Core"}, {46, u"Hitachi H8/300"}, {47, u"Hitachi H8/300H"}, {48, u"Hitachi H8S"},
    {49, u"Hitachi H8/500"}, {50, u"Intel IA64"}, {51, u"Stanford MIPS-X"}, {52, u"Motorola Coldfire"},
    {53, u"Motorola M68HC12"}, {54, u"Fujitsu MMA"}, {55, u"Siemens PCP"}, {56, u"Sony nCPU"},
    {57, u"Denso NDR1"}, {58, u"Motorola Start*Core"}, {59, u"Toyota ME16"}, {60, u"STMicroelectronic ST100"},
    {61, u"Advanced Logic Corp. Tinyj"}, {62, u"AMD x86-64"}, {63, u"Sony DSP"}, {66, u"Siemens FX66"},
    {67, u"STMicroelectronics ST9+"}, {68, u"STmicroelectronics ST7"}, {69, u"Motorola MC68HC16"},
    {70, u"Motorola MC68HC11"}, {71, u"Motorola MC68HC08"}, {72, u"Motorola MC68HC05"},
    {73, u"Silicon Graphics SVx"}, {74, u"STMicroelectronics ST19"}, {75, u"DEC VAX"},
    {76, u"Axis Communications 32-bit"}, {77, u"Infineon Technologies 32-bit"}, {78, u"Element 14 64-bit"},
    {79, u"LSI Logic 16-bit"}, {80, u"Educational 64-bit processor"},
    {81, u"Harvard University machine-independent"}, {82, u"SiTera Prism"}, {83, u"Atmel AVR 8-bit"},
    {84, u"Fujitsu FR30"}, {85, u"Mitsubishi D10V"}, {86, u"Mitsubishi D30V"}, {87, u"NEC v850"},
    {88, u"Mitsubishi M32R"}, {89, u"Matsushita MN10300"}, {90, u"Matsushita MN10200"}, {91, u"picoJava"},
    {92, u"OpenRISC 32-bit"}, {93, u"ARC Cores Tangent-A5"}, {94, u"Tensilica Xtensa"},
};

constexpr Code_Name Elf_TypeNames[] = {
    {1, u"Relocatable"}, {2, u"Executable"}, {3, u"Shared object"}, {4, u"Core"},
};

// Searches the table row by row. A code without a row, such as machine 6, gives an empty text and
// not null. The array is taken by reference so that its length comes from its type.
template <std::size_t N> const char16_t* Name_Of(const Code_Name (&table)[N], std::uint16_t code)
{
    for (const Code_Name& row : table)
        if (row.Code == code)
            return row.Name;
    return u"";
}

// Marks a type or machine that was not read; neither table has a row for it.
constexpr std::uint16_t Not_Read = 0xFFFF;

} // namespace

// The literal is split because E is a hexadecimal digit: in one piece, the escape would run on and
// take it in.
bool File_Elf::Check_File_Header() { return Expect_Signature(4, 0, "\x7F" "ELF"); }

void File_Elf::Read_Probe()
{
    std::uint8_t file_class, encoding, version, os_abi, abi_version;
    Pass_Bytes(4); // magic
    Take_U8(file_class);
    Take_U8(encoding);
    Take_U8(version);
    Take_U8(os_abi);
    Take_U8(abi_version);
    Pass_Bytes(7); // padding of the identification
    std::uint16_t type = Not_Read;
    std::uint16_t machine = Not_Read;
    std::uint32_t e_version = 0;
    bool version_read = false;
    // 1 is little-endian, 2 big-endian. With another value the three fields stay unread, and the
    // file can still be named ELF, without type or machine.
    if (encoding == 1) {
        Take_U16_LE(type);
        Take_U16_LE(machine);
        Take_U32_LE(e_version);
        version_read = true;
    } else if (encoding == 2) {
        Take_U16_BE(type);
        Take_U16_BE(machine);
        Take_U32_BE(e_version);
        version_read = true;
    }
    Pass_To_File_End();
    if (!Current_Element_Is_Sound())
        return;
    // The version byte of the identification must equal the 32-bit header field: 1 and 1 pass, 1
    // and 2 refuse the file. Without version_read, an unknown byte order would compare the initial
    // 0.
    if (version_read && e_version != version) {
        Refuse_Format();
        return;
    }
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"ELF");
    if (type != Not_Read)
        Put_Field_Named(Stream_General, 0, "Format_Profile", Name_Of(Elf_TypeNames, type));
    if (machine != Not_Read)
        Put_Field_Named(Stream_General, 0, "Format_Profile", Name_Of(Elf_MachineNames, machine));
    Probe_Read = true;
    Enough_Seen();
}

} // namespace QuorvintaLib
