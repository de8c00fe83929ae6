// File_Flv: Flash Video files. A 9-byte file header, then tags, each preceded by the
// size of the tag before it (its PreviousTagSize). The parser reads the header and the
// tag layer, and on a large file walks back from the end along the PreviousTagSize
// chain for the last time stamps (File_Flv.cpp); reads the audio and video tags, their
// codec headers and sub-parsers (File_Flv_Tags.cpp) and the AMF0 script data
// (File_Flv_Amf.cpp); and fills the streams at the end (File_Flv_Fill.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

// One stream kind of an FLV file: index 1 of File_Flv::Streams is video, 2 audio.
struct Flv_StreamRecord {
    static constexpr std::uint32_t No_Time = 0xFFFFFFFF;

    std::unique_ptr<File__Analyze> Parser; // the sub-parser of the stream
    std::uint32_t Tag_Count = 0;           // tags of this kind met
    std::uint32_t First_Time = No_Time;    // ms, of the first timed tag
    std::uint32_t Last_Time = No_Time;     // ms, of the last timed tag
    // The positive differences between consecutive tag time stamps, as their sum and
    // count: only their mean is used, and a list would grow with the file.
    std::uint64_t Duration_Sum = 0;
    std::uint64_t Duration_Count = 0;
    // A tag of this kind went by the sub-parser (fed no more, or jumped over): what it
    // counted is not the stream's.
    bool Missed_Tags = false;
    // The ordinal of the next frame delivered of this kind, counted from the file start
    // in tag order (all ones: not known, after a jump); codec configuration records
    // take none.
    std::uint64_t Next_Ordinal = 0;
};

class File_Flv : public File__Analyze {
public:
    File_Flv();
    ~File_Flv() override;

    // ---- Framework operations ------------------------------------------------------------
    void On_Position_Reset() override;
    void On_Populate_Streams() override; // File_Flv_Fill.cpp
    void On_Conclude() override;         // File_Flv_Fill.cpp
    bool Find_Sync_Point() override;
    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

    // ---- Tag bodies (File_Flv_Tags.cpp) -----------------------------------------------------
    void Parse_Video();
    void Parse_Audio();
    void Parse_Real_Media();
    void Parse_Video_H263();
    void Parse_Video_Screen(std::uint8_t version);
    void Parse_Video_Vp6(bool with_alpha);
    void Parse_Video_Avc();
    void Parse_Audio_Mpega();
    void Parse_Audio_Aac();

    // ---- Script data (File_Flv_Amf.cpp) -----------------------------------------------------
    void Parse_Script();
    // One AMF0 value, applied under `name`.
    void Parse_Amf_Value(const std::string& name);
    // A property: its 16-bit name length, its name and its value, named `prefix` + name.
    void Parse_Amf_Property(const std::string& prefix = std::string());

    // ---- Fill (File_Flv_Fill.cpp) ------------------------------------------------------------
    // The duration of the record's kind (1 video, 2 audio) from its time stamps.
    void Finish_Duration(std::size_t index);

    // ---- State ---------------------------------------------------------------------------------
    std::array<Flv_StreamRecord, 3> Streams; // index 0 is never used
    bool Video_Wanted = false;               // video tags are still analysed
    bool Audio_Wanted = false;               // audio tags are still analysed
    bool Video_Times_Complete = true;        // no more video time stamps are collected
    std::vector<std::uint32_t> Video_Times;  // video tag time stamps for the frame rate (31 at most)
    std::uint32_t Tag_Time = 0;              // ms, of the last timed tag header read
    std::uint32_t Tag_Stamp = 0;             // ms, the time stamp of the tag being read, whatever it holds
    std::uint8_t Amf_Depth = 0;              // nesting level of AMF objects
    std::map<std::uint8_t, bool> Amf_Ends;   // object-end mark per nesting level
    bool Walking_Back = false;               // the tags are walked backwards from the file end
    bool Metadata_Oversized = false;         // a size in the metadata exceeds or disagrees with the file's
    bool Metadata_Audio_Rate_Given = false;  // the metadata has an "audiodatarate", even of 0
    std::uint32_t Previous_Tag_Size = 0xFFFFFFFF; // the last PreviousTagSize read
    double Metadata_Duration = 0;            // ms, from the metadata

    // Bytes between the 9-byte header and the data offset, not read yet.
    std::uint32_t Header_Gap = 0;
    // The header's data offset: where the first PreviousTagSize begins.
    std::uint32_t Data_Offset = 9;
    // Input position of the element being read (its PreviousTagSize).
    std::uint64_t Element_Start = 0;
    // The walk back was started: it is never started again, even after it was left for
    // reading forward near the end.
    bool Walk_Back_Started = false;
    // AMF values nested inside each other in the script tag being read: objects, typed
    // objects and arrays alike.
    std::uint32_t Amf_Nesting = 0;

    // Deepest nesting of AMF values read; the rest of a tag nested deeper is skipped.
    static constexpr std::uint32_t Amf_Nesting_Limit = 32;

private:
    // (F) and (W) of the tag layer, and leaving the walk back for reading forward from
    // `distance` bytes before the file end (File_Flv.cpp).
    void Forward_Check();
    void End_Element();
    void Walk_Back_Step();
    // The end of a picture-size reader: the size, when the picture header was sound
    // (File_Flv_Tags.cpp).
    void Picture_Size_Read(std::uint32_t width, std::uint32_t height);
    // The demux event of a tag's payload, stamped with the tag's time (File_Flv_Tags.cpp).
    void Emit_Tag(Flv_StreamRecord& record, std::uint64_t length, const std::uint8_t* bytes, bool configuration,
                  bool key, std::int32_t composition_time);
    void Leave_Walk_Back(std::uint64_t distance);
    // The number key table of the script data (File_Flv_Amf.cpp).
    void Apply_Amf_Number(const std::string& name, double value);
    void Apply_Amf_String(const std::string& name, const WideText& text, bool long_string);
    // Bytes the current element still holds after the read position.
    std::uint64_t Bytes_Left() const
    {
        return Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0;
    }
};

} // namespace QuorvintaLib
