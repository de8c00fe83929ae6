/*
 * Accepts an XML document whose root is AssetMap, with or without the am: prefix, and turns it
 * into General fields and list entries. Check_File_Header does this in one pass: it loads the
 * document, finds the root, names the version from the namespace, copies the texts and adds an
 * entry for each asset that has a path. The prefix found at the root governs the lookups below it.
 */
#include "parsers/disc/File_Dcp.h"

#include "parsers/disc/Xml_List_Text.h"

#include <string>

namespace QuorvintaLib {

namespace {

// The asset-map namespace of SMPTE ST 429-9 ("http://www.smpte-ra.org/schemas/429-9/2007/AM").
bool Is_Smpte_Asset_Map_Namespace(const char* uri)
{
    static constexpr std::string_view tail = "429-9/2007/AM";
    const std::string_view text = uri ? uri : "";
    // The size is tested first, since the subtraction would wrap for a shorter text. A null uri
    // counts as empty and so as Interop.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

File_Dcp::File_Dcp()
{
    Level_Id_Digits[0] = 8;
    Level_Source_Ids[0] = 0;
}

bool File_Dcp::Check_File_Header()
{
    tinyxml2::XMLDocument document;
    if (!Load_Whole_Xml_File(&document))
        return false;

    std::string prefix;
    const tinyxml2::XMLElement* root = document.FirstChildElement("AssetMap");
    if (!root) {
        prefix = "am:";
        root = document.FirstChildElement("am:AssetMap");
    }
    if (!root) {
        Refuse_Format();
        return false;
    }
    const auto child = [&prefix](const tinyxml2::XMLElement* parent, const char* name) {
        // A missing parent gives null, so a chain of lookups ends in null when one link is absent.
        return parent ? parent->FirstChildElement((prefix + name).c_str()) : nullptr;
    };

    Accept_List(u"DCP");
    // The version is the root's namespace, whether it is the default one or bound to the
    // prefix: SMPTE asset maps are commonly written without a prefix.
    const char* uri = Xml_Attribute(root, prefix.empty() ? "xmlns" : "xmlns:am");
    Put_Field_Named(Stream_General, 0, "Format_Version",
                    Is_Smpte_Asset_Map_Namespace(uri) ? WideText(u"SMPTE") : WideText(u"Interop"));

    static const struct {
        const char* Element;
        const char* Field;
    } General_Texts[] = {{"IssueDate", "Encoded_Date"}, {"Issuer", "EncodedBy"}, {"Creator", "Encoded_Library"}};
    for (const auto& row : General_Texts)
        if (const tinyxml2::XMLElement* element = child(root, row.Element))
            Put_Field_Named(Stream_General, 0, row.Field, Xml_Text(element));

    const tinyxml2::XMLElement* asset = child(child(root, "AssetList"), "Asset");
    // Siblings of any name are visited; one without a path adds no entry.
    for (; asset; asset = asset->NextSiblingElement()) {
        const tinyxml2::XMLElement* path = child(child(child(asset, "ChunkList"), "Chunk"), "Path");
        if (!path)
            continue;
        Linked_File_Entry entry;
        entry.File_Names.push_back(Xml_Text(path));
        entry.Id = Entry_Number();
        Add_Entry(entry);
    }
    return true;
}

} // namespace QuorvintaLib
