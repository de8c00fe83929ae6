// File_P2_Clip: the clip description (CLIP/<clip>.XML) that a P2 camera writes for each
// recording. The General stream carries the clip's id, duration, dates, device, shooting
// place and scenario; the essence files (VIDEO/<clip>.MXF and AUDIO/<clip>NN.MXF beside
// the CLIP folder) are entries of the list, opened and merged. Their names come from the
// description's own file name, never from its content, and are resolved under the card
// folder (the folder holding CLIP, VIDEO and AUDIO).
#pragma once

#include <string>

#include "parsers/disc/File__Linked_List.h"

namespace tinyxml2 {
class XMLElement;
}

namespace QuorvintaLib {

class File_P2_Clip : public File__Linked_List {
public:
    File_P2_Clip();
    bool Check_File_Header() override;

    // The frames per second of a "FrameRate" text ("59.94i", "50i", "25p"...); 0 for none.
    static double Frame_Rate_Of(const std::string& text);
    // A date as written ("2012-04-11T10:22:03+00:00") as the system writes dates
    // ("UTC 2012-04-11 10:22:03"); other offsets stay ("2012-04-11 10:22:03+09:00").
    static WideText Date_Text(WideText text);

private:
    // From the file name ".../CLIP/<6 characters>.<3 characters>": the card folder and
    // the clip name; false for any other name.
    bool Clip_Name_Parts(WideText& card, WideText& clip) const;
    void Read_Duration(const tinyxml2::XMLElement* content);
    void Read_Essences(const tinyxml2::XMLElement* content);
    void Read_Clip_Metadata(const tinyxml2::XMLElement* metadata);
    // An essence entry named `folder` ("VIDEO" or "AUDIO") + "/" + `file`, the file found
    // without regard to case under the card folder.
    void Add_Essence(const WideText& card, const char16_t* folder, const WideText& file, StreamCategory kind,
                     double frame_rate);

    std::uint32_t Audio_Count = 0;
};

} // namespace QuorvintaLib
