// Loaders of the built-in tables: each parses its embedded UTF-8 text ("\n" between
// rows, ";" between cells) into the target, replacing its content, and leaves the
// target's row separator at "\r\n" for later joins.
#pragma once

#include "util/Line_Index.h"
#include "util/RowMap.h"
#include "util/TermMap.h"
#include "util/TextGrid.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

// The terms of a language table, read as TermMap::Split reads them (a key met again
// replaces the earlier term), indexed by key: views into the text, which must outlive
// the object unchanged, so that building it copies nothing and allocates no term.
class Builtin_Terms {
public:
    explicit Builtin_Terms(std::u16string_view Text);
    Builtin_Terms(const Builtin_Terms&) = delete;
    Builtin_Terms& operator=(const Builtin_Terms&) = delete;

    // The term of the key; nothing when the table has none.
    std::optional<std::u16string_view> Find(std::u16string_view Key) const;
    // The number of keys.
    std::size_t Size() const { return Keys; }
    // Calls take(key, term) for every key once, with its term, in text order of the
    // keys' last lines.
    template <class Take>
    void For_Each(Take take) const;

private:
    static std::u16string_view Term_Of_Line(std::u16string_view Line, std::size_t Key_Size)
    {
        return Line.substr(Key_Size + 1);
    }

    const OrnLib::Line_Index Lines;
    std::size_t Keys = 0;
};

template <class Take>
void Builtin_Terms::For_Each(Take take) const
{
    for (std::uint32_t line = 0; line < Lines.Size(); ++line)
        if (Lines.Next(line) == OrnLib::Line_Index::None) {
            const std::u16string_view key = Lines.Key(line);
            take(key, Term_Of_Line(Lines.Line(line), key.size()));
        }
}

// The built-in English terms, parsed on first use and kept for the life of the process.
const Builtin_Terms& Builtin_Default_Terms();

} // namespace QuorvintaLib
