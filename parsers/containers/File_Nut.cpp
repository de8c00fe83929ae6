#include "parsers/containers/File_Nut.h"

#include <cstring>

namespace QuorvintaLib {

namespace {

// The main startcode is preceded by this text and a zero byte (NUT specification 3.1).
constexpr char Signature[] = "nut/multimedia container";
constexpr std::uint64_t Signature_Size = sizeof Signature; // with its zero byte

} // namespace

File_Nut::File_Nut() { Parser_Name = u"Nut"; }

void File_Nut::Read_File_Header()
{
    Push_Element();
    std::string signature;
    Take_Bytes_Narrow(Signature_Size, signature);
    Pop_Element();
    if (!Current_Element_Is_Sound())
        return;
    if (signature.size() != Signature_Size || std::memcmp(signature.data(), Signature, Signature_Size) != 0) {
        Refuse_Format();
        return;
    }
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"Nut");
    Enough_Seen();
}

} // namespace QuorvintaLib
