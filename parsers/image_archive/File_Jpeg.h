// File_Jpeg: JPEG interchange streams (ITU-T T.81) and JPEG 2000 codestreams
// (ISO/IEC 15444-1), walked marker by marker with one walker. The picture size, bit
// depth, chroma subsampling and colour space come from the frame header (SOF) or the
// image and tile size segment (SIZ), the wavelet filter from the coding style segment
// (COD), the field order from an "AVI1" application segment. The entropy-coded data is
// passed over up to the end-of-image marker and pictures are counted; no pixel is
// decoded. It reads single files, numbered sequences of them, and the frames of Motion
// JPEG and Motion JPEG 2000 tracks.
//
// File_Jpeg.cpp holds the walk, File_Jpeg_Segments.cpp the segment readers.
#pragma once

#include <cstdint>

#include "parsers/image_archive/File__Picture_Sequence.h"

namespace QuorvintaLib {

class File_Jpeg : public File__Picture_Sequence {
public:
    File_Jpeg();

    // Set by creators before the first byte.
    StreamCategory Target_Kind = Stream_Image; // kind of the stream created
    bool Interlaced = false;                   // each codestream is one field of a frame

    std::uint8_t Height_Factor = 1;            // multiplies the JPEG frame-header height
    bool In_Scan_Data = false;                 // between SOS/SOD and the end of its data
    std::uint64_t Scanned_Bytes = 0;           // bytes the end-of-data search looked at

    // ---- Framework operations ------------------------------------------------------------
    void On_Format_Confirmed() override;
    void On_Position_Reset() override;
    bool Check_File_Header() override;
    bool Find_Sync_Point() override;
    bool Verify_Sync_Point() override;
    void On_First_Sync() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // One row of the marker table: the markers from First to Last and their reader
    // (null: passed over by the length).
    struct Marker_Row {
        std::uint16_t First;
        std::uint16_t Last;
        void (File_Jpeg::*Read)();
    };
    static const Marker_Row Marker_Table[];

private:
    // ---- Segments (File_Jpeg_Segments.cpp) -----------------------------------------------
    void Read_Siz();
    void Read_Cod();
    void Read_Sof();
    void Read_Sos();
    void Read_Sod();
    void Read_App0();
    void Read_App0_Avi1();
    void Read_App0_Jfif();
    void Pass_Segment();

    // The size of the entropy-coded data from the buffer offset up to its end marker;
    // false when the element must wait for more of the input.
    bool Find_End_Of_Image(std::uint64_t& size);
    void Count_Picture();
    // Fields are written for the first picture only.
    bool First_Picture() const { return Frame_Count == 0 && Field_Count == 0; }
    // Whether a frame header (SOF or SIZ) of the first picture may still write its
    // fields, counting it when it may. A picture has one: each one written adds an item
    // to every field it writes, and the readable texts of a field are derived again from
    // all its items at each, so that damage or a crafted file repeating the header
    // thousands of times made the analysis run for minutes (a 50 KB file of frame
    // headers took 11 s). The first Most_Frame_Headers are written; the rest are read
    // and passed over.
    bool Take_Frame_Header();
    static constexpr std::uint32_t Most_Frame_Headers = 16;
    std::uint32_t Frame_Headers_Written = 0;
    // A segment whose reads ran past its end, or that holds more than was read.
    bool Segment_Consumed_Exactly();
    // The stream the fields go to, created when there is none.
    std::uint32_t Own_Stream();

    StreamCategory Own_Kind = Stream_None;     // kind of the stream created
    std::uint64_t Scan_Resume = All_Ones;      // input position where the end search resumes
};

} // namespace QuorvintaLib
