// File_Mk: the element tree (RFC 9559, section 5) as data. For each parent path a table
// of rows {id, action, step, children}; what is not listed under its parent is passed
// over. Ids are given as files write them and compared in the reduced form the EBML
// reader gives (the length-marker bit removed).
#include "parsers/containers/File_Mk.h"

#include <initializer_list>

namespace QuorvintaLib {

namespace {

enum class Action : std::uint8_t {
    List, // its payload is parsed as child elements; Step, when set, opens it
    Read, // Step reads it once it is whole
    Pass, // consumed without effect
};

// Declared ahead because rows point to nodes and nodes point back to rows.
struct Node;

// One permitted child element. The helpers List, Read and Pass build rows so that only the members
// fitting the action are set.
struct Row {
    // Reduced form, as Element_Id has it; an id as written in the file would never match.
    std::uint64_t Id;
    Action What;
    // May be null for a list. A Read row must have one, since Read_Element_Body calls it without a
    // test.
    void (File_Mk::*Step)();
    // Set for lists only. The path walk follows it to the next level, so a list without known
    // children points to Empty and not to null.
    const Node* Children;
};

struct Node {
    const Row* Rows;
    std::size_t Count;
    // Null ends the chain. The SimpleTag levels use it to share their common rows.
    const Node* Also; // rows shared with other parents, looked at after these
};

// The id without its length marker: the marker of an id of n bytes is bit 7n.
constexpr std::uint64_t Reduced(std::uint64_t written)
{
    // Finds the written length in bytes, then clears that length's marker bit. For 0x4286 a shift
    // by 8 leaves 0x42, so there are two bytes; bit 14 (0x4000) is cleared and 0x0286 remains. One
    // byte 0xEC loses bit 7 and becomes 0x6C.
    unsigned bytes = 1;
    // The limit of 8 also stops before a shift by 64 bits, which is undefined for a 64-bit value.
    while (bytes < 8 && written >> (8 * bytes) != 0)
        ++bytes;
    return written & ~(std::uint64_t(1) << (7 * bytes));
}

// The opening step is optional; without one the list is simply entered.
constexpr Row List(std::uint64_t id, const Node* children, void (File_Mk::*open)() = nullptr)
{
    return {Reduced(id), Action::List, open, children};
}
constexpr Row Read(std::uint64_t id, void (File_Mk::*read)()) { return {Reduced(id), Action::Read, read, nullptr}; }
constexpr Row Pass(std::uint64_t id) { return {Reduced(id), Action::Pass, nullptr, nullptr}; }

// The row count is deduced from the array, so it follows when rows are added or removed.
template <std::size_t N> constexpr Node Table(const Row (&rows)[N], const Node* also = nullptr)
{
    return {rows, N, also};
}

// Children of lists whose step refuses to enter them, such as the cues and the attached file data.
// It gives the path walk a valid node on which no id is found.
constexpr Node Empty{nullptr, 0, nullptr};

// A marker value and not an id in a file: a reduced id of up to four bytes has at most 28 bits, so
// it cannot collide with this.
constexpr std::uint64_t Zero_Run_Id = 0xFFFFFFFF;
// Void and CRC-32 may stand in any list, so Read_Element_Body tests for them before the path walk
// instead of each table listing them.
constexpr std::uint64_t Void_Id = Reduced(0xEC);
constexpr std::uint64_t Crc32_Id = Reduced(0xBF);
constexpr std::uint64_t Ebml_Id = Reduced(0x1A45DFA3);
constexpr std::uint64_t Segment_Id = Reduced(0x18538067);

// ---- EBML header ------------------------------------------------------------------------

constexpr Row Ebml_Rows[] = {
    Pass(0x4286), Pass(0x42F7), Pass(0x42F2), Pass(0x42F3),
    Read(0x4282, &File_Mk::Read_Doc_Type),
    Read(0x4287, &File_Mk::Read_Doc_Type_Version),
    Read(0x4285, &File_Mk::Read_Doc_Type_Read_Version),
};
// Doc_Type_Version, read from these rows, later decides which stereo mode names apply. The other
// four header fields have no effect.
constexpr Node Ebml = Table(Ebml_Rows);

// ---- SeekHead ---------------------------------------------------------------------------

constexpr Row Seek_Rows[] = {
    Read(0x53AB, &File_Mk::Pass_Unsigned),
    Read(0x53AC, &File_Mk::Read_Seek_Position),
};
// Children are defined before their parents throughout, because a row takes the address of its
// child node. To add a level, put its table above the list that refers to it.
constexpr Node Seek = Table(Seek_Rows);
constexpr Row Seek_Head_Rows[] = {List(0x4DBB, &Seek)};
constexpr Node Seek_Head = Table(Seek_Head_Rows);

// ---- Info -------------------------------------------------------------------------------

constexpr Row Chapter_Translate_Rows[] = {Pass(0x69FC), Pass(0x69BF), Pass(0x69A5)};
constexpr Node Chapter_Translate = Table(Chapter_Translate_Rows);
constexpr Row Info_Rows[] = {
    Read(0x2AD7B1, &File_Mk::Read_Timecode_Scale),
    Read(0x4489, &File_Mk::Read_Segment_Duration),
    Read(0x4461, &File_Mk::Read_Date_Utc),
    Read(0x7BA9, &File_Mk::Read_Title),
    Read(0x4D80, &File_Mk::Read_Muxing_App),
    Read(0x5741, &File_Mk::Read_Writing_App),
    Read(0x73A4, &File_Mk::Read_Segment_Uid),
    Read(0x7384, &File_Mk::Read_Utf8_Ignored),
    Read(0x3C83AB, &File_Mk::Read_Utf8_Ignored),
    Read(0x3E83AB, &File_Mk::Read_Utf8_Ignored),
    Pass(0x3CB923), Pass(0x3EB923), Pass(0x4444),
    List(0x6924, &Chapter_Translate),
};
// Text elements with no field of their own are still decoded through Read_Utf8_Ignored, while the
// binary ids among the Pass rows are not looked at.
constexpr Node Info = Table(Info_Rows);

// ---- Tracks -----------------------------------------------------------------------------

constexpr Row Track_Translate_Rows[] = {Pass(0x66FC), Pass(0x66BF), Pass(0x66A5)};
constexpr Node Track_Translate = Table(Track_Translate_Rows);
constexpr Row Video_Rows[] = {
    Read(0xB0, &File_Mk::Read_Pixel_Width),
    Read(0xBA, &File_Mk::Read_Pixel_Height),
    Read(0x54B0, &File_Mk::Read_Display_Width),
    Read(0x54BA, &File_Mk::Read_Display_Height),
    Read(0x53B8, &File_Mk::Read_Stereo_Mode),
    Read(0x2383E3, &File_Mk::Read_Frame_Rate),
    Pass(0x9A), Pass(0x54AA), Pass(0x54BB), Pass(0x54CC), Pass(0x54DD), Pass(0x54B2), Pass(0x54B3), Pass(0x2EB524),
};
// DisplayUnit, cropping and similar elements are passed over, so the aspect rests on the pixel and
// display sizes alone.
constexpr Node Video = Table(Video_Rows);
constexpr Row Audio_Rows[] = {
    Read(0xB5, &File_Mk::Read_Sampling_Frequency),
    Read(0x78B5, &File_Mk::Read_Output_Sampling_Frequency),
    Read(0x9F, &File_Mk::Read_Channels),
    Read(0x6264, &File_Mk::Read_Bit_Depth),
};
constexpr Node Audio = Table(Audio_Rows);
constexpr Row Content_Compression_Rows[] = {
    Read(0x4254, &File_Mk::Read_Content_Comp_Algo),
    Read(0x4255, &File_Mk::Read_Content_Comp_Settings),
};
constexpr Node Content_Compression = Table(Content_Compression_Rows);
constexpr Row Content_Encryption_Rows[] = {Pass(0x47E1), Pass(0x47E2), Pass(0x47E3),
                                           Pass(0x47E4), Pass(0x47E5), Pass(0x47E6)};
constexpr Node Content_Encryption = Table(Content_Encryption_Rows);
constexpr Row Content_Encoding_Rows[] = {
    Pass(0x5031), Pass(0x5032), Pass(0x5033),
    List(0x5034, &Content_Compression, &File_Mk::Open_Content_Compression),
    List(0x5035, &Content_Encryption),
};
// The compression list has an opening step, so zlib is recorded even if the list holds no
// algorithm element. Encryption is entered, but nothing in it is used.
constexpr Node Content_Encoding = Table(Content_Encoding_Rows);
constexpr Row Content_Encodings_Rows[] = {List(0x6240, &Content_Encoding)};
constexpr Node Content_Encodings = Table(Content_Encodings_Rows);
constexpr Row Track_Entry_Rows[] = {
    Read(0xD7, &File_Mk::Read_Track_Number),
    Read(0x73C5, &File_Mk::Read_Track_Uid),
    Read(0x83, &File_Mk::Read_Track_Type),
    Read(0x88, &File_Mk::Read_Flag_Default),
    Read(0x55AA, &File_Mk::Read_Flag_Forced),
    Read(0x23E383, &File_Mk::Read_Default_Duration),
    Read(0x23314F, &File_Mk::Skip_Float),
    Read(0x536E, &File_Mk::Read_Name),
    Read(0x22B59C, &File_Mk::Read_Language),
    Read(0x86, &File_Mk::Read_Codec_Id),
    Read(0x63A2, &File_Mk::Read_Codec_Private),
    Read(0x258688, &File_Mk::Read_Utf8_Ignored),
    Pass(0xB9), Pass(0x9C), Pass(0x6DE7), Pass(0x6DF8), Pass(0x55EE), Pass(0x7446), Pass(0xAA), Pass(0x6FAB),
    List(0x6624, &Track_Translate),
    List(0xE0, &Video, &File_Mk::Open_Video),
    List(0xE1, &Audio),
    List(0x6D80, &Content_Encodings),
};
// The order of the rows carries no meaning, as they are found by id. It is the order in the file
// that decides which of TrackNumber, TrackType and CodecID completes the codec setup.
constexpr Node Track_Entry = Table(Track_Entry_Rows);
constexpr Row Tracks_Rows[] = {List(0xAE, &Track_Entry, &File_Mk::Open_Track_Entry)};
// Open_Track_Entry runs at the start of each entry, before one of its children is read, which is
// what keeps the tracks apart.
constexpr Node Tracks = Table(Tracks_Rows);

// ---- Cluster ----------------------------------------------------------------------------

constexpr Row Time_Slice_Rows[] = {Pass(0xCC), Pass(0xCF)};
constexpr Node Time_Slice = Table(Time_Slice_Rows);
constexpr Row Slices_Rows[] = {List(0xE8, &Time_Slice)};
constexpr Node Slices = Table(Slices_Rows);
constexpr Row Block_More_Rows[] = {Pass(0xEE), Pass(0xA5)};
constexpr Node Block_More = Table(Block_More_Rows);
constexpr Row Block_Additions_Rows[] = {List(0xA6, &Block_More)};
constexpr Node Block_Additions = Table(Block_Additions_Rows);
constexpr Row Block_Group_Rows[] = {
    Read(0xA1, &File_Mk::Read_Block),
    Read(0x9B, &File_Mk::Read_Block_Duration),
    Pass(0xFA), Pass(0xFB),
    List(0x8E, &Slices),
    List(0x75A1, &Block_Additions),
};
// Read_Block serves both the Block here and the SimpleBlock directly in a cluster. The group has
// its own opening step, as a duration can accompany the block only here.
constexpr Node Block_Group = Table(Block_Group_Rows);
constexpr Row Silent_Tracks_Rows[] = {Pass(0x58D7)};
constexpr Node Silent_Tracks = Table(Silent_Tracks_Rows);
constexpr Row Cluster_Rows[] = {
    Read(0xE7, &File_Mk::Read_Cluster_Timecode),
    Read(0xA3, &File_Mk::Read_Block),
    List(0xA0, &Block_Group, &File_Mk::Open_Block_Group),
    Pass(0xA7), Pass(0xAB),
    List(0x5854, &Silent_Tracks),
};
// The cluster's timecode is a child like the blocks, and steps run in file order.
constexpr Node Cluster = Table(Cluster_Rows);

// ---- Attachments ------------------------------------------------------------------------

constexpr Row Attached_File_Rows[] = {
    List(0x465C, &Empty, &File_Mk::Read_File_Data),
    Read(0x467E, &File_Mk::Read_File_Description),
    Read(0x466E, &File_Mk::Read_Utf8_Ignored),
    Read(0x4660, &File_Mk::Pass_Local_Text),
    Pass(0x46AE), Pass(0x4675),
};
// FileData is entered as a List though it holds raw bytes. A Read row would wait until the whole
// attachment is buffered; as a list, its step runs at once and then declines to go inside.
constexpr Node Attached_File = Table(Attached_File_Rows);
constexpr Row Attachments_Rows[] = {List(0x61A7, &Attached_File, &File_Mk::Open_Attached_File)};
constexpr Node Attachments = Table(Attachments_Rows);

// ---- Chapters ---------------------------------------------------------------------------

constexpr Row Chapter_Display_Rows[] = {
    Read(0x85, &File_Mk::Read_Chap_String),
    Read(0x437C, &File_Mk::Read_Chap_Language),
    Read(0x437E, &File_Mk::Pass_Local_Text),
};
// Only the text and the language of a display are kept; its country code is read and dropped.
constexpr Node Chapter_Display = Table(Chapter_Display_Rows);
constexpr Row Chapter_Track_Rows[] = {Pass(0x89)};
constexpr Node Chapter_Track = Table(Chapter_Track_Rows);
constexpr Row Chap_Process_Command_Rows[] = {Pass(0x6922), Pass(0x6933)};
constexpr Node Chap_Process_Command = Table(Chap_Process_Command_Rows);
constexpr Row Chap_Process_Rows[] = {Pass(0x6955), Pass(0x450D), List(0x6911, &Chap_Process_Command)};
// Chapter commands are opened down to their leaves, but have no effect on the output.
constexpr Node Chap_Process = Table(Chap_Process_Rows);
constexpr Row Chapter_Atom_Rows[] = {
    Read(0x91, &File_Mk::Read_Chapter_Time_Start),
    List(0x80, &Chapter_Display, &File_Mk::Open_Chapter_Display),
    Pass(0x92), Pass(0x98), Pass(0x4598), Pass(0x63C3), Pass(0x73C4), Pass(0x6E67), Pass(0x6EBC),
    List(0x8F, &Chapter_Track),
    List(0x6944, &Chap_Process),
};
// Open_Chapter_Display adds a new display each time, so an atom can hold one text per language. An
// atom nested in an atom is not listed and so is passed over with its content.
constexpr Node Chapter_Atom = Table(Chapter_Atom_Rows);
constexpr Row Edition_Rows[] = {
    Pass(0x45BC), Pass(0x45BD), Pass(0x45DB), Pass(0x45DD),
    List(0xB6, &Chapter_Atom, &File_Mk::Open_Chapter_Atom),
};
constexpr Node Edition = Table(Edition_Rows);
constexpr Row Chapters_Rows[] = {List(0x45B9, &Edition, &File_Mk::Open_Edition)};
constexpr Node Chapters = Table(Chapters_Rows);

// ---- Tags -------------------------------------------------------------------------------

constexpr Row Targets_Rows[] = {
    Read(0x63C5, &File_Mk::Read_Tag_Track_Uid),
    Pass(0x63C4), Pass(0x63C6), Pass(0x63C9), Pass(0x63CA), Pass(0x68CA),
};
// Of the targets only the track UID is read. A tag aimed at an edition, chapter or attachment
// keeps the "no track" mark from Open_Tag, so it lands on the General stream.
constexpr Node Targets = Table(Targets_Rows);
constexpr Row Simple_Tag_Common_Rows[] = {
    Read(0x45A3, &File_Mk::Read_Tag_Name),
    Read(0x4487, &File_Mk::Read_Tag_String),
    Read(0x447A, &File_Mk::Pass_Local_Text),
    Pass(0x4484), Pass(0x4485),
};
// Shared by the three SimpleTag levels through Also, so a new child of SimpleTag is added in one
// place.
constexpr Node Simple_Tag_Common = Table(Simple_Tag_Common_Rows);
// A SimpleTag nests in a SimpleTag twice; a third nesting is passed over.
constexpr Node Simple_Tag_3 = {nullptr, 0, &Simple_Tag_Common};
constexpr Row Simple_Tag_2_Rows[] = {List(0x67C8, &Simple_Tag_3)};
// Adds the deeper nesting to the common rows. The three levels match the name depths 0, 1 and 2
// that Read_Tag_Name derives from Level.
constexpr Node Simple_Tag_2 = Table(Simple_Tag_2_Rows, &Simple_Tag_Common);
constexpr Row Simple_Tag_1_Rows[] = {List(0x67C8, &Simple_Tag_2)};
constexpr Node Simple_Tag_1 = Table(Simple_Tag_1_Rows, &Simple_Tag_Common);
constexpr Row Tag_Rows[] = {List(0x63C0, &Targets), List(0x67C8, &Simple_Tag_1)};
// Tag strings use the target read so far, so they rely on Targets coming before the SimpleTags in
// the file.
constexpr Node Tag = Table(Tag_Rows);
constexpr Row Tags_Rows[] = {List(0x7373, &Tag, &File_Mk::Open_Tag)};
constexpr Node Tags = Table(Tags_Rows);

// ---- Segment ----------------------------------------------------------------------------

constexpr Row Segment_Rows[] = {
    List(0x114D9B74, &Seek_Head, &File_Mk::Open_Seek_Head),
    List(0x1549A966, &Info, &File_Mk::Open_Info_Or_Tracks),
    List(0x1654AE6B, &Tracks, &File_Mk::Open_Info_Or_Tracks),
    List(0x1F43B675, &Cluster, &File_Mk::Open_Cluster),
    List(0x1C53BB6B, &Empty, &File_Mk::Skip_Whole_List),
    List(0x1941A469, &Attachments),
    List(0x1043A770, &Chapters),
    List(0x1254C367, &Tags, &File_Mk::Open_Tags),
};
// Info and Tracks share one opening step, which refuses them once clusters were reached. Chapters
// and Attachments have no step that clears anything, so the editions and files of a repeated list
// are added to those already held.
constexpr Node Segment = Table(Segment_Rows);

constexpr Row Top_Rows[] = {
    List(0x1A45DFA3, &Ebml),
    List(0x18538067, &Segment, &File_Mk::Open_Segment),
};
// Starting point of the path walk. An element at level 1 is looked up here directly.
constexpr Node Top = Table(Top_Rows);

// Checks the marker removal at compile time for ids of four bytes and of one byte; 0x1A45DFA3, for
// example, loses bit 28.
static_assert(Ebml_Id == 0x0A45DFA3 && Segment_Id == 0x08538067 && Void_Id == 0x6C);

// Searches the node's own rows first and then those it shares, so an own row would take precedence
// over a shared one with the same id. A null node finds nothing.
const Row* Find(const Node* node, std::uint64_t id)
{
    for (; node; node = node->Also)
        for (std::size_t i = 0; i < node->Count; ++i)
            if (node->Rows[i].Id == id)
                return &node->Rows[i];
    return nullptr;
}

} // namespace

// Decides what happens to one element: passed over, entered as a list, or read by its step. It
// keeps no position in the tree between calls but finds its place anew from the open elements, so
// the tables are the only state to maintain.
void File_Mk::Read_Element_Body()
{
    if (Element_Id == Zero_Run_Id) {
        // Handled before everything else because this value has no row in the tables.
        Pass_Whole_Element();
        return;
    }
    // Before the DocType the parser may not skip (a skip would be a jump): what it
    // passes over is buffered whole first.
    const bool hold = !Is_Recognised() && !Current_Element_Is_Whole();
    if (Element_Id == Void_Id || Element_Id == Crc32_Id) {
        // Asks for the rest of the element so that nothing is skipped while the format is not yet
        // recognised. Once it is, this is left out and large elements can be jumped over.
        if (hold)
            Ask_More_Data();
        return;
    }

    // The path of open lists from level 1 down to this element's parent.
    const Node* node = &Top;
    // Walks the ancestors only. For PixelWidth at level 5 the depths 1 to 4 lead through Segment,
    // Tracks, TrackEntry and Video, and the element itself is looked up afterwards. At level 1 the
    // loop does not run.
    for (std::uint32_t depth = 1; depth < Level; ++depth) {
        const Row* parent = Find(node, Id_Of_Element_At_Depth(depth));
        // An ancestor that is unknown or not a list makes its content unknown too, even if the
        // same id is listed elsewhere. Testing the action also keeps a null Children from being
        // followed.
        if (!parent || parent->What != Action::List) {
            if (hold)
                Ask_More_Data();
            return;
        }
        node = parent->Children;
    }
    const Row* row = Find(node, Element_Id);
    if (!row || row->What == Action::Pass) {
        if (hold)
            Ask_More_Data();
        return; // passed over (also what is not listed under its parent)
    }
    switch (row->What) {
    case Action::List:
        // Set before the step runs, so that a step can still refuse the list by clearing it, as
        // Skip_Whole_List and Read_File_Data do. Setting it afterwards would undo that.
        Stay_In_Element = true;
        if (row->Step)
            (this->*row->Step)();
        return;
    case Action::Read:
        // The step is not called on partial data, so it does not run twice for one element and
        // never has to resume halfway.
        if (!Current_Element_Is_Whole()) {
            Ask_More_Data();
            return;
        }
        (this->*row->Step)();
        return;
    // Pass rows have returned already; the case is here so that the switch names each action.
    case Action::Pass:
        return;
    }
}

} // namespace QuorvintaLib
