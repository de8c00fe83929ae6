#include "parsers/image_archive/File_Mz.h"

namespace QuorvintaLib {

namespace {

struct Machine_Name {
    std::uint16_t Machine;
    const char16_t* Name;
};

// IMAGE_FILE_MACHINE values of the PE/COFF specification.
constexpr Machine_Name Pe_MachineNames[] = {
    {0x014C, u"Intel i386"}, {0x014D, u"Intel i860"}, {0x0162, u"MIPS R3000"}, {0x0166, u"MIPS R4000"},
    {0x0183, u"DEC Alpha"},  {0x0200, u"Intel IA64"}, {0x8664, u"AMD x86-64"},
};

const char16_t* Machine_Name_Of(std::uint16_t machine)
{
    for (const Machine_Name& row : Pe_MachineNames)
        if (row.Machine == machine)
            return row.Name;
    return u"";
}

constexpr std::uint32_t Pe_Signature = 0x50450000; // "PE" 0 0
constexpr std::uint16_t Characteristic_Executable = 0x0002;
constexpr std::uint16_t Characteristic_Dll = 0x2000;

} // namespace

bool File_Mz::Check_File_Header() { return Expect_Signature(2, 0, "MZ"); }

void File_Mz::Read_Probe()
{
    std::uint32_t pe_offset;
    Pass_Bytes(2);  // "MZ"
    Pass_Bytes(58); // the rest of the DOS header
    Take_U32_LE(pe_offset);
    if (!Current_Element_Is_Sound())
        return;
    // The PE header: ahead of the DOS header, or (an offset below 64) back inside it.
    if (pe_offset > Element_Length) {
        // Not yet held: wait while the file goes on. Past its end there is nothing to
        // read, and waiting for the end would only read the whole file.
        if (Input_Size != All_Ones && pe_offset >= Sat_Sub(Input_Size, Input_Position()))
            Refuse_Format();
        else
            Ask_More_Data();
        return;
    }
    Element_Cursor = pe_offset;

    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::uint32_t time_stamp = 0;
    std::uint32_t signature = 0;
    Look_U32_BE(signature);
    if (signature == Pe_Signature) {
        Pass_Bytes(4);
        Take_U16_LE(machine);
        Pass_Bytes(2); // number of sections
        Take_U32_LE(time_stamp);
        Pass_Bytes(4); // symbol table pointer
        Pass_Bytes(4); // number of symbols
        Pass_Bytes(2); // optional header size
        Take_U16_LE(characteristics);
    }
    Pass_To_File_End();
    if (!Current_Element_Is_Sound())
        return;
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"MZ");
    if (characteristics & Characteristic_Dll)
        Put_Field_Named(Stream_General, 0, "Format_Profile", u"DLL");
    else if (characteristics & Characteristic_Executable)
        Put_Field_Named(Stream_General, 0, "Format_Profile", u"Executable");
    Put_Field_Named(Stream_General, 0, "Format_Profile", Machine_Name_Of(machine));
    if (time_stamp != 0)
        Put_Field_Named(Stream_General, 0, "Encoded_Date", WideText().Format_Date_S1970(time_stamp));
    Probe_Read = true;
    Enough_Seen();
}

} // namespace QuorvintaLib
