// File_Id3v2: one ID3v2 tag (major versions 2, 3 and 4; id3.org informal standards
// ID3v2.2, ID3v2.3.0 and ID3v2.4.0), read as a child parser fed exactly the tag's bytes
// by its host (the tag handling of the audio files, a RIFF "ID3 " chunk). It writes
// General stream 0 and Audio stream 0, which the host merges.
//
// Its parts: the tag and frame headers, unsynchronisation and the date composition
// (File_Id3v2.cpp), the frame table (File_Id3v2_Table.cpp), the frame readers
// (File_Id3v2_Frames.cpp) and the mapping of a frame to its field
// (File_Id3v2_Write.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/File__Analyze.h"
#include "util/TextList.h"

namespace QuorvintaLib {

// The name of an ID3v2 picture type (APIC), empty for types without a name; the FLAC
// picture block and the Vorbis comment picture use the same numbering.
WideText PictureType_Name(std::uint8_t type);

class File_Id3v2 : public File__Analyze {
public:
    File_Id3v2();

    // The frames bigger than this cannot be buffered whole (the framework's held-back
    // limit, raised from its default for embedded pictures).
    static constexpr std::uint64_t Held_Back_Limit = 8u * 1024 * 1024;
    // The element id of the padding (all bits set in the low 32 bits).
    static constexpr std::uint64_t Padding_Id = 0xFFFFFFFFu;

    void On_Populate_Streams() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // One row of the frame table (File_Id3v2_Table.cpp).
    using Frame_Reader = void (File_Id3v2::*)();
    enum class Frame_Rule : std::uint8_t {
        Plain,       // the text to the field
        Genre,       // "(n)" to n; "0" and "255" dropped
        Split,       // "position/total" to the field and Total_Field
        Timestamp,   // Normalise_Timestamp
        Year,        // the date parts (On_Populate_Streams composes them)
        Day_Month,   // 'DDMM', else Timestamp into the field
        Hour_Minute, // 'HHMM', else the text into the field
        Yes,         // the field set to "Yes"
        Described,   // the description names the field, the text is its value
        Described_Special, // Described, after the special TXXX descriptions
        Not_Written,
    };
    struct Frame_Row {
        std::uint32_t Id;    // versions 3 and 4; 0 when the frame has none
        std::uint32_t Id_V2; // version 2; 0 when the frame has none
        Frame_Reader Reader;
        Frame_Rule Rule;
        const char* Field;   // General unless Audio
        bool Audio;
        const char* Total_Field; // Split: the total; else null
    };
    // The row of a frame id of the given major version; null for frames passed over.
    static const Frame_Row* Find_Frame(std::uint8_t major_version, std::uint64_t id);

    // The frame readers (File_Id3v2_Frames.cpp).
    void Read_Text_Frame();
    void Read_Url_Frame();
    void Read_Described_Text();
    void Read_WXXX();
    void Read_APIC();
    void Read_COMM();
    void Read_RGAD();
    void Read_PRIV();
    void Read_USLT();
    void Read_TXXX();
    void Read_SYLT();

    // Maps the current frame to its field and writes it (File_Id3v2_Write.cpp).
    void Write_Frame_Field();
    // The ID3v2.4 time stamp 'yyyy-MM-ddTHH:mm:ss' as "UTC yyyy-MM-dd HH:mm:ss"; texts of
    // 8 characters or fewer as they are.
    static WideText Normalise_Timestamp(const WideText& text);

    WideText Frame_Text;
    OrnLib::TextList Frame_Texts;
    WideText Year, Month, Day, Hour, Minute;
    std::uint64_t Tag_Size_Left = 0;
    std::uint8_t Major_Version = 0;
    bool Unsynchronisation = false;
    bool Frame_Unsynchronisation = false;
    bool Frame_Data_Length = false;

private:
    // Set by the frame header for its body.
    std::uint64_t Frame_Header_Size = 0;
    std::uint64_t Frame_Body_Size = 0;
    bool Frame_Unreadable = false; // compressed or encrypted: not text
    std::vector<std::uint8_t> Clean_Body; // a body without its unsynchronisation bytes

    void Open_Padding();
    void Read_Frame_Content();
    // Reads the description of a frame in `encoding` into Frame_Texts[0] and moves past
    // it and its terminator by the byte length that encoding gives the text.
    void Read_Description_By_Length(std::uint8_t encoding);
    void Take_Text_In(std::uint8_t encoding, std::uint64_t length, WideText& out);
    void Write_Described();
    bool Write_Special_Description();
    void Write_Ruled_Text(const Frame_Row& row, const WideText& text);
};

} // namespace QuorvintaLib
