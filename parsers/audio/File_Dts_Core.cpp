// File_Dts: the core frame (ETSI TS 102 114 5.3): its header, and in its body the XCh,
// XXCH and X96 extensions that EXT_AUDIO_ID announces.
#include "parsers/audio/File_Dts.h"
#include "parsers/audio/Audio_Frame_Steps.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

// The header with HCRC, and the byte its last field ends in.
constexpr std::uint64_t Core_Header_Longest = 16;

constexpr std::uint32_t Xch_Sync = 0x5A5A5A5A;
constexpr std::uint32_t Xxch_Sync = 0x47004A03;
constexpr std::uint32_t X96_Sync = 0x1D95F262;

// The last position p, p + 4 <= size, where `sync` is found; `size` when none. A pattern
// inside the audio data before the real block is overridden by the later match.
std::uint64_t Last_Match(const std::uint8_t* body, std::uint64_t size, std::uint32_t sync)
{
    std::uint64_t found = size;
    for (std::uint64_t p = 0; p + 4 <= size; ++p)
        if (body[p] == std::uint8_t(sync >> 24) && body[p + 1] == std::uint8_t(sync >> 16)
            && body[p + 2] == std::uint8_t(sync >> 8) && body[p + 3] == std::uint8_t(sync))
            found = p;
    return found;
}

} // namespace

void File_Dts::Read_Core_Header()
{
    if (Element_Length < Core_Header_Longest && !Buffer_Ends_Input(*this)) {
        Ask_More_Data();
        return;
    }
    std::uint32_t sync;
    bool crc_present, extension_audio;
    std::uint16_t fsize;
    std::uint8_t nblks, amode, sfreq, rate, extension_id, lff, vernum, pcmr;
    Take_U32_BE(sync);
    Bits_Start();
    Pass_Bits(1); // FTYPE
    Pass_Bits(5); // SHORT
    Take_Bit(crc_present);
    Take_Bits_U8(7, nblks);
    Take_Bits_U16(14, fsize);
    Take_Bits_U8(6, amode);
    Take_Bits_U8(4, sfreq);
    Take_Bits_U8(5, rate);
    Pass_Bits(5); // MIX, DYNF, TIMEF, AUXF, HDCD
    Take_Bits_U8(3, extension_id);
    Take_Bit(extension_audio);
    Pass_Bits(1); // ASPF
    Take_Bits_U8(2, lff);
    Pass_Bits(1); // HFLAG
    if (crc_present)
        Pass_Bits(16); // HCRC
    Pass_Bits(1); // FILTS
    Take_Bits_U8(4, vernum);
    Pass_Bits(2); // CHIST
    Take_Bits_U8(3, pcmr);
    Pass_Bits(2); // SUMF, SUMS
    Pass_Bits(8); // DIALNORM and the 4 bits before it
    Bits_Stop();
    (void)vernum;
    if (!Current_Element_Is_Sound())
        return;

    Core_Frame_Size = std::uint16_t(fsize + 1);
    Core_Blocks = std::uint8_t(nblks + 1);
    Channel_Arrangement = amode;
    Sampling_Frequency_Code = sfreq;
    Bit_Rate_Code = rate;
    Extension_Audio_Id = extension_id;
    Extension_Audio_Present = extension_audio;
    Lfe_Code = lff;
    Resolution_Code = std::uint8_t(pcmr >> 1);
    Es_Flag = (pcmr & 1) != 0;
    Set_Element_Total_Size(Core_Frame_Size);
    Set_Element_Id(0);
}

void File_Dts::Read_Core_Frame()
{
    Core_Seen = true;
    const std::uint8_t* body = At_Cursor();
    const std::uint64_t size = Element_Length;
    std::uint64_t xch = size, xxch = size, x96 = size;
    const std::uint8_t id = Extension_Audio_Id;
    if (Extension_Audio_Present && size >= 4) {
        if (id == 0 || id == 3)
            xch = Last_Match(body, size, Xch_Sync);
        if (id == 6)
            xxch = Last_Match(body, size, Xxch_Sync);
        if (id == 2 || id == 3)
            x96 = Last_Match(body, size, X96_Sync);
    }
    // The core audio data before the first extension is not read.
    Pass_Bytes(std::min({size, xch, xxch, x96}));

    if (Extension_Audio_Present) {
        // Each block from its sync word; a block whose sync was not found is not read.
        auto read_block = [this](std::uint64_t at, std::uint64_t end, void (File_Dts::*reader)(std::uint64_t)) {
            if (at >= Element_Length || !Current_Element_Is_Sound())
                return;
            if (Element_Cursor < at)
                Pass_Bytes(at - Element_Cursor);
            Pass_Bytes(4);
            (this->*reader)(Sat_Sub(end, Element_Cursor));
        };
        if (id == 2 || id == 3)
            read_block(x96, xch, &File_Dts::Read_X96);
        if (id == 0 || id == 3)
            read_block(xch, size, &File_Dts::Read_Xch);
        if (id == 6)
            read_block(xxch, size, &File_Dts::Read_Xxch);
    }
    Populate_When_Budget_Met();
}

void File_Dts::Read_Xch(std::uint64_t size)
{
    std::uint16_t frame_size;
    std::uint8_t amode;
    Bits_Start();
    Take_Bits_U16(10, frame_size);
    Take_Bits_U8(4, amode);
    Bits_Stop();
    // XChFSIZE counts the whole block from its sync word: one less when it is exactly
    // the rest of the frame and those 6 bytes.
    std::uint64_t field = frame_size;
    if (field == Sat_Sub(Element_Length, Element_Cursor) + 6)
        --field;
    const std::uint64_t skip = field >= 5 ? std::min(Sat_Sub(size, 2), field - 5) : Sat_Sub(size, 2);
    Pass_Bytes(skip);
    if (Current_Element_Is_Sound())
        Extra_Channels = amode;
}

void File_Dts::Read_Xxch(std::uint64_t size)
{
    std::uint8_t channels;
    Bits_Start();
    Pass_Bits(8);
    Take_Bits_U8(2, channels);
    Pass_Bits(6);
    Bits_Stop();
    Pass_Bytes(Sat_Sub(size, 2));
    if (Current_Element_Is_Sound())
        Extra_Channels = channels;
}

void File_Dts::Read_X96(std::uint64_t size)
{
    Bits_Start();
    Pass_Bits(12);
    Pass_Bits(4);
    Bits_Stop();
    Pass_Bytes(Sat_Sub(size, 2));
    if (Current_Element_Is_Sound()) {
        X96_Frequency_Code = 14;
        Profile = "96/24";
    }
}

} // namespace QuorvintaLib
