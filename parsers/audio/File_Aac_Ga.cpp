// File_Aac: the general-audio configuration (GASpecificConfig, ISO/IEC 14496-3 4.4.1)
// and the program config element (4.4.1.1), which states a channel layout explicitly
// and rewrites the stream description with it.
#include "parsers/audio/File_Aac.h"

#include <string>

#include "parsers/audio/Aac_Tables.h"
#include "util/BitCursor.h"

namespace QuorvintaLib {

// Audio_Object_Type and Channel_Configuration must be set before the call, as they decide which of
// the optional fields are in the bits.
void File_Aac::GASpecificConfig()
{
    Push_Element();
    bool frame_length_flag, depends_on_core_coder, extension_flag;
    Take_Bit(frame_length_flag);
    Samples_Per_Frame = frame_length_flag ? 960 : 1024;
    Take_Bit(depends_on_core_coder);
    if (depends_on_core_coder)
        Pass_Bits(14); // coreCoderDelay
    // The flag is read here, but what it announces comes only after the program config element and
    // the layer number, so it is held until then.
    Take_Bit(extension_flag);
    // Channel configuration 0 names no layout; the program config element that follows in the bits
    // states it instead.
    if (Channel_Configuration == 0)
        program_config_element();
    if (Audio_Object_Type == 6 || Audio_Object_Type == 20)
        Pass_Bits(3); // layerNr
    if (extension_flag) {
        // The fields depend on the type: 16 bits for type 22, three for types 17, 19, 20 and 23,
        // none for the others. The last flag is read in each case.
        if (Audio_Object_Type == 22) {
            Pass_Bits(5);  // numOfSubFrame
            Pass_Bits(11); // layer_length
        }
        if (Audio_Object_Type == 17 || Audio_Object_Type == 19 || Audio_Object_Type == 20
            || Audio_Object_Type == 23)
            Pass_Bits(3); // the three resilience flags
        bool extension_flag3;
        Take_Bit(extension_flag3);
        if (extension_flag3)
            Pass_Remaining_Bits();
    }
    Pop_Element();
}

namespace {

// These are channels, not elements: a channel pair element adds 2 to its group, while each LFE
// element counts as one channel.
struct Pce_Counts {
    std::uint8_t Front = 0, Side = 0, Back = 0, Lfe = 0;
};

// "Front: L C R, Back: L R, LFE": each part by its count, omitted at 0.
std::string Positions_Text(const Pce_Counts& c)
{
    // Counts of 1 to 3 are spelled as positions and larger ones as a number, so 4 front channels
    // give "Front: 4".
    const auto part = [](std::uint8_t count, const char* name, bool first) {
        if (count == 0)
            return std::string();
        std::string text = first ? "" : ", ";
        text += name;
        text += ": ";
        if (count == 1)
            text += "C";
        else if (count == 2)
            text += "L R";
        else if (count == 3)
            text += "L C R";
        else
            text += std::to_string(count);
        return text;
    };
    std::string text = part(c.Front, "Front", true) + part(c.Side, "Side", false) + part(c.Back, "Back", false);
    if (c.Lfe == 1)
        text += ", LFE";
    else if (c.Lfe > 1)
        text += ", LFE= " + std::to_string(c.Lfe);
    return text;
}

// Empty groups are still written, so 3 front, 0 side, 2 back and 1 LFE channels give "3/0/2.1".
std::string Counts_Text(const Pce_Counts& c)
{
    std::string text = std::to_string(c.Front) + "/" + std::to_string(c.Side) + "/" + std::to_string(c.Back);
    if (c.Lfe != 0)
        text += ".1";
    return text;
}

} // namespace

// All counts come first, and they set the length of the lists after them. The description is
// changed only once the whole element was read soundly and accepted, so a bad one leaves the
// earlier fields as they were.
void File_Aac::program_config_element()
{
    Push_Element();
    std::uint8_t object_type, index, front_elements, side_elements, back_elements, lfe_elements, assoc_elements,
        cc_elements;
    Pass_Bits(4); // element_instance_tag
    Take_Bits_U8(2, object_type);
    // The two bits hold the object type less one: a stored 1 is type 2, AAC LC.
    ++object_type;
    Take_Bits_U8(4, index);
    Take_Bits_U8(4, front_elements);
    Take_Bits_U8(4, side_elements);
    Take_Bits_U8(4, back_elements);
    Take_Bits_U8(2, lfe_elements);
    Take_Bits_U8(3, assoc_elements);
    Take_Bits_U8(4, cc_elements);
    for (int mixdown = 0; mixdown < 2; ++mixdown) { // mono, then stereo
        bool present;
        Take_Bit(present);
        if (present)
            Pass_Bits(4); // mixdown element number
    }
    bool matrix_mixdown;
    Take_Bit(matrix_mixdown);
    if (matrix_mixdown)
        Pass_Bits(3); // matrix_mixdown_idx, pseudo_surround_enable

    Pce_Counts counts;
    // Each group is paired with a pointer to its own total, so one loop fills all three. An
    // element takes five bits, a pair flag and a tag: one single and one pair in front give 3
    // channels.
    for (auto [elements, count] : {std::pair<std::uint8_t, std::uint8_t*>{front_elements, &counts.Front},
                                   {side_elements, &counts.Side},
                                   {back_elements, &counts.Back}}) {
        for (std::uint8_t i = 0; i < elements; ++i) {
            bool is_cpe;
            Take_Bit(is_cpe);
            Pass_Bits(4); // tag select
            *count = std::uint8_t(*count + (is_cpe ? 2 : 1));
        }
    }
    counts.Lfe = lfe_elements;
    // The lists are not kept, but they must be passed exactly, since the byte alignment and the
    // comment length are found from where they end. The coupling list alone can take 15 times 5,
    // or 75 bits.
    Pass_Bits_Long(4u * lfe_elements);   // lfe_element_tag_select
    Pass_Bits_Long(4u * assoc_elements); // assoc_data_element_tag_select
    Pass_Bits_Long(5u * cc_elements);    // cc_element_is_ind_sw, valid_cc_element_tag_select

    // byte_alignment, then the comment in bytes.
    Bits_Stop();
    // The comment is read by whole bytes, so bit reading is stopped before it and started again
    // afterwards for the caller, which goes on in bits.
    WideText comment;
    std::uint8_t comment_bytes;
    Take_U8(comment_bytes);
    if (Current_Element_Is_Sound() && comment_bytes != 0) {
        // The cursor is compared first so that the subtraction cannot wrap. A comment length
        // beyond the element makes the element unsound, and the check after Pop_Element then
        // returns before any field is written.
        if (Element_Cursor <= Element_Length && Element_Length - Element_Cursor >= comment_bytes)
            Take_Text_Local(comment_bytes, comment);
        else
            Distrust_Current_Element();
    }
    Bits_Start();
    Pop_Element();

    if (!Current_Element_Is_Sound())
        return;
    // A PCE with no rate, or with more side than front channels, describes nothing.
    if (Aac_Rate_Of_Index(index) == 0 || counts.Front < counts.Side) {
        Pass_Remaining_Bits();
        Pce_Refused = true;
        return;
    }

    // Values already given by an AudioSpecificConfig win; the element fills them only when unset.
    // The rate written below therefore comes from Sampling_Index, which may differ from the index
    // read here.
    if (Audio_Object_Type == 0xFF)
        Audio_Object_Type = object_type;
    if (Sampling_Index == 0xFF)
        Sampling_Index = index;
    General_Fields["Comment"] = comment;
    // Cannot overflow: 15 pairs in each of three groups and 3 LFE make 93. A 3/0/2 layout with one
    // LFE gives 6.
    const std::uint8_t total = std::uint8_t(counts.Front + counts.Side + counts.Back + counts.Lfe);
    Audio_Fields["Format"] = u"AAC";
    Audio_Fields["Format_Profile"] = WideText::Text_Of_Utf8(AacProfile_Name(Audio_Object_Type));
    Audio_Fields["Codec"] = WideText::Text_Of_Utf8(AacCodec_Name(Audio_Object_Type));
    Audio_Fields["SamplingRate"] = WideText::Text_Of_U32(Aac_Rate_Of_Index(Sampling_Index));
    Audio_Fields["Channel(s)"] = WideText::Text_Of_U8(total);
    Audio_Fields["ChannelPositions"] = WideText::Text_Of_Utf8(Positions_Text(counts));
    Audio_Fields["ChannelPositions/String2"] = WideText::Text_Of_Utf8(Counts_Text(counts));

    // The plain fields were just written over any earlier SBR or PS description, so the recorded
    // texts are checked and the rewrites made again. SBR goes first, as in Audio_Config_Fill; PS
    // then sets the channel count to 2.
    const auto recorded_present = [this](const char* name) {
        const auto found = Audio_Fields.find(name);
        return found != Audio_Fields.end() && found->second.find(u"Yes") != WideText::npos;
    };
    if (recorded_present("Format_Settings_SBR"))
        Rewrite_For_Sbr();
    if (recorded_present("Format_Settings_PS"))
        Rewrite_For_Ps(true);
}

} // namespace QuorvintaLib
