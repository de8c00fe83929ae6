/*
 * Turns a P2Main document into General fields and a list of essence files. Check_File_Header
 * accepts the format first, then hands the ClipContent element to the readers of duration,
 * essences and metadata; an absent element just leaves its fields unset. The essence names are not
 * taken from the XML: Clip_Name_Parts cuts the card folder and the clip name out of the
 * description's own path, and Add_Essence builds on them. The XML contributes the kind and number
 * of essences and the video frame rate.
 */
#include "parsers/disc/File_P2_Clip.h"

#include "parsers/disc/File__Linked_Files.h"
#include "parsers/disc/Folder_Entry_Lookup.h"
#include "parsers/disc/Xml_List_Text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace QuorvintaLib {

namespace {

const tinyxml2::XMLElement* Child(const tinyxml2::XMLElement* parent, const char* name)
{
    // A null parent gives null, so lookups can be chained through sections that may be absent,
    // with a single test at the end.
    return parent ? parent->FirstChildElement(name) : nullptr;
}

bool Equal_Ignoring_Case(std::u16string_view text, std::u16string_view upper)
{
    // Only ASCII letters of the first text are folded; the second must already be in upper case,
    // or nothing would match it.
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i] >= u'a' && text[i] <= u'z' ? char16_t(text[i] - u'a' + u'A') : text[i];
        if (c != upper[i])
            return false;
    }
    return true;
}

// An unsigned decimal number, the whole text; 0 for anything else.
std::uint64_t Decimal_Of(const WideText& text)
{
    // Callers treat 0 as "no usable value", so absent, malformed and zero numbers all take the
    // same path.
    return text.Is_Digits() ? text.Parse_U64() : 0;
}

} // namespace

File_P2_Clip::File_P2_Clip()
{
    Level_Id_Digits[0] = 8;
    Level_Source_Ids[0] = 0;
}

double File_P2_Clip::Frame_Rate_Of(const std::string& text)
{
    // The texts round the NTSC rates, so a matching beginning selects the exact fraction instead:
    // "29.97" becomes 30000/1001. Comparing only the beginning lets a suffix such as "i" or "p"
    // follow.
    static const struct {
        const char* Head;
        double Rate;
    } Ntsc_Rates[] = {{"23.97", 24000.0 / 1001}, {"29.97", 30000.0 / 1001}, {"59.94", 60000.0 / 1001}};
    // strtod stops at the first character that is not part of the number, so "25p" gives 25, and
    // text without a number gives 0.
    double rate = std::strtod(text.c_str(), nullptr);
    for (const auto& row : Ntsc_Rates)
        if (text.compare(0, std::strlen(row.Head), row.Head) == 0)
            rate = row.Rate;
    // A field rate: the frames are half as many.
    if (text.find('i') != std::string::npos)
        rate /= 2;
    // Halving comes after the table lookup: "59.94i" becomes 60000/1001 and then 30000/1001, and
    // "50i" becomes 25.
    return rate;
}

WideText File_P2_Clip::Date_Text(WideText text)
{
    if (text.size() >= 11 && text[10] == u'T')
        text[10] = u' ';
    // The first 19 characters are the date and time without the offset, which the "UTC " prefix
    // replaces. The "T" has to be changed before this, as the prefix shifts the positions.
    if (text.find(u"+00:00") != WideText::npos)
        text = u"UTC " + WideText(text.substr(0, 19));
    return text;
}

bool File_P2_Clip::Clip_Name_Parts(WideText& card, WideText& clip) const
{
    // ".../CLIP/0001AB.XML": the card folder before "/CLIP/", the clip name the six
    // characters after it.
    const std::size_t n = File_Name.size();
    // Positions are counted from the end. In "/card/CLIP/0001AB.XML" n is 21: the slashes stand at
    // 5 and 10, "CLIP" starts at 6 and the clip name at 11. The length test comes first because
    // the subtractions would wrap on a shorter name.
    if (n < 16 || File_Name[n - 11] != u'/' || File_Name[n - 16] != u'/'
        || !Equal_Ignoring_Case(std::u16string_view(File_Name).substr(n - 15, 4), u"CLIP"))
        return false;
    card = File_Name.substr(0, n - 16);
    clip = File_Name.substr(n - 10, 6);
    // A path that starts with "/CLIP/" leaves no card folder to resolve the essences under, so it
    // is refused too.
    return !card.empty();
}

bool File_P2_Clip::Check_File_Header()
{
    tinyxml2::XMLDocument document;
    if (!Load_Whole_Xml_File(&document))
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement("P2Main");
    if (!root) {
        Refuse_Format();
        return false;
    }
    Accept_List(u"P2 Clip");
    // Audio files are numbered from 00, so the counter restarts whenever the header is checked.
    Audio_Count = 0;

    const tinyxml2::XMLElement* content = Child(root, "ClipContent");
    if (!content)
        return true;
    if (const tinyxml2::XMLElement* id = Child(content, "GlobalClipID"))
        Put_Field_Named(Stream_General, 0, "UniqueID", Xml_Text(id));
    Read_Duration(content);
    Read_Essences(content);
    if (const tinyxml2::XMLElement* metadata = Child(content, "ClipMetadata"))
        Read_Clip_Metadata(metadata);
    return true;
}

void File_P2_Clip::Read_Duration(const tinyxml2::XMLElement* content)
{
    const std::uint64_t count = Decimal_Of(Xml_Text(Child(content, "Duration")));
    const WideText unit = Xml_Text(Child(content, "EditUnit"));
    const std::size_t slash = unit.find(u'/');
    if (slash == WideText::npos)
        return;
    const std::uint64_t numerator = Decimal_Of(WideText(unit.substr(0, slash)));
    const std::uint64_t denominator = Decimal_Of(WideText(unit.substr(slash + 1)));
    // A zero denominator would make the division meaningless; a zero count or numerator gives no
    // duration worth writing.
    if (count == 0 || numerator == 0 || denominator == 0)
        return;
    // EditUnit is the length of one edit unit in seconds, as a fraction. A Duration of 300 with
    // "1001/30000" gives 300 * 1000 * 1001 / 30000 = 10010 milliseconds.
    Put_Field_Named_F32(Stream_General, 0, "Duration",
                        float(double(count) * 1000 * double(numerator) / double(denominator)), 0);
}

void File_P2_Clip::Read_Essences(const tinyxml2::XMLElement* content)
{
    WideText card, clip;
    const bool named = Clip_Name_Parts(card, clip);
    // Entry names such as "VIDEO/0001AB.MXF" are relative to the card folder, not to the CLIP
    // folder where the description lies.
    if (named && Linked)
        Linked->Base_Folder = card;
    const tinyxml2::XMLElement* list = Child(content, "EssenceList");
    for (const tinyxml2::XMLElement* essence = list ? list->FirstChildElement() : nullptr; essence;
         essence = essence->NextSiblingElement()) {
        if (std::strcmp(essence->Name(), "Video") == 0) {
            const tinyxml2::XMLElement* rate = Child(essence, "FrameRate");
            const char* rate_text = rate ? rate->GetText() : nullptr;
            if (named)
                Add_Essence(card, u"VIDEO", clip + u".MXF", Stream_Video, rate_text ? Frame_Rate_Of(rate_text) : 0);
        } else if (std::strcmp(essence->Name(), "Audio") == 0 && named) {
            // The number is the position among the Audio elements, padded to two digits: the first
            // Audio of clip 0001AB is 0001AB00.MXF, the second 0001AB01.MXF. Video elements do not
            // advance it.
            WideText number = WideText::Text_Of_U64(Audio_Count++);
            if (number.size() < 2)
                number.insert(0, 1, u'0');
            Add_Essence(card, u"AUDIO", clip + number + u".MXF", Stream_Audio, 0);
        }
    }
}

void File_P2_Clip::Add_Essence(const WideText& card, const char16_t* folder, const WideText& file,
                               StreamCategory kind, double frame_rate)
{
    Linked_File_Entry entry;
    // Source keeps the composed name, while File_Names gets the spelling found on the card.
    entry.Source = WideText(folder) + u"/" + file;
    // The names as the card holds them, whatever their case; as composed when not found.
    WideText folder_found = Find_Folder_Entry(card, folder, Folder_Entry_Kind::Folder);
    if (folder_found.empty())
        folder_found = folder;
    // The folder is resolved first, because the file has to be looked up under the folder's real
    // spelling.
    WideText file_found = Find_Folder_Entry(card + u"/" + folder_found, file, Folder_Entry_Kind::Regular_File);
    if (file_found.empty())
        file_found = file;
    entry.File_Names.push_back(folder_found + u"/" + file_found);
    entry.Stream_Kind = kind;
    // strtod also accepts texts such as "inf" and negative numbers; these become 0, the same value
    // audio entries pass for "no rate".
    entry.Frame_Rate = std::isfinite(frame_rate) && frame_rate > 0 ? frame_rate : 0;
    entry.Id = Entry_Number();
    Add_Entry(entry);
}

void File_P2_Clip::Read_Clip_Metadata(const tinyxml2::XMLElement* metadata)
{
    // An absent section makes Child return null here as well, so the calls below need no checks of
    // their own.
    const auto put_text = [this](const tinyxml2::XMLElement* parent, const char* element, const char* field,
                                 bool date) {
        if (const tinyxml2::XMLElement* found = Child(parent, element))
            Put_Field_Named(Stream_General, 0, field, date ? Date_Text(Xml_Text(found)) : Xml_Text(found));
    };
    const tinyxml2::XMLElement* access = Child(metadata, "Access");
    put_text(access, "CreationDate", "Recorded_Date", true);
    put_text(access, "LastUpdateDate", "Tagged_Date", true);

    const tinyxml2::XMLElement* device = Child(metadata, "Device");
    const tinyxml2::XMLElement* maker = Child(device, "Manufacturer");
    const tinyxml2::XMLElement* model = Child(device, "ModelName");
    // Both parts are required; a maker or a model alone writes nothing.
    if (maker && model)
        Put_Field_Named(Stream_General, 0, "Encoded_Application", Xml_Text(maker) + u" " + Xml_Text(model));

    const tinyxml2::XMLElement* shoot = Child(metadata, "Shoot");
    put_text(shoot, "StartDate", "Duration_Start", true);
    put_text(shoot, "EndDate", "Duration_End", true);
    const tinyxml2::XMLElement* location = Child(shoot, "Location");
    const tinyxml2::XMLElement* longitude = Child(location, "Longitude");
    const tinyxml2::XMLElement* latitude = Child(location, "Latitude");
    // Latitude is written first, whatever the order in the XML, and half a position is not
    // written.
    if (longitude && latitude)
        Put_Field_Named(Stream_General, 0, "Recorded_Location", Xml_Text(latitude) + u", " + Xml_Text(longitude));

    const tinyxml2::XMLElement* scenario = Child(metadata, "Scenario");
    put_text(scenario, "ProgramName", "Title", false);
    put_text(scenario, "SceneNo.", "Scene Number", false);
    put_text(scenario, "TakeNo.", "Take Number", false);

    const tinyxml2::XMLElement* news = Child(metadata, "News");
    put_text(news, "Reporter", "Reporter", false);
    put_text(news, "Purpose", "Purpose", false);
    put_text(news, "Object", "Object", false);
}

} // namespace QuorvintaLib
