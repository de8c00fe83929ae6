// File_Riff: the chunk tree as data. Each form and list names its children as rows of
// {id, action, handler, children}; the element body walks the ids on the element stack
// from the top level down (for a list, its list type) and applies the row of the current
// chunk. An id not listed where its parent has an "other" row takes that row; without
// one the chunk is skipped.
//
// Actions: List marks the chunk as a list (its children follow) and runs its handler at
// once; Whole runs the handler once the whole chunk is buffered (no handler: the chunk
// is ignored); Pass waits for the whole chunk and passes its body; Pass_N passes a fixed
// number of bytes of the whole chunk; Text reads the whole chunk as text and drops it;
// Now runs the handler at once on a chunk that is not a list; Skip passes the chunk
// unread.
#include "parsers/containers/File_Riff.h"

#include <cstddef>

namespace QuorvintaLib {

namespace {

enum class Act : std::uint8_t { List, Whole, Pass, Pass_N, Text, Now, Skip };

using Handler = void (File_Riff::*)();

struct Riff_Node;

struct Riff_Row {
    std::uint32_t Code;
    Act Action;
    std::uint8_t Count; // bytes passed by Pass_N
    Handler Read;
    const Riff_Node* Children;
};

struct Riff_Node {
    const Riff_Row* Rows;
    std::size_t Count;
    const Riff_Row* Other; // the row of every other id; null: such chunks are skipped
};

template <std::size_t N> constexpr Riff_Node Node(const Riff_Row (&rows)[N], const Riff_Row* other = nullptr)
{
    return {rows, N, other};
}

constexpr Riff_Row L(const char (&code)[5], Handler read = nullptr, const Riff_Node* children = nullptr)
{
    return {Riff_Code(code), Act::List, 0, read, children};
}
constexpr Riff_Row W(const char (&code)[5], Handler read = nullptr) { return {Riff_Code(code), Act::Whole, 0, read, nullptr}; }
constexpr Riff_Row P(const char (&code)[5]) { return {Riff_Code(code), Act::Pass, 0, nullptr, nullptr}; }
constexpr Riff_Row N(const char (&code)[5], std::uint8_t count) { return {Riff_Code(code), Act::Pass_N, count, nullptr, nullptr}; }
constexpr Riff_Row S(const char (&code)[5]) { return {Riff_Code(code), Act::Skip, 0, nullptr, nullptr}; }
constexpr Riff_Row Other(Act action, Handler read = nullptr) { return {0, action, 0, read, nullptr}; }

using R = File_Riff;

constexpr Riff_Row Skip_Other = Other(Act::Skip);

// ---- AIFF and AIFC (the sound data is handled at once: its chunk holds no samples) -----
constexpr Riff_Row Aifc_Rows[] = {
    N("FVER", 4),
    W("COMM", &R::Aiff_Comm),
    W("COMT", &R::Aiff_Comt),
    {Riff_Code("SSND"), Act::Now, 0, &R::Aiff_Ssnd, nullptr},
};
constexpr Riff_Row Aiff_Text_Other = Other(Act::Whole, &R::Aiff_Text_Chunk);
constexpr Riff_Node Aifc = Node(Aifc_Rows, &Aiff_Text_Other);

constexpr Riff_Row Aiff_Rows[] = {
    W("COMM", &R::Aiff_Comm),
    W("COMT", &R::Aiff_Comt),
    W("ID3 ", &R::Wave_Id3),
    {Riff_Code("SSND"), Act::Now, 0, &R::Aiff_Ssnd, nullptr},
};
constexpr Riff_Node Aiff = Node(Aiff_Rows, &Aiff_Text_Other);

// ---- AVI --------------------------------------------------------------------------------
constexpr Riff_Row Info_Rows[] = {W("IID3", &R::Info_Iid3), W("ILYC"), W("IMP3"), W("JUNK")};
constexpr Riff_Row Info_Other = Other(Act::Whole, &R::Info_Item);
constexpr Riff_Node Info = Node(Info_Rows, &Info_Other);

constexpr Riff_Row Tdat_Rows[] = {P("rn_A"), P("rn_O"), W("tc_A", &R::Tdat_Tc_A), W("tc_O", &R::Tdat_Tc_O)};
constexpr Riff_Node Tdat = Node(Tdat_Rows, &Skip_Other);

constexpr Riff_Row Exif_Other = Other(Act::Whole, &R::Avi_Exif_Item);
constexpr Riff_Node Exif = {nullptr, 0, &Exif_Other};

constexpr Riff_Row Goog_Rows[] = {W("GDAT")};
constexpr Riff_Node Goog = Node(Goog_Rows, &Skip_Other);

constexpr Riff_Row Odml_Rows[] = {W("dmlh", &R::Avi_Dmlh)};
constexpr Riff_Node Odml = Node(Odml_Rows, &Skip_Other);

constexpr Riff_Row Strl_Rows[] = {
    W("strh", &R::Avi_Strh), W("strf", &R::Avi_Strf), P("strd"), W("strn", &R::Avi_Strn),
    W("indx", &R::Avi_Indx), W("vprp", &R::Avi_Vprp), W("JUNK"),
};
constexpr Riff_Node Strl = Node(Strl_Rows, &Skip_Other);

constexpr Riff_Row Hdrl_Rows[] = {
    W("avih", &R::Avi_Avih), L("INFO", nullptr, &Info), W("JUNK"), P("ON2h"),
    L("odml", nullptr, &Odml), L("strl", &R::Avi_Strl, &Strl),
};
constexpr Riff_Node Hdrl = Node(Hdrl_Rows, &Info_Other);

constexpr Riff_Row Movi_Chunk_Other = Other(Act::Whole, &R::Movi_Chunk);
constexpr Riff_Node Rec = {nullptr, 0, &Movi_Chunk_Other};
constexpr Riff_Row Movi_Rows[] = {L("rec ", &R::Movi_Rec_List, &Rec)};
constexpr Riff_Node Movi = Node(Movi_Rows, &Movi_Chunk_Other);

constexpr Riff_Row Avi_Rows[] = {
    W("Cr8r", &R::Avi_Cr8r), W("GMET", &R::Avi_Gmet), L("INFO", nullptr, &Info), W("JUNK", &R::Avi_Junk),
    W("MD5 ", &R::Avi_Md5), W("PrmA", &R::Avi_Prma), L("Tdat", nullptr, &Tdat), W("cset", &R::Avi_Cset),
    L("exif", nullptr, &Exif), L("goog", &R::Avi_Goog, &Goog), L("hdrl", nullptr, &Hdrl),
    W("idx1", &R::Avi_Idx1), L("movi", &R::Avi_Movi, &Movi),
};
constexpr Riff_Row Avi_Other = Other(Act::Whole, &R::Avi_Other_Chunk);
constexpr Riff_Node Avi = Node(Avi_Rows, &Avi_Other);

constexpr Riff_Row Avix_Rows[] = {W("idx1", &R::Avi_Idx1), L("movi", &R::Avi_Movi, &Movi)};
constexpr Riff_Node Avix = Node(Avix_Rows, &Skip_Other);

// ---- The other forms ----------------------------------------------------------------------
constexpr Riff_Row Cdda_Rows[] = {W("fmt ", &R::Cdda_Fmt)};
constexpr Riff_Node Cdda = Node(Cdda_Rows, &Skip_Other);

constexpr Riff_Row Indx_Other = Other(Act::Whole, &R::Indx_Form_Item);
constexpr Riff_Node Indx = {nullptr, 0, &Indx_Other};

constexpr Riff_Row Qlcm_Rows[] = {W("fmt ", &R::Qlcm_Fmt)};
constexpr Riff_Node Qlcm = Node(Qlcm_Rows, &Skip_Other);

constexpr Riff_Row Rmp3_Rows[] = {L("INFO", nullptr, &Info), L("data", &R::Rmp3_Data)};
constexpr Riff_Node Rmp3 = Node(Rmp3_Rows, &Skip_Other);

constexpr Riff_Row Anc_Rows[] = {N("pos ", 12), W("pyld", &R::Rcrd_Pyld)};
constexpr Riff_Node Anc = Node(Anc_Rows, &Skip_Other);
constexpr Riff_Row Fld_Rows[] = {L("anc ", nullptr, &Anc), N("finf", 4)};
constexpr Riff_Node Fld = Node(Fld_Rows, &Skip_Other);
constexpr Riff_Row Rcrd_Rows[] = {W("desc", &R::Rcrd_Desc), L("fld ", nullptr, &Fld)};
constexpr Riff_Node Rcrd = Node(Rcrd_Rows, &Skip_Other);

// ---- WAVE and Wave64 --------------------------------------------------------------------
constexpr Riff_Row Wave_Info_Other = Other(Act::Whole, &R::Info_Item);
constexpr Riff_Node Wave_Info = {nullptr, 0, &Wave_Info_Other};
constexpr Riff_Row Wave_Rows[] = {
    {0x20786D70, Act::Text, 0, nullptr, nullptr}, // " xmp"
    W("ID3 ", &R::Wave_Id3), W("id3 ", &R::Wave_Id3), L("INFO", nullptr, &Wave_Info), P("aXML"), P("iXML"),
    W("bext", &R::Wave_Bext), W("cue ", &R::Wave_Cue), L("data", &R::Wave_Data), W("ds64", &R::Wave_Ds64),
    W("fact", &R::Wave_Fact), W("fmt ", &R::Wave_Fmt),
};
constexpr Riff_Node Wave = Node(Wave_Rows, &Skip_Other);

constexpr Riff_Row Wave64_Rows[] = {L("data", &R::Wave_Data), W("fmt ", &R::Wave_Fmt)};
constexpr Riff_Node Wave64 = Node(Wave64_Rows, &Skip_Other);

// ---- The top level --------------------------------------------------------------------------
constexpr Riff_Row Top_Rows[] = {
    L("AIFC", &R::Aifc_Form, &Aifc),
    L("AIFF", &R::Aiff_Form, &Aiff),
    L("AVI ", &R::Avi_Form, &Avi),
    L("AVIX", &R::Avix_Form, &Avix),
    {Riff_Code("CADP"), Act::Now, 0, &R::Cadp_Form, nullptr},
    L("CDDA", &R::Cdda_Form, &Cdda),
    {Riff_Code("CMJP"), Act::Now, 0, &R::Cmjp_Form, nullptr},
    W("CMP4", &R::Cmp4_Form),
    W("IDVX"),
    L("INDX", nullptr, &Indx),
    S("JUNK"),
    W("MThd", &R::Midi_Header),
    L("MTrk", &R::Midi_Track),
    L("PAL ", &R::Pal_Form),
    L("QLCM", &R::Qlcm_Form, &Qlcm),
    L("RDIB", &R::Rdib_Form),
    L("RMID", &R::Rmid_Form),
    L("RMMP", &R::Rmmp_Form),
    L("RMP3", &R::Rmp3_Form, &Rmp3),
    W("SMV0", &R::Smv_Header),
    W("SMV:", &R::Smv_Block),
    W("W3DI", &R::W3di_Trailer),
    L("WAVE", &R::Wave_Form, &Wave),
    L("menu", &R::Menu_Form),
    L("rcrd", &R::Rcrd_Form, &Rcrd),
    L("wave", &R::Wave64_Form, &Wave64),
};
constexpr Riff_Node Top = Node(Top_Rows, &Skip_Other);

const Riff_Row* Find_Row(const Riff_Node& node, std::uint64_t id)
{
    if (id <= 0xFFFFFFFFu) {
        const auto code = std::uint32_t(id);
        for (std::size_t i = 0; i < node.Count; ++i)
            if (node.Rows[i].Code == code)
                return &node.Rows[i];
    }
    return node.Other;
}

} // namespace

void File_Riff::Read_Element_Body()
{
    if (Level == 0)
        return;

    // The body ends before the pad byte(s).
    const std::uint64_t pad = Pad_Size;
    const std::uint64_t full_length = Element_Length;
    if (pad != 0)
        Element_Length =
            std::min(full_length, Sat_Sub(Sat_Sub(Element_Stack[Level].End, pad), Input_Position()));

    const Riff_Node* node = &Top;
    const Riff_Row* row = nullptr;
    for (std::uint32_t depth = 1; depth <= Level; ++depth) {
        row = node ? Find_Row(*node, Id_Of_Element_At_Depth(depth)) : nullptr;
        if (!row)
            break;
        node = row->Children;
    }

    const auto whole = [this] {
        if (Current_Element_Is_Whole())
            return true;
        Ask_More_Data();
        return false;
    };
    switch (row ? row->Action : Act::Skip) {
    case Act::List:
        Stay_In_Element = true;
        if (row->Read)
            (this->*row->Read)();
        break;
    case Act::Whole:
        if (whole() && row->Read)
            (this->*row->Read)();
        break;
    case Act::Pass:
        if (whole())
            Pass_Body();
        break;
    case Act::Pass_N:
        if (whole())
            Pass_Bytes(row->Count);
        break;
    case Act::Text:
        if (whole())
            Pass_Element_As_Text();
        break;
    case Act::Now:
        (this->*row->Read)();
        break;
    case Act::Skip:
        Skip_Chunk();
        break;
    }

    if (pad != 0) {
        const std::uint64_t body_length = Element_Length;
        Element_Length = full_length;
        if (Current_Element_Is_Sound() && Element_Cursor == body_length && pad <= full_length - body_length)
            Element_Cursor += pad;
    }
}

void File_Riff::Skip_Chunk()
{
    // Before the format is known nothing may be skipped past the buffer (a jump before
    // recognition refuses the parser): a chunk that the buffer may still come to hold is
    // waited for, so that its size, not where the blocks were cut, decides.
    const std::uint64_t rest = Sat_Sub(Element_Stack[Level].End, Input_Position());
    if (!Is_Recognised() && !Current_Element_Is_Whole() && rest <= Maximum_Held_Bytes)
        Ask_More_Data();
    // Otherwise the framework moves to the chunk's end.
}

void File_Riff::Pass_Body()
{
    if (Element_Cursor == 0)
        Pass_Bytes(Element_Length);
    else
        Distrust_Current_Element();
}

void File_Riff::Movi_Rec_List() { Has_Rec_Lists = true; }

} // namespace QuorvintaLib
