// A host of File__Tags_Helper for the tag handling's own tests: it recognises the
// signature "HOST" (after any leading tags), reads no audio and uses every helper
// operation where an audio parser does: the tags in its file-header test, the sync check
// on every raw buffer, the jump to the end of the audio (End_Audio_Keep_Tag_Search, or
// Jump_Back_From_End to pass the last N bytes of audio), the stream creation and the
// merge of a kept tag, and the tag sizes in its conclusion.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/File__Analyze.h"
#include "parsers/audio/File__Tags_Helper.h"

namespace TagTest {

class Tags_Test_Host : public QuorvintaLib::File__Analyze, public QuorvintaLib::File__Tags_Helper {
public:
    std::uint64_t Back_Bytes = 0;     // 0: End_Audio_Keep_Tag_Search; else Jump_Back_From_End(Back_Bytes)
    std::uint64_t Header_At = QuorvintaLib::All_Ones;
    std::uint64_t Audio_Bytes = 0;    // audio bytes passed over
    bool Jump_Asked = false;

    Tags_Test_Host()
    {
        Owner = this;
        Parser_Name = u"TagsHost";
    }

    std::uint64_t Left() const { return Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0; }

    bool Check_File_Header() override
    {
        if (!Parse_Tag_Block())
            return false;
        if (Left() < 4)
            return false;
        if (std::memcmp(Buffer + Parse_Offset, "HOST", 4) != 0) {
            Refuse_Format();
            return false;
        }
        return true;
    }
    void Read_File_Header() override
    {
        Header_At = Input_Position();
        Pass_Bytes(4);
        Confirm_Format();
    }
    // The tags, where an audio host checks its sync: they are consumed here, before the
    // element that follows them.
    bool Check_Element_Header() override
    {
        for (;;) {
            bool found = false;
            if (!Check_Sync_Point(0, found))
                return false;
            if (!found && !Tag_In_Progress())
                return true; // audio
            const std::uint64_t before = Parse_Offset;
            if (!Parse_Tag_Block() || Tag_In_Progress() || Parse_Offset == before || Left() == 0)
                return false;
        }
    }
    void Read_Element_Header() override
    {
        if (!Jump_Asked) {
            // The audio is not read: on to its last Back_Bytes bytes, or to the end tags.
            Jump_Asked = true;
            if (Back_Bytes)
                Jump_Back_From_End(Back_Bytes, "audio");
            else
                End_Audio_Keep_Tag_Search("audio");
            Ask_More_Data();
            return;
        }
        const std::uint64_t end = End_Search_Done ? Sat_Sub(Input_Size, End_Tags_Size) : Input_Size;
        const std::uint64_t size = std::min(Element_Length, Sat_Sub(end, Input_Position()));
        if (size == 0) {
            Ask_More_Data();
            return;
        }
        Set_Element_Total_Size(size);
    }
    void Read_Element_Body() override
    {
        Audio_Bytes += Element_Length;
        Element_Cursor = Element_Length;
    }
    void On_Populate_Streams() override
    {
        Ensure_Audio_Stream();
        Put_Field_Named(QuorvintaLib::Stream_General, 0, "Format", u"Host");
        Put_Field_Named(QuorvintaLib::Stream_Audio, 0, "Format", u"Host audio");
        Absorb_Kept_Tag();
    }
    void On_Conclude() override { Add_Tag_Sizes(); }

    // The helper's state, for the tests.
    std::string State() const
    {
        return "header=" + std::to_string(Header_At) + " audio=" + std::to_string(Audio_Bytes)
               + " tags=" + std::to_string(Tags_Bytes) + " leading=" + std::to_string(Leading_Tags_Size)
               + " end=" + std::to_string(End_Tags_Size) + " id3v1=" + std::to_string(Id3v1_Size)
               + " lyrics3=" + std::to_string(Lyrics3_Size) + " lyrics3v2=" + std::to_string(Lyrics3v2_Size)
               + " ape=" + std::to_string(Ape_Size) + " scan_limit=" + std::to_string(Scan_Limit) + "\n";
    }
};

} // namespace TagTest
