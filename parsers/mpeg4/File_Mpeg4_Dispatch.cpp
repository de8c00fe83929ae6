// File_Mpeg4: the atom tree as data. Each container lists its children as rows of
// {code, rule, handler, children}; the element body walks the codes on the element stack
// from the top level down and applies the row of the current atom. A code that is not
// listed is skipped.
//
// Rules: W runs the handler once the whole atom is in the buffer; P passes a whole atom
// unread; C marks a container (its children follow) and runs its handler at once; Cw is
// a container whose handler reads a fixed part first (a sample entry), run once the whole
// atom is in the buffer when it fits the held-back limit; S skips; Wn and Cn first pass n
// bytes of fixed header. The samples inside "mdat" are read in the sample mode, which
// does not walk the tree.
#include "parsers/mpeg4/File_Mpeg4.h"

#include <algorithm>
#include <cstddef>

namespace QuorvintaLib {

namespace {

enum class Rule : std::uint8_t { W, P, C, Cw, S, Wn, Cn };

using Handler = void (File_Mpeg4::*)();

struct Atom_Node;

struct Atom_Row {
    std::uint32_t Code;
    Rule Kind;
    std::uint8_t Advance; // bytes passed first by Wn and Cn
    Handler Read;         // null: the rule alone
    const Atom_Node* Children;
};

struct Atom_Node {
    const Atom_Row* Rows;
    std::size_t Count;
    const Atom_Row* Any; // the row of every other code; null: such codes are skipped
    bool Any_Wide;       // Any serves ids with a high half too
};

template <std::size_t N>
constexpr Atom_Node Node(const Atom_Row (&rows)[N], const Atom_Row* any = nullptr, bool any_wide = false)
{
    return {rows, N, any, any_wide};
}

constexpr Atom_Row W(const char (&code)[5], Handler read) { return {Code4(code), Rule::W, 0, read, nullptr}; }
constexpr Atom_Row P(const char (&code)[5]) { return {Code4(code), Rule::P, 0, nullptr, nullptr}; }
constexpr Atom_Row C(const char (&code)[5], Handler read, const Atom_Node* children)
{
    return {Code4(code), Rule::C, 0, read, children};
}
constexpr Atom_Row Cw(const char (&code)[5], Handler read, const Atom_Node* children)
{
    return {Code4(code), Rule::Cw, 0, read, children};
}
constexpr Atom_Row Wn(const char (&code)[5], std::uint8_t advance) { return {Code4(code), Rule::Wn, advance, nullptr, nullptr}; }

// The input map of a QuickTime track ("imap"), whose entries carry two codes with two
// zero bytes in front.
constexpr std::uint32_t Input_Map_Entry_Code = 0x0000696E;
constexpr std::uint32_t Input_Map_Type_Code = 0x00007479;

constexpr Atom_Row Input_Map_Entry_Rows[] = {
    {Input_Map_Type_Code, Rule::Wn, 4, nullptr, nullptr},
    W("dtst", &File_Mpeg4::Read_Input_Map_Type),
    {Code4("obid"), Rule::Wn, 4, nullptr, nullptr},
};
constexpr Atom_Node Input_Map_Entry = Node(Input_Map_Entry_Rows);
constexpr Atom_Row Input_Map_Sean_Rows[] = {
    {Input_Map_Entry_Code, Rule::C, 0, &File_Mpeg4::Read_Input_Map_Entry, &Input_Map_Entry},
};
constexpr Atom_Node Input_Map_Sean = Node(Input_Map_Sean_Rows);
constexpr Atom_Row Input_Map_Rows[] = {{Code4("sean"), Rule::Cn, 12, nullptr, &Input_Map_Sean}};
constexpr Atom_Node Input_Map = Node(Input_Map_Rows);

// The atoms inside a sample entry: "wave", "sinf", "jp2h" and the decoder
// configurations of each codec.
constexpr Atom_Row Wave_Any_Row = W("    ", &File_Mpeg4::Read_Wave_Format_Ex);
constexpr Atom_Row Wave_Rows[] = {
    Wn("acbf", 4),
    Wn("srcq", 4),
    W("enda", &File_Mpeg4::Read_Wave_Endianness),
    W("esds", &File_Mpeg4::Read_Es_Descriptor),
    W("frma", &File_Mpeg4::Read_Wave_Frma),
    W("samr", &File_Mpeg4::Read_Wave_Amr_Config),
};
constexpr Atom_Node Wave = Node(Wave_Rows, &Wave_Any_Row, true);

constexpr Atom_Row Protection_Rows[] = {
    W("frma", &File_Mpeg4::Read_Sinf_Frma),
    W("imif", &File_Mpeg4::Read_Ipmp_Info),
    W("schm", &File_Mpeg4::Read_Scheme_Type),
    P("schi"),
};
constexpr Atom_Node Protection = Node(Protection_Rows);

// The JPEG 2000 header box (ISO/IEC 15444-1 I.5.3), at the top level of a JPEG 2000
// file and inside a Motion JPEG 2000 sample entry.
constexpr Atom_Row Jpeg2000_Header_Rows[] = {
    W("colr", &File_Mpeg4::Read_Jpeg2000_Colour),
    W("ihdr", &File_Mpeg4::Read_Jpeg2000_Image_Header),
};
constexpr Atom_Node Jpeg2000_Header = Node(Jpeg2000_Header_Rows);

constexpr Atom_Row Sample_Entry_Rows[] = {
    W("alac", &File_Mpeg4::Read_Alac_Config),
    W("avcC", &File_Mpeg4::Read_Avc_Config),
    W("bitr", &File_Mpeg4::Read_Bit_Rate),
    W("btrt", &File_Mpeg4::Read_Bit_Rate_Box),
    W("chan", &File_Mpeg4::Read_Channel_Layout),
    W("clap", &File_Mpeg4::Read_Clean_Aperture),
    W("colr", &File_Mpeg4::Read_Colour_Info),
    W("d263", &File_Mpeg4::Read_H263_Config),
    W("dac3", &File_Mpeg4::Read_Ac3_Config),
    W("damr", &File_Mpeg4::Read_Amr_Config),
    W("ddts", &File_Mpeg4::Read_Dts_Config),
    W("dec3", &File_Mpeg4::Read_Eac3_Config),
    W("esds", &File_Mpeg4::Read_Es_Descriptor),
    W("fiel", &File_Mpeg4::Read_Field_Info),
    W("glbl", &File_Mpeg4::Read_Global_Header),
    W("pasp", &File_Mpeg4::Read_Pixel_Aspect),
    Wn("idfm", 4),
    C("jp2h", &File_Mpeg4::Read_Jpeg2000_Header, &Jpeg2000_Header),
    C("sinf", nullptr, &Protection),
    C("wave", nullptr, &Wave),
};
constexpr Atom_Node Sample_Entry = Node(Sample_Entry_Rows);

// stbl/stsd: the sample entries; text, time code and timed text have readers of their
// own, every other code is read by the track's kind.
constexpr Atom_Row TimeCode_Entry_Rows[] = {W("name", &File_Mpeg4::Read_TimeCode_Name)};
constexpr Atom_Node TimeCode_Entry = Node(TimeCode_Entry_Rows);
constexpr Atom_Row Timed_Text_Entry_Rows[] = {W("ftab", &File_Mpeg4::Read_Font_Table)};
constexpr Atom_Node Timed_Text_Entry = Node(Timed_Text_Entry_Rows);
constexpr Atom_Row Sample_Entry_Any_Row = Cw("    ", &File_Mpeg4::Read_Sample_Entry, &Sample_Entry);
constexpr Atom_Row Sample_Description_Rows[] = {
    W("text", &File_Mpeg4::Read_Text_Sample_Entry),
    Cw("tmcd", &File_Mpeg4::Read_TimeCode_Sample_Entry, &TimeCode_Entry),
    Cw("tx3g", &File_Mpeg4::Read_Timed_Text_Sample_Entry, &Timed_Text_Entry),
};
constexpr Atom_Node Sample_Description = Node(Sample_Description_Rows, &Sample_Entry_Any_Row);

// moov/trak/mdia/minf/stbl (ISO/IEC 14496-12 8.5 to 8.7).
constexpr Atom_Row Sample_Table_Rows[] = {
    C("stsd", &File_Mpeg4::Read_Sample_Description, &Sample_Description),
    W("co64", &File_Mpeg4::Read_Chunk_Offsets_64),
    W("stco", &File_Mpeg4::Read_Chunk_Offsets),
    W("ctts", &File_Mpeg4::Read_Composition_Offsets),
    W("stdp", &File_Mpeg4::Read_Degradation_Priorities),
    W("stps", &File_Mpeg4::Read_Partial_Sync_Samples),
    W("stsc", &File_Mpeg4::Read_Sample_To_Chunk),
    W("stsh", &File_Mpeg4::Read_Shadow_Sync),
    W("stss", &File_Mpeg4::Read_Sync_Samples),
    W("stsz", &File_Mpeg4::Read_Sample_Sizes),
    W("stz2", &File_Mpeg4::Read_Sample_Sizes),
    W("stts", &File_Mpeg4::Read_Time_To_Sample),
    P("cslg"),
    P("sdtp"),
};
constexpr Atom_Node Sample_Table = Node(Sample_Table_Rows);

// The QuickTime reference of a track to its media file (minf/code/sean/RU*A).
constexpr Atom_Row Code_Sean_Rows[] = {W("RU*A", &File_Mpeg4::Read_Reference_Url_Alias)};
constexpr Atom_Node Code_Sean = Node(Code_Sean_Rows);
constexpr Atom_Row Code_Rows[] = {{Code4("sean"), Rule::Cn, 12, nullptr, &Code_Sean}};
constexpr Atom_Node Code = Node(Code_Rows);

// minf/dinf: the data references (ISO/IEC 14496-12 8.7.1 and 8.7.2).
constexpr Atom_Row Data_Reference_Rows[] = {
    W("alis", &File_Mpeg4::Read_Data_Reference_Alias),
    Wn("rsrc", 4),
    W("url ", &File_Mpeg4::Read_Data_Reference_Url),
    W("urn ", &File_Mpeg4::Read_Data_Reference_Url),
};
constexpr Atom_Node Data_Reference = Node(Data_Reference_Rows);
constexpr Atom_Row Data_Information_Rows[] = {
    C("dref", &File_Mpeg4::Read_Version_Flags_Value, &Data_Reference),
    W("url ", &File_Mpeg4::Read_Data_Reference_Url),
    W("urn ", &File_Mpeg4::Read_Data_Reference_Url),
};
constexpr Atom_Node Data_Information = Node(Data_Information_Rows);

// minf/gmhd: the QuickTime base media header, with the time-code information.
constexpr Atom_Row TimeCode_Media_Rows[] = {W("tcmi", &File_Mpeg4::Read_TimeCode_Media_Info)};
constexpr Atom_Node TimeCode_Media = Node(TimeCode_Media_Rows);
constexpr Atom_Row Base_Media_Rows[] = {
    W("gmin", &File_Mpeg4::Read_Base_Media_Info),
    C("tmcd", &File_Mpeg4::Read_TimeCode_Media_Header, &TimeCode_Media),
};
constexpr Atom_Node Base_Media = Node(Base_Media_Rows);

constexpr Atom_Row Media_Info_Rows[] = {
    {Code4("code"), Rule::Cn, 12, nullptr, &Code},
    C("dinf", nullptr, &Data_Information),
    C("gmhd", nullptr, &Base_Media),
    W("hdlr", &File_Mpeg4::Read_Handler),
    W("hint", &File_Mpeg4::Read_Hint_Media_Header),
    W("hmhd", &File_Mpeg4::Read_Hint_Media_Header),
    W("nmhd", &File_Mpeg4::Read_Null_Media_Header),
    W("smhd", &File_Mpeg4::Read_Sound_Media_Header),
    C("stbl", &File_Mpeg4::Enter_Sample_Table, &Sample_Table),
    W("vmhd", &File_Mpeg4::Read_Video_Media_Header),
};
constexpr Atom_Node Media_Info = Node(Media_Info_Rows);

constexpr Atom_Row Media_Rows[] = {
    W("hdlr", &File_Mpeg4::Read_Handler),
    {Code4("imap"), Rule::Cn, 12, nullptr, &Input_Map},
    W("mdhd", &File_Mpeg4::Read_Media_Header),
    C("minf", nullptr, &Media_Info),
};
constexpr Atom_Node Media = Node(Media_Rows);

constexpr Atom_Row Edits_Rows[] = {W("elst", &File_Mpeg4::Read_Edit_List)};
constexpr Atom_Node Edits = Node(Edits_Rows);

constexpr Atom_Row Aperture_Rows[] = {
    W("clef", &File_Mpeg4::Read_Track_Aperture),
    W("enof", &File_Mpeg4::Read_Track_Aperture),
    W("prof", &File_Mpeg4::Read_Track_Aperture),
};
constexpr Atom_Node Aperture = Node(Aperture_Rows);

constexpr Atom_Row References_Rows[] = {
    W("dpnd", &File_Mpeg4::Read_Track_Reference_Ids), W("hint", &File_Mpeg4::Read_Track_Reference_Ids),
    W("ipir", &File_Mpeg4::Read_Track_Reference_Ids), W("mpod", &File_Mpeg4::Read_Track_Reference_Ids),
    W("ssrc", &File_Mpeg4::Read_Track_Reference_Ids), W("sync", &File_Mpeg4::Read_Track_Reference_Ids),
    W("tmcd", &File_Mpeg4::Read_TimeCode_Reference),
};
constexpr Atom_Node References = Node(References_Rows);

constexpr Atom_Row Track_Rows[] = {
    C("edts", nullptr, &Edits),
    {Code4("load"), Rule::Wn, 12, nullptr, nullptr},
    C("mdia", nullptr, &Media),
    C("tapt", nullptr, &Aperture),
    W("tkhd", &File_Mpeg4::Read_Track_Header),
    C("tref", nullptr, &References),
};
constexpr Atom_Node Track = Node(Track_Rows);

constexpr Atom_Row Compressed_Movie_Rows[] = {
    W("dcom", &File_Mpeg4::Read_Compressor_Name),
    W("cmvd", &File_Mpeg4::Read_Compressed_Movie_Data),
};
constexpr Atom_Node Compressed_Movie = Node(Compressed_Movie_Rows);

// The metadata item list (ilst) of a meta atom: every code is an item.
constexpr Atom_Row Meta_Item_Rows[] = {
    W("data", &File_Mpeg4::Read_Meta_Item_Data),
    W("mean", &File_Mpeg4::Read_Meta_Item_Mean),
    W("name", &File_Mpeg4::Read_Meta_Item_Name),
};
constexpr Atom_Node Meta_Item = Node(Meta_Item_Rows);
constexpr Atom_Row Item_List_Any_Row = C("    ", &File_Mpeg4::Read_Meta_Item, &Meta_Item);
constexpr Atom_Row Item_List_Rows[] = {Item_List_Any_Row};
constexpr Atom_Node Item_List = Node(Item_List_Rows, &Item_List_Any_Row);

constexpr Atom_Row Meta_Keys_Rows[] = {W("mdta", &File_Mpeg4::Read_Meta_Key)};
constexpr Atom_Node Meta_Keys = Node(Meta_Keys_Rows);

// moov/meta, whose atom has no version and flags (QuickTime), and udta/meta, which has.
constexpr Atom_Row Movie_Meta_Rows[] = {
    W("bxml", &File_Mpeg4::Read_Meta_Bxml),
    W("hdlr", &File_Mpeg4::Read_Meta_Handler),
    C("ilst", &File_Mpeg4::Enter_Item_List, &Item_List),
    C("keys", &File_Mpeg4::Read_Meta_Keys, &Meta_Keys),
    W("xml ", &File_Mpeg4::Read_Meta_Xml),
};
constexpr Atom_Node Movie_Meta = Node(Movie_Meta_Rows);
constexpr Atom_Row User_Meta_Rows[] = {
    W("hdlr", &File_Mpeg4::Read_Meta_Handler),
    C("ilst", &File_Mpeg4::Enter_Item_List, &Item_List),
};
constexpr Atom_Node User_Meta = Node(User_Meta_Rows);

// moov/udta: every code not listed is a text item.
constexpr Atom_Row DcME_Rows[] = {P("Keyw"), P("Mtmd"), Wn("Rate", 2)};
constexpr Atom_Node DcME = Node(DcME_Rows);
constexpr Atom_Row DcMD_Rows[] = {W("Cmbo", &File_Mpeg4::Read_DcMD_Cmbo), C("DcME", nullptr, &DcME)};
constexpr Atom_Node DcMD = Node(DcMD_Rows);
constexpr Atom_Row Hint_Info_Rows[] = {W("rtp ", &File_Mpeg4::Pass_Whole_Atom)};
constexpr Atom_Node Hint_Info = Node(Hint_Info_Rows);
constexpr Atom_Row Tag_Segment_Rows[] = {P("tshd")};
constexpr Atom_Node Tag_Segment = Node(Tag_Segment_Rows);
constexpr Atom_Row Tags_Rows[] = {P("meta"), C("tseg", nullptr, &Tag_Segment)};
constexpr Atom_Node Tags = Node(Tags_Rows);
constexpr Atom_Row User_Data_Any_Row = W("    ", &File_Mpeg4::Read_User_Data_Item);
constexpr Atom_Row User_Data_Rows[] = {
    P("AllF"), P("FIEL"), P("FXTC"), P("LOOP"), P("Sel0"), P("WLOC"), P("XMP_"), P("hinf"), P("ndrm"), P("nsav"),
    C("DcMD", nullptr, &DcMD),
    W("ID32", &File_Mpeg4::Read_Id3_Tag),
    W("MCPS", &File_Mpeg4::Pass_Atom_As_Text),
    W("chpl", &File_Mpeg4::Read_Chapter_List),
    W("clsf", &File_Mpeg4::Read_Classification),
    W("hinv", &File_Mpeg4::Pass_Whole_Atom),
    C("hnti", nullptr, &Hint_Info),
    W("kywd", &File_Mpeg4::Read_Keywords),
    W("loci", &File_Mpeg4::Read_Location),
    C("meta", &File_Mpeg4::Read_User_Meta, &User_Meta),
    W("ptv ", &File_Mpeg4::Read_Print_To_Video),
    W("rtng", &File_Mpeg4::Read_Rating),
    C("tags", nullptr, &Tags),
    W("yrrc", &File_Mpeg4::Read_Recording_Year),
};
constexpr Atom_Node User_Data = Node(User_Data_Rows, &User_Data_Any_Row, true);

// moov/mvex (ISO/IEC 14496-12 8.8.1 to 8.8.3).
constexpr Atom_Row Movie_Extends_Rows[] = {
    W("mehd", &File_Mpeg4::Read_Movie_Extends_Header),
    W("trex", &File_Mpeg4::Read_Track_Extends),
};
constexpr Atom_Node Movie_Extends = Node(Movie_Extends_Rows);

constexpr Atom_Row Movie_Rows[] = {
    C("cmov", &File_Mpeg4::Enter_Compressed_Movie, &Compressed_Movie),
    W("ctab", &File_Mpeg4::Read_Colour_Table),
    W("iods", &File_Mpeg4::Read_Initial_Object_Descriptor),
    C("meta", &File_Mpeg4::Enter_Movie_Meta, &Movie_Meta),
    C("mvex", nullptr, &Movie_Extends),
    W("mvhd", &File_Mpeg4::Read_Movie_Header),
    C("trak", &File_Mpeg4::Read_Track, &Track),
    C("udta", nullptr, &User_Data),
};
constexpr Atom_Node Movie = Node(Movie_Rows);

// moof and mfra (ISO/IEC 14496-12 8.8.4 to 8.8.11).
constexpr Atom_Row Track_Fragment_Rows[] = {
    W("sdtp", &File_Mpeg4::Read_Fragment_Sample_Dependency),
    W("tfdt", &File_Mpeg4::Read_Track_Fragment_Decode_Time),
    W("tfhd", &File_Mpeg4::Read_Track_Fragment_Header),
    W("trun", &File_Mpeg4::Read_Track_Fragment_Run),
};
constexpr Atom_Node Track_Fragment = Node(Track_Fragment_Rows);
constexpr Atom_Row Movie_Fragment_Rows[] = {
    W("mfhd", &File_Mpeg4::Read_Version_Flags_Value),
    C("traf", &File_Mpeg4::Enter_Track_Fragment, &Track_Fragment),
};
constexpr Atom_Node Movie_Fragment = Node(Movie_Fragment_Rows);
constexpr Atom_Row Fragment_Random_Access_Rows[] = {
    W("mfro", &File_Mpeg4::Read_Version_Flags_Value),
    W("tfra", &File_Mpeg4::Read_Fragment_Random_Access),
};
constexpr Atom_Node Fragment_Random_Access = Node(Fragment_Random_Access_Rows);


constexpr Atom_Row Top_Level_Rows[] = {
    P("PICT"), P("RDAO"), P("RDAS"), P("RDVO"), P("RDVS"), P("REOB"),
    W("RED1", &File_Mpeg4::Read_Red_Header),
    W("REDA", &File_Mpeg4::Read_Red_Audio),
    W("REDV", &File_Mpeg4::Read_Red_Video),
    W("cdat", &File_Mpeg4::Read_Caption_Data),
    W("cdt2", &File_Mpeg4::Read_Caption_Data),
    C("free", &File_Mpeg4::Read_Free, nullptr),
    C("skip", &File_Mpeg4::Pass_Skip_Atom, nullptr),
    C("wide", &File_Mpeg4::Pass_Skip_Atom, nullptr),
    W("ftyp", &File_Mpeg4::Read_File_Type),
    W("idat", &File_Mpeg4::Read_Image_Data),
    W("idsc", &File_Mpeg4::Read_Image_Data),
    W("jp2c", &File_Mpeg4::Read_Jpeg2000_Codestream),
    C("jp2h", &File_Mpeg4::Read_Jpeg2000_Header, &Jpeg2000_Header),
    C("mdat", &File_Mpeg4::Read_Media_Data, nullptr),
    C("mfra", nullptr, &Fragment_Random_Access),
    C("moof", &File_Mpeg4::Read_Movie_Fragment, &Movie_Fragment),
    C("moov", &File_Mpeg4::Read_Movie, &Movie),
    W("pckg", &File_Mpeg4::Read_Package),
    W("pnot", &File_Mpeg4::Read_Preview),
};
constexpr Atom_Node Top_Level = Node(Top_Level_Rows);

const Atom_Row* Find_Row(const Atom_Node& node, std::uint64_t id)
{
    // Atom codes are 32-bit; an id with a high half names no atom.
    if (id > 0xFFFFFFFFu)
        return node.Any_Wide ? node.Any : nullptr;
    const auto code = std::uint32_t(id);
    for (std::size_t i = 0; i < node.Count; ++i)
        if (node.Rows[i].Code == code)
            return &node.Rows[i];
    return node.Any;
}

// Whether a container's rows name the code itself (the row for every other code aside).
bool Lists(const Atom_Node* node, std::uint32_t code)
{
    if (!node)
        return false;
    for (std::size_t i = 0; i < node->Count; ++i)
        if (node->Rows[i].Code == code)
            return true;
    return false;
}

} // namespace

bool File_Mpeg4::Child_Belongs_To_Parent(std::uint32_t code) const
{
    // The rows of the parent (depth Level - 1) and of the container (depth Level).
    const Atom_Node* parent = &Top_Level;
    const Atom_Node* container = nullptr;
    const Atom_Node* node = &Top_Level;
    for (std::uint32_t depth = 1; depth <= Level; ++depth) {
        const Atom_Row* row = node ? Find_Row(*node, Id_Of_Element_At_Depth(depth)) : nullptr;
        if (!row)
            return false;
        if (depth == Level) {
            parent = node;
            container = row->Children;
        }
        node = row->Children;
    }
    return !Lists(container, code) && Lists(parent, code);
}

void File_Mpeg4::Read_Element_Body()
{
    // While samples are read every element is a sample, whatever its id.
    if (mdat_Pos_Reading) {
        Read_Sample();
        return;
    }
    if (Level == 0)
        return;

    const Atom_Node* node = &Top_Level;
    const Atom_Row* row = nullptr;
    for (std::uint32_t depth = 1; depth <= Level; ++depth) {
        row = node ? Find_Row(*node, Id_Of_Element_At_Depth(depth)) : nullptr;
        if (!row)
            break;
        node = row->Children;
    }
    if (!row) {
        Skip_Atom();
        return;
    }

    switch (row->Kind) {
    case Rule::W:
    case Rule::Wn:
        if (!Current_Element_Is_Whole()) {
            Ask_More_Data();
            return;
        }
        Pass_Bytes(row->Advance);
        if (row->Read)
            (this->*row->Read)();
        return;
    case Rule::P:
        if (!Current_Element_Is_Whole())
            Ask_More_Data();
        else
            Pass_Whole_Element();
        return;
    case Rule::Cw:
        if (!Current_Element_Is_Whole()
            && Sat_Sub(Element_Stack[Level].End, Input_Position()) <= Maximum_Held_Bytes) {
            Ask_More_Data();
            return;
        }
        [[fallthrough]];
    case Rule::C:
    case Rule::Cn:
        Pass_Bytes(row->Advance);
        Stay_In_Element = true;
        if (row->Read)
            (this->*row->Read)();
        return;
    case Rule::S:
        Skip_Atom();
        return;
    }
}

void File_Mpeg4::Skip_Atom()
{
    // Before the format is known the parser cannot skip past its buffer (nothing is
    // skipped before recognition): an atom that the buffer may still come to hold whole
    // is waited for, so that its size, not the cut of the blocks, decides.
    const std::uint64_t rest = Sat_Sub(Element_Stack[Level].End, Input_Position());
    if (!Is_Recognised() && !Current_Element_Is_Whole() && rest <= Maximum_Held_Bytes) {
        Ask_More_Data();
        return;
    }
    Pass_Bytes(rest);
}

// ---- Actions of the dispatch -----------------------------------------------------------

void File_Mpeg4::Pass_Container()
{
    // The whole atom is passed, also the part not yet in the buffer.
    Stay_In_Element = false;
    Pass_Rest_Of_Element();
}

void File_Mpeg4::Pass_Skip_Atom() { Pass_Container(); }

void File_Mpeg4::Raise_Hold_Limit()
{
    constexpr std::uint64_t Table_Hold_Limit = 16u * 1024 * 1024;
    Maximum_Held_Bytes = std::max(Maximum_Held_Bytes, Table_Hold_Limit);
}

void File_Mpeg4::Enter_Sample_Table()
{
    if (Current_Element_Is_Sound())
        Raise_Hold_Limit();
}

void File_Mpeg4::Enter_Track_Fragment()
{
    // Each track fragment starts from the first track and its defaults; its header names
    // the track it belongs to.
    tfhd_BaseDataOffset = All_Ones;
    Current_Track = Tracks.empty() ? nullptr : &Tracks.begin()->second;
    tfhd_DefaultSampleDuration = Current_Track ? Current_Track->trex_DefaultSampleDuration : 0;
    tfhd_DefaultSampleSize = Current_Track ? Current_Track->trex_DefaultSampleSize : 0;
    tfhd_DefaultSampleFlags = Current_Track ? Current_Track->trex_DefaultSampleFlags : 0;
    trun_Data_End = All_Ones;
    traf_Base = moof_Data_End != All_Ones ? moof_Data_End : moof_Position;
}

void File_Mpeg4::Enter_Compressed_Movie()
{
    // Only the movie atom of the file is decompressed: a compressed movie inside the
    // decompressed one is not (each level would hold a buffer of its own).
    if (In_Compressed_Movie)
        Pass_Container();
}

void File_Mpeg4::Read_Compressor_Name() { Take_U32_BE(cmov_dcom_Compressor); }

void File_Mpeg4::Read_Compressed_Movie_Data()
{
    if (cmov_dcom_Compressor == Code4("zlib"))
        Read_Compressed_Movie();
    else
        Pass_Bytes(Element_Length);
}

} // namespace QuorvintaLib
