#include "framework/File_Other.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace QuorvintaLib {

namespace {

// Bytes of a magic number, zero bytes included.
template <std::size_t N> constexpr std::string_view Magic(const char (&bytes)[N])
{
    return std::string_view(bytes, N - 1);
}

struct Magic_Test {
    std::uint16_t Offset = 0;
    std::string_view Bytes;
};

struct Magic_Row {
    Magic_Test First;
    Magic_Test Second;                  // unused when empty
    std::uint16_t Needs = 0;            // bytes that must be held, else the row is skipped
    StreamCategory Kind = Stream_General; // General: the General "Format"; else a stream of that kind
    const char16_t* Format = nullptr;
    bool (*Test)(const std::uint8_t* bytes) = nullptr; // in place of the byte tests
    bool Version_At_4 = false;          // General "Format_Version" from byte 4
};

// A "[Script Info]" header in UTF-16 little-endian, without or with byte-order mark.
bool Ssa_Header(const std::uint8_t* b)
{
    return (b[0] == '[' && b[2] == 'S' && b[22] == 'o' && b[24] == ']') ||
           (b[2] == '[' && b[4] == 'S' && b[24] == 'o' && b[26] == ']');
}

// Tested in this order on the bytes at the start of the file; the first row that
// matches decides.
const Magic_Row Magic_Rows[] = {
    {{0, Magic("\xC5\xC6\xCB\xC3")}, {}, 0, Stream_General, u"RISC OS Chunk data"},
    {{0, Magic("\x11\x00\x00\xEF")}, {}, 0, Stream_General, u"RISC OS AIF executable"},
    {{0, Magic("Draw")}, {}, 0, Stream_General, u"RISC OS Draw"},
    {{0, Magic("FONT")}, {}, 0, Stream_General, u"RISC OS Font"},
    {{0, Magic("Maestro\r")}, {}, 0, Stream_General, u"RISC OS music file"},
    {{0, Magic("FC14")}, {}, 0, Stream_General, u"Amiga Future Composer"},
    {{0, Magic("SMOD")}, {}, 0, Stream_General, u"Amiga Future Composer"},
    {{0, Magic("AON4")}, {}, 0, Stream_General, u"Amiga Art Of Noise"},
    {{1, Magic("MUGICIAN")}, {}, 0, Stream_General, u"Amiga Mugician"},
    {{58, Magic("SIDMON I")}, {}, 66, Stream_General, u"Amiga Sidmon"},
    {{0, Magic("Synth4.0")}, {}, 0, Stream_General, u"Amiga Synthesis"},
    {{0, Magic("ARP.")}, {}, 0, Stream_General, u"Amiga Holy Noise"},
    {{0, Magic("BeEp")}, {}, 0, Stream_General, u"Amiga JamCracker"},
    {{0, Magic("COSO")}, {}, 0, Stream_General, u"Amiga Hippel-COSO"},
    {{0, Magic("LSX")}, {}, 0, Stream_General, u"Amiga LZX"},
    {{0, Magic("MOVI")}, {}, 0, Stream_General, u"Silicon Graphics movie"},
    {{10, Magic("Vivo")}, {}, 0, Stream_General, u"Vivo"},
    {{1, Magic("VRML")}, {}, 0, Stream_General, u"VRML"},
    {{0, Magic("HVQM4")}, {}, 0, Stream_General, u"GameCube Movie"},
    {{0, Magic("KW-DIRAC")}, {}, 0, Stream_Video, u"Dirac"},
    {{0, Magic("ustar")}, {}, 0, Stream_General, u"Tar archive"},
    {{1, Magic("MSCB")}, {}, 0, Stream_General, u"MS Cabinet"},
    {{0, Magic(".snd")}, {}, 0, Stream_General, u"SUN Audio"},
    {{0, Magic(".sd\x00")}, {}, 0, Stream_General, u"DEC Audio"},
    {{0, Magic("MThd")}, {}, 0, Stream_General, u"MIDI"},
    {{0, Magic("CTMF")}, {}, 0, Stream_General, u"CMF"},
    {{0, Magic("SBI")}, {}, 0, Stream_General, u"SoundBlaster"},
    {{0, Magic("EMOD")}, {}, 0, Stream_General, u"Ext. MOD"},
    {{0, Magic("BLENDER")}, {}, 0, Stream_General, u"Blender"},
    {{0, Magic("AC10")}, {}, 0, Stream_General, u"AutoCAD"},
    {{0, Magic("\x1F\x9D")}, {}, 0, Stream_General, u"Compress"},
    {{0, Magic("\x1F\x8B")}, {}, 0, Stream_General, u"GZip"},
    {{0, Magic("\x1F\x1E")}, {}, 0, Stream_General, u"Huffman"},
    {{0, Magic("BZh")}, {}, 0, Stream_General, u"BZip2"},
    {{0, Magic("BZ")}, {}, 0, Stream_General, u"BZip1"},
    {{0, Magic("NES")}, {}, 0, Stream_General, u"NES ROM"},
    {{260, Magic("\xCE\xED\x66\x66")}, {}, 264, Stream_General, u"GameBoy"},
    {{256, Magic("SEGA")}, {}, 260, Stream_General, u"MegaDrive"},
    {{640, Magic("EAGN")}, {}, 644, Stream_General, u"SupeMegaDrive"},
    {{640, Magic("EAMG")}, {}, 644, Stream_General, u"SupeMegaDrive"},
    {{0, Magic("\x21\x06\x80\x28")}, {}, 0, Stream_General, u"Dreamcast"},
    {{0, Magic("LCDi")}, {}, 0, Stream_General, u"Dreamcast"},
    {{0, Magic("\x37\x80\x40\x12")}, {}, 0, Stream_General, u"Nintendo64"},
    {{0, Magic("PS-X EXE")}, {}, 0, Stream_General, u"Playstation"},
    {{0, Magic("XBEH")}, {}, 0, Stream_General, u"X-Box"},
    {{0, Magic("XIP0")}, {}, 0, Stream_General, u"X-Box"},
    {{0, Magic("XTF0")}, {}, 0, Stream_General, u"X-Box"},
    {{0, Magic("\x80\x08")}, {}, 0, Stream_General, u"Lynx"},
    // A SubRip file whose first line ends with LF CR: "1", LF, CR, "00:".
    {{0, Magic("1\n\r00:")}, {}, 0, Stream_Text, u"SRT"},
    {{}, {}, 27, Stream_Text, u"SSA", Ssa_Header},
    {{0, Magic("RIFF")}, {8, Magic("AMV ")}, 0, Stream_General, u"AMV"},
    {{0, Magic("RIFF")}, {8, Magic("WEBP")}, 0, Stream_Image, u"WebP"},
    {{0, Magic("\x41\x4D\x56\x97")}, {}, 0, Stream_General, u"MTV"},
    {{0, Magic("Z\x00" "W\x00" "F\x00")}, {}, 0, Stream_Audio, u"ZWF"},
    {{0, Magic("ajkg")}, {}, 0, Stream_Audio, u"Shorten", nullptr, true},
    {{0, Magic("PLVF")}, {}, 0, Stream_General, u"PlayLater Video"},
};

bool Holds(const Magic_Test& test, const std::uint8_t* bytes, std::uint64_t held)
{
    if (test.Bytes.empty())
        return true;
    return test.Offset <= held && test.Bytes.size() <= held - test.Offset &&
           std::memcmp(bytes + test.Offset, test.Bytes.data(), test.Bytes.size()) == 0;
}

bool Matches(const Magic_Row& row, const std::uint8_t* bytes, std::uint64_t held)
{
    if (row.Test)
        return row.Test(bytes);
    return Holds(row.First, bytes, held) && Holds(row.Second, bytes, held);
}

} // namespace

void File_Other::On_Raw_Buffer()
{
    // Once named, the rest of the file is of no interest.
    if (Is_Recognised()) {
        Pass_Rest_Of_Element();
        return;
    }
    if (Parse_Offset > Buffer_Length)
        return;
    const std::uint8_t* bytes = Buffer + Parse_Offset;
    const std::uint64_t held = std::min<std::uint64_t>(Element_Length, Buffer_Length - Parse_Offset);
    // Every magic without a length of its own fits in the first 16 bytes.
    if (held < 16) {
        Ask_More_Data();
        return;
    }

    // A row that looks further than the bytes held is waited for while the input goes
    // on, so that the answer does not depend on how the input arrives in blocks; only
    // an input that ends before the row's bytes passes over it.
    const bool more_to_come = Input_Size != All_Ones && Input_Size > Sat_Add(Input_Position(), held);
    for (const Magic_Row& row : Magic_Rows) {
        if (held < row.Needs) {
            if (more_to_come) {
                Ask_More_Data();
                return;
            }
            continue;
        }
        if (!Matches(row, bytes, held))
            continue;
        Confirm_Format();
        if (row.Version_At_4)
            Put_Field_Named(Stream_General, 0, "Format_Version", WideText::Text_Of_U8(bytes[4]));
        if (row.Kind == Stream_General) {
            Put_Field_Named(Stream_General, 0, "Format", row.Format);
        } else {
            std::int32_t position = Create_Stream(row.Kind);
            if (position >= 0)
                Put_Field_Named(row.Kind, static_cast<std::uint32_t>(position), "Format", row.Format);
        }
        Enough_Seen();
        Pass_Rest_Of_Element();
        return;
    }
    Refuse_Format();
}

} // namespace QuorvintaLib
