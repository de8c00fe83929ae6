// Options_Global: the settings shared by every analysis instance of the process,
// reached by text key and value (Apply_Option) or by typed accessors, the
// interface language, report settings, custom field mapping, the global event
// receiver, and the built-in tables loaded on first use.
//
// Every member is guarded by Global_Lock, a recursive lock. The loaded tables and
// the language terms are immutable once built: a change (the "language" option)
// builds new ones and swaps them in under the lock, so a look-up that took a table
// keeps reading a table that does not change under it.
#pragma once

#include "config/Event_Records.h"
#include "util/Keyed_Rows.h"
#include "util/SyncLock.h"
#include "util/TextGrid.h"
#include "util/TextList.h"
#include "util/RowMap.h"
#include "util/TermMap.h"
#include "util/WideText.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace QuorvintaLib {

using OrnLib::RowMap;
using OrnLib::SyncLock;
using OrnLib::TermMap;
using OrnLib::TextGrid;
using OrnLib::TextList;
using OrnLib::WideText;

// Container family of a codec-identifier table.
enum CodecIdFamily : std::size_t {
    CodecId_Matroska = 0,
    CodecId_Mpeg4 = 1,
    CodecId_Real = 2,
    CodecId_Riff = 3,
};
constexpr std::size_t CodecId_Family_Count = 4;
// Stream kinds 0 to 6 (General, Video, Audio, Text, Chapters, Image, Menu); 7 is none.
constexpr std::size_t Stream_Kind_Count = 7;

// Encoder build tables.
enum Encoder_Table : std::size_t {
    Encoder_DivX = 0,
    Encoder_XviD = 1,
    Encoder_MainConcept_Avc = 2,
    Encoder_Vorbis = 3,
};

// How an amount of one unit is written in a language: the unit's term in each plural
// form and the separators of the number, as Options_Global::Translate_Amount uses them.
struct Amount_Terms {
    WideText Plain; // the unit's own term
    WideText One;   // the terms of the unit with "1", "2" and "3" appended
    WideText Two;
    WideText Three;
    std::optional<WideText> Zero; // the term of the unit with "0" appended, when the language has one
    WideText Float_Separator;
    WideText Thousands_Separator;
};

// The terms of the interface language: those of the applied table, and behind them,
// unless the language is "raw", the built-in English terms. They never change once made
// (another language makes other terms): the terms of each unit an amount was written in
// are kept at their first use, since an amount is written at every size, rate and
// duration a parser gives.
struct Interface_Terms {
    TermMap Own;
    bool With_Builtin = true;
    mutable SyncLock Amount_Lock;
    mutable std::map<WideText, Amount_Terms, std::less<>> Amounts;
};

class Options_Global {
public:
    Options_Global();
    ~Options_Global();
    Options_Global(const Options_Global&) = delete;
    Options_Global& operator=(const Options_Global&) = delete;

    // Completes the set-up once per object (the first analysis instance calls it):
    // applies the built-in English language unless a language was applied already.
    // The other defaults are set at construction, so values set before it stay.
    void Fill_Defaults();

    // The text dispatcher. The answer is empty on success.
    WideText Apply_Option(const WideText& Key, const WideText& Value);

    // Accessors, each under the lock.
    bool Read_Complete() const;
    void Write_BlockMethod(bool Value);
    void Write_Internet(bool Value);
    void Write_MultipleValues(bool Value);
    void Write_ParseUnknownExtensions(bool Value);
    void Write_ShowFiles(const TextGrid& Table);
    float Read_ParseSpeed() const;
    void Write_ParseSpeed(float Value);
    float Read_Verbosity() const;
    void Write_Verbosity(float Value);
    bool Read_ReadByHuman() const;
    void Write_ReadByHuman(bool Value);
    bool Read_LegacyStreamDisplay() const;
    void Write_LegacyStreamDisplay(bool Value);
    float Read_Trace_Level() const;
    std::uint32_t Read_Trace_Layers() const;
    void Write_Trace_Level(const TextGrid& Table);
    bool Read_Trace_TimeSection_OnlyFirstOccurrence() const;
    void Write_Trace_TimeSection_OnlyFirstOccurrence(bool Value);
    void Write_Trace_Format(std::uint32_t Value);
    std::uint32_t Read_Trace_Format() const;
    void Write_Trace_Modificator(const TextList& Items);
    // 1 or 0 for a stored name, -1 when the name is not stored (no lower-casing).
    int Read_Trace_Modificator(const WideText& Name) const;
    std::uint8_t Read_Demux() const;
    void Write_Demux(std::uint8_t Value);
    WideText Read_Version() const;
    void Write_Version(const WideText& Value);
    WideText Read_LineSeparator() const;
    void Write_LineSeparator(const WideText& Value);
    WideText Read_ColumnSeparator() const;
    void Write_ColumnSeparator(const WideText& Value);
    WideText Read_TagSeparator() const;
    void Write_TagSeparator(const WideText& Value);
    WideText Read_Quote() const;
    void Write_Quote(const WideText& Value);
    WideText Read_DecimalPoint() const;
    void Write_DecimalPoint(const WideText& Value);
    WideText Read_ThousandsPoint() const;
    void Write_ThousandsPoint(const WideText& Value);
    std::uint64_t Read_FormatDetection_MaximumOffset() const;
    void Write_FormatDetection_MaximumOffset(std::uint64_t Value);
    std::uint64_t Read_MpegTs_MaximumOffset() const;
    void Write_MpegTs_MaximumOffset(std::uint64_t Value);
    std::int64_t Read_MpegTs_MaximumScanDuration() const;
    void Write_MpegTs_MaximumScanDuration(std::int64_t Value);
    bool Read_MpegTs_ForceStreamDisplay() const;
    void Write_MpegTs_ForceStreamDisplay(bool Value);
    WideText Read_Ssh_PublicKeyFileName() const;
    void Write_Ssh_PublicKeyFileName(const WideText& Value);
    WideText Read_Ssh_PrivateKeyFileName() const;
    void Write_Ssh_PrivateKeyFileName(const WideText& Value);
    WideText Read_Ssh_KnownHostsFileName() const;
    void Write_Ssh_KnownHostsFileName(const WideText& Value);
    bool Read_Ssh_IgnoreSecurity() const;
    void Write_Ssh_IgnoreSecurity(bool Value);
    WideText Read_Ssl_CertificateFileName() const;
    void Write_Ssl_CertificateFileName(const WideText& Value);
    WideText Read_Ssl_CertificateFormat() const;
    void Write_Ssl_CertificateFormat(const WideText& Value);
    WideText Read_Ssl_PrivateKeyFileName() const;
    void Write_Ssl_PrivateKeyFileName(const WideText& Value);
    WideText Read_Ssl_PrivateKeyFormat() const;
    void Write_Ssl_PrivateKeyFormat(const WideText& Value);
    WideText Read_Ssl_CertificateAuthorityFileName() const;
    void Write_Ssl_CertificateAuthorityFileName(const WideText& Value);
    WideText Read_Ssl_CertificateAuthorityPath() const;
    void Write_Ssl_CertificateAuthorityPath(const WideText& Value);
    WideText Read_Ssl_CertificateRevocationListFileName() const;
    void Write_Ssl_CertificateRevocationListFileName(const WideText& Value);
    bool Read_Ssl_IgnoreSecurity() const;
    void Write_Ssl_IgnoreSecurity(bool Value);

    // The keys given to the dispatcher, in first-seen order (values are never kept).
    TextGrid Read_Option_Record() const;

    // Interface language, translations and report settings.
    void Apply_Language(const TextGrid& Table);
    WideText Read_Language() const;
    bool Read_Language_Raw() const;
    // Fills the translated columns 4 and 5 of a loaded catalog (a new catalog is
    // swapped in). The caller may hold the lock.
    void Translate_Field_Definitions(std::size_t Kind);
    WideText Translate_Text(const WideText& Text) const;
    WideText Translate_Amount(const WideText& Value, const WideText& Unit, bool No_Plural) const;
    // Answers empty, or a problem text when a "file://" template cell cannot be read.
    WideText Write_Inform(const TextGrid& Table);
    WideText Read_Inform() const;
    WideText Lookup_Report_Text(const WideText& Section) const;
    void Write_Inform_Replace(const TextGrid& Table);
    TextGrid Read_Inform_Replace() const;
    void Write_CustomMapping(const WideText& Value);
    WideText Mapped_Field_Name(const WideText& Format, const WideText& Field) const;
    bool Has_Mapped_Field(const WideText& Format, const WideText& Field) const;

    // Global receiver and log records.
    WideText Register_Receiver(const WideText& Text);
    bool Has_Global_Receiver() const;
    void Deliver_Log(const Log_Event* Record);
    void Deliver_Log_Text(const WideText& Text, std::uint32_t Code);

    // Look-ups in the built-in tables; each loads its table on first use. Tables
    // other than the field catalogs never change once loaded, so the references
    // answered stay valid for the life of this object.
    const WideText& Lookup_Format(const WideText& Name, std::size_t Column);
    const WideText& Lookup_Codec(const WideText& Key, std::size_t Column);
    const WideText& Lookup_Codec_Of_Kind(std::size_t Kind, const WideText& Key, std::size_t Column);
    const WideText& Lookup_CodecId(std::size_t Family, std::size_t Kind, const WideText& Id, std::size_t Column);
    const WideText& Shorten_Language_Code(const WideText& Code);
    const WideText& Lengthen_Language_Code(const WideText& Code);
    WideText Find_Language_Code(const WideText& Name);
    // Catalogs are swapped when the language changes: cells are answered as copies,
    // whole catalogs as shared snapshots.
    WideText Field_Definition_Cell(std::size_t Kind, std::size_t Index, std::size_t Column);
    std::shared_ptr<const TextGrid> Field_Definitions_Of_Kind(std::size_t Kind);

    // The format table's rows, for walks over it without splitting every row.
    const OrnLib::Keyed_Rows& Format_Rows();

    // Whole loaded tables, for the readers and parsers that walk them.
    std::shared_ptr<const RowMap> Codecs_Table();
    std::shared_ptr<const RowMap> CodecId_Table(std::size_t Family, std::size_t Kind);
    std::shared_ptr<const RowMap> Encoder_Table_Of(std::size_t Which);

    WideText Info_Parameters();
    WideText Info_Parameters_Csv();
    WideText Info_Codecs();

private:
    WideText Dispatch(const WideText& Key, const WideText& Value, bool From_File);
    WideText Forward(const char16_t* Key, const WideText& Value, bool From_File);
    void Record_Key(const WideText& Key);
    std::shared_ptr<const Interface_Terms> Terms() const;
    std::shared_ptr<const TextGrid> Translated(const TextGrid& Catalog) const;
    std::shared_ptr<const RowMap> Load_Row_Table(std::shared_ptr<const RowMap>& Slot, const char* Name);
    const OrnLib::Keyed_Rows& Load_Keyed_Rows(std::unique_ptr<const OrnLib::Keyed_Rows>& Slot, const char* Name);

    mutable SyncLock Global_Lock;

    std::int64_t MpegTs_MaximumScanDuration;
    std::uint64_t FormatDetection_MaximumOffset;
    std::uint64_t MpegTs_MaximumOffset;
    std::uint8_t MpegTs_ForceStreamDisplay;
    std::uint32_t Complete;
    std::uint32_t BlockMethod;
    std::uint32_t Internet;
    std::uint32_t MultipleValues;
    std::uint32_t ParseUnknownExtensions;
    std::uint32_t ShowFiles_Nothing;
    std::uint32_t ShowFiles_VideoAudio;
    std::uint32_t ShowFiles_VideoOnly;
    std::uint32_t ShowFiles_AudioOnly;
    std::uint32_t ShowFiles_TextOnly;
    float ParseSpeed;
    float Verbosity;
    float Trace_Level;
    std::uint8_t Trace_TimeSection_OnlyFirstOccurrence;
    std::uint32_t Trace_Layers;
    std::map<WideText, bool> Trace_Modificators;
    std::uint8_t Language_Raw;
    std::uint8_t ReadByHuman;
    std::uint8_t LegacyStreamDisplay;
    std::uint8_t Demux;
    WideText Version;
    WideText ColumnSeparator;
    WideText LineSeparator;
    WideText TagSeparator;
    WideText Quote;
    WideText DecimalPoint;
    WideText ThousandsPoint;
    mutable std::shared_ptr<const Interface_Terms> Language_Terms; // made on first use
    TextGrid Inform_Template;
    TextGrid Inform_Replace;
    std::uint32_t Trace_Format;
    std::shared_ptr<const RowMap> CodecId_Tables[CodecId_Family_Count * Stream_Kind_Count];
    std::shared_ptr<const RowMap> Codecs;
    std::shared_ptr<const RowMap> Encoder_Tables[4];
    // The same tables for look-ups of single rows, each loaded on its first look-up.
    std::unique_ptr<const OrnLib::Keyed_Rows> CodecId_Rows[CodecId_Family_Count * Stream_Kind_Count];
    std::unique_ptr<const OrnLib::Keyed_Rows> Codec_Rows;
    std::unique_ptr<const OrnLib::Keyed_Rows> Format_Keyed_Rows;
    std::unique_ptr<const OrnLib::Keyed_Rows> Language_Code_Rows[2]; // 3 to 2, 2 to 3
    std::shared_ptr<const TextGrid> Field_Catalogs[Stream_Kind_Count];
    TextGrid Option_Record;
    std::map<WideText, std::map<WideText, WideText>> CustomMapping;
    Event_Receiver Global_Receiver;
    void* Global_Receiver_User;
    WideText Ssh_PublicKeyFileName;
    WideText Ssh_PrivateKeyFileName;
    WideText Ssh_KnownHostsFileName;
    std::uint8_t Ssh_IgnoreSecurity;
    WideText Ssl_CertificateFileName;
    WideText Ssl_CertificateFormat;
    WideText Ssl_PrivateKeyFileName;
    WideText Ssl_PrivateKeyFormat;
    WideText Ssl_CertificateAuthorityFileName;
    WideText Ssl_CertificateAuthorityPath;
    WideText Ssl_CertificateRevocationListFileName;
    std::uint8_t Ssl_IgnoreSecurity;
    bool Defaults_Filled;
    bool Language_Applied;
};

// The one object of the process, built on first use.
Options_Global& Global_Options();

// The catalog answered for a stream kind outside 0 to 6: empty, never filled.
const std::shared_ptr<const TextGrid>& Empty_Field_Catalog();

} // namespace QuorvintaLib
