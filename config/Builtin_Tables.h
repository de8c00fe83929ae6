// Loaders of the built-in tables: each parses its embedded UTF-8 text ("\n" between
// rows, ";" between cells) into the target, replacing its content, and leaves the
// target's row separator at "\r\n" for later joins.
#pragma once

#include "util/RowMap.h"
#include "util/TermMap.h"
#include "util/TextGrid.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace QuorvintaLib {

void Load_Builtin_Table(std::string_view Name, OrnLib::TermMap& Target);
void Load_Builtin_Table(std::string_view Name, OrnLib::RowMap& Target);
void Load_Builtin_Table(std::string_view Name, OrnLib::TextGrid& Target);

void Load_Builtin_Default_Language(OrnLib::TermMap& Target);
void Load_Builtin_Formats(OrnLib::RowMap& Target);
void Load_Builtin_Mpeg4_General_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Matroska_Video_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Mpeg4_Video_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Real_Video_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Riff_Video_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Matroska_Audio_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Mpeg4_Audio_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Real_Audio_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Riff_Audio_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Matroska_Text_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Mpeg4_Text_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Riff_Text_CodecIds(OrnLib::RowMap& Target);
void Load_Builtin_Codecs(OrnLib::RowMap& Target);
void Load_Builtin_Fields_General(OrnLib::TextGrid& Target);
void Load_Builtin_Fields_Video(OrnLib::TextGrid& Target);
void Load_Builtin_Fields_Audio(OrnLib::TextGrid& Target);
void Load_Builtin_Fields_Text(OrnLib::TextGrid& Target);
void Load_Builtin_Fields_Chapters(OrnLib::TextGrid& Target);
void Load_Builtin_Fields_Image(OrnLib::TextGrid& Target);
void Load_Builtin_Fields_Menu(OrnLib::TextGrid& Target);
void Load_Builtin_Language_Codes_3_To_2(OrnLib::RowMap& Target);
void Load_Builtin_Language_Codes_2_To_3(OrnLib::RowMap& Target);
void Load_Builtin_DivX_Builds(OrnLib::RowMap& Target);
void Load_Builtin_XviD_Builds(OrnLib::RowMap& Target);
void Load_Builtin_MainConcept_Avc_Builds(OrnLib::RowMap& Target);
void Load_Builtin_Vorbis_Vendors(OrnLib::RowMap& Target);
void Load_Builtin_Summary_Templates(OrnLib::TextGrid& Target);

// Name of the codec-identifier table of a container family (0 Matroska, 1 MPEG-4,
// 2 Real, 3 RIFF) and a stream kind; null for a pair without a table.
const char* Builtin_CodecId_Table_Name(std::size_t Family, std::size_t Kind);
// Name of the field-definition table of stream kind 0 to 6; null otherwise.
const char* Builtin_Fields_Table_Name(std::size_t Kind);
// Name of encoder table 0 DivX, 1 XviD, 2 MainConcept AVC, 3 Vorbis; null otherwise.
const char* Builtin_Encoder_Table_Name(std::size_t Which);

// The terms of a built-in language table, read as TermMap::Split reads them (a key
// met again replaces the earlier term), indexed by key: views into one decoded copy
// of the table in an open-addressed hash index, so that building it allocates three
// times in all and a look-up copies nothing.
class Builtin_Terms {
public:
    struct Term {
        std::u16string_view Key;
        std::u16string_view Text;
    };

    explicit Builtin_Terms(std::string_view Utf8);
    Builtin_Terms(const Builtin_Terms&) = delete;
    Builtin_Terms& operator=(const Builtin_Terms&) = delete;

    // The term of the key; null when the table has none.
    const std::u16string_view* Find(std::u16string_view Key) const;
    // Every key and its term, once each, in no particular order.
    const std::vector<Term>& All() const { return Terms; }

private:
    // The slot of the key: the one holding it, or the empty one where it belongs.
    std::uint32_t& Slot_Of(std::u16string_view Key);
    const std::uint32_t& Slot_Of(std::u16string_view Key) const;

    const OrnLib::WideText Text;
    std::vector<Term> Terms;
    std::vector<std::uint32_t> Slots; // 1 + the index in Terms; 0 for an empty slot
};

// The built-in English terms, parsed on first use and kept for the life of the process.
const Builtin_Terms& Builtin_Default_Terms();

} // namespace QuorvintaLib
