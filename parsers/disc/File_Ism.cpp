/*
 * Reads a SMIL document and turns the video and audio elements under its body and switch elements
 * into entries of the linked-file list. Check_File_Header does this in one pass: it loads the XML,
 * refuses a document without a smil root, accepts the list as ISM, then walks the tracks in
 * document order. A file name is entered once, with the id that Read_Decimal gets from the track's
 * parameters.
 */
#include "parsers/disc/File_Ism.h"

#include "parsers/disc/Xml_List_Text.h"

#include <cstring>
#include <set>

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Ism_Parser_Id = 0x62;

// An unsigned decimal number, the whole text: false for anything else or beyond 64 bits.
bool Read_Decimal(const char* text, std::uint64_t& value)
{
    if (!text || !*text)
        return false;
    std::uint64_t result = 0;
    for (; *text; ++text) {
        // The limit is tested before the multiplication, because an unsigned result would wrap
        // silently. After 1844674407370955161 a digit 5 still fits, while a 6 would pass 64 bits
        // and is refused.
        if (*text < '0' || *text > '9' || result > (~std::uint64_t(0) - std::uint64_t(*text - '0')) / 10)
            return false;
        result = result * 10 + std::uint64_t(*text - '0');
    }
    value = result;
    return true;
}

} // namespace

File_Ism::File_Ism()
{
    Level_Id_Digits[0] = 8;
    Level_Source_Ids[0] = Ism_Parser_Id;
}

bool File_Ism::Check_File_Header()
{
    tinyxml2::XMLDocument document;
    if (!Load_Whole_Xml_File(&document))
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement("smil");
    if (!root) {
        Refuse_Format();
        return false;
    }
    Accept_List(u"ISM");

    std::set<WideText> listed;
    for (const tinyxml2::XMLElement* body = root->FirstChildElement("body"); body;
         body = body->NextSiblingElement("body"))
        for (const tinyxml2::XMLElement* group = body->FirstChildElement("switch"); group;
             group = group->NextSiblingElement("switch"))
            for (const tinyxml2::XMLElement* track = group->FirstChildElement(); track;
                 track = track->NextSiblingElement()) {
                const bool video = std::strcmp(track->Name(), "video") == 0;
                if (!video && std::strcmp(track->Name(), "audio") != 0)
                    continue;
                Linked_File_Entry entry;
                entry.Stream_Kind = video ? Stream_Video : Stream_Audio;
                if (const char* source = Xml_Attribute(track, "src"))
                    entry.File_Names.push_back(Xml_Wide(source));
                for (const tinyxml2::XMLElement* param = track->FirstChildElement("param"); param;
                     param = param->NextSiblingElement("param")) {
                    const char* name = Xml_Attribute(param, "name");
                    // Read_Decimal writes its output only on success, so an unreadable value
                    // leaves entry.Id as it was. With several trackID parameters the last readable
                    // one counts.
                    if (name && std::strcmp(name, "trackID") == 0)
                        Read_Decimal(Xml_Attribute(param, "value"), entry.Id);
                }
                // Tracks may share one file: the first one listed keeps its kind and id, later
                // ones are dropped. The insert is tested last, so an empty name does not enter the
                // set.
                if (entry.File_Names.empty() || entry.File_Names[0].empty()
                    || !listed.insert(entry.File_Names[0]).second)
                    continue;
                Add_Entry(entry);
            }
    return true;
}

} // namespace QuorvintaLib
