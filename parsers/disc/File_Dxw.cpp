/*
 * Turns an XML clip index into linked-file entries. Check_File_Header loads the document, tests
 * the root element and its namespace, accepts the format, then adds an entry for each clip child
 * in document order, with Kind_Of_Type choosing the stream category.
 */
#include "parsers/disc/File_Dxw.h"

#include "parsers/disc/Xml_List_Text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace QuorvintaLib {

namespace {

StreamCategory Kind_Of_Type(const char* type)
{
    // Matching is exact and case-sensitive: "video" gives Stream_Video, while "Video", an unknown
    // word or a missing attribute ends at Stream_None.
    static const struct {
        const char* Type;
        StreamCategory Kind;
    } Kinds[] = {{"video", Stream_Video}, {"audio", Stream_Audio}, {"data", Stream_Text}};
    if (type)
        for (const auto& row : Kinds)
            if (std::strcmp(type, row.Type) == 0)
                return row.Kind;
    return Stream_None;
}

} // namespace

File_Dxw::File_Dxw()
{
    Level_Id_Digits[0] = 8;
    Level_Source_Ids[0] = 0;
}

bool File_Dxw::Check_File_Header()
{
    tinyxml2::XMLDocument document;
    if (!Load_Whole_Xml_File(&document))
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement("indexFile");
    const char* xmlns = Xml_Attribute(root, "xmlns");
    if (!xmlns || std::strcmp(xmlns, "urn:digimetrics-xml-wrapper") != 0) {
        Refuse_Format();
        return false;
    }
    Accept_List(u"DXW");

    for (const tinyxml2::XMLElement* clip = root->FirstChildElement("clip"); clip;
         clip = clip->NextSiblingElement("clip")) {
        Linked_File_Entry entry;
        if (const char* file = Xml_Attribute(clip, "file"))
            entry.File_Names.push_back(Xml_Wide(file));
        entry.Stream_Kind = Kind_Of_Type(Xml_Attribute(clip, "type"));
        if (const char* rate = Xml_Attribute(clip, "framerate")) {
            // strtod gives 0 for text that is no number, so "abc" fails the test below just as "0"
            // does.
            const double value = std::strtod(rate, nullptr);
            // A rate that is not a finite positive number is no rate.
            if (std::isfinite(value) && value > 0)
                entry.Frame_Rate = value;
            // Frame files are gathered only for a clip that has a framerate attribute, even one
            // with an unusable value; they follow the clip's own file name.
            for (const tinyxml2::XMLElement* frame = clip->FirstChildElement("frame"); frame;
                 frame = frame->NextSiblingElement("frame"))
                if (const char* file = Xml_Attribute(frame, "file"))
                    entry.File_Names.push_back(Xml_Wide(file));
        }
        entry.Id = Entry_Number();
        Add_Entry(entry);
    }
    return true;
}

} // namespace QuorvintaLib
