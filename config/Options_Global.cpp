/*
 * Holds the process-wide settings in one lazily built object and guards each access with its lock.
 * The constructor sets the plain defaults, and Fill_Defaults later adds the language, once. Most
 * accessors are stamped out by macros that lock, then copy a single member in or out; the
 * table-driven writers below them hold the lock over a whole table. Two separate reads are not one
 * atomic step, so another thread may change a setting between them.
 */
#include "config/Options_Global.h"

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

// Numbers, flags and pointers are all listed because they would otherwise start with no defined
// value; texts, tables and maps that are not listed, such as Version, are default-constructed.
Options_Global::Options_Global()
    // Every default is set here, once: a value a caller sets before the first
    // analysis instance exists is never overwritten afterwards.
    : MpegTs_MaximumScanDuration(16000000000LL),
      FormatDetection_MaximumOffset(0),
      MpegTs_MaximumOffset(33554432),
      MpegTs_ForceStreamDisplay(0),
      Complete(0),
      BlockMethod(0),
      Internet(0),
      MultipleValues(0),
      ParseUnknownExtensions(1),
      ShowFiles_Nothing(1),
      ShowFiles_VideoAudio(1),
      ShowFiles_VideoOnly(1),
      ShowFiles_AudioOnly(1),
      ShowFiles_TextOnly(1),
      ParseSpeed(0.5f),
      Verbosity(0.5f),
      Trace_Level(0),
      Trace_TimeSection_OnlyFirstOccurrence(0),
      Trace_Layers(0),
      Language_Raw(0),
      ReadByHuman(1),
      LegacyStreamDisplay(1),
      Demux(0),
      ColumnSeparator(u";"),
      LineSeparator(u"\r\n"),
      TagSeparator(u" / "),
      Quote(u"\""),
      DecimalPoint(u"."),
      Trace_Format(0),
      Global_Receiver(nullptr),
      Global_Receiver_User(nullptr),
      Ssh_IgnoreSecurity(0),
      Ssl_IgnoreSecurity(0),
      Defaults_Filled(false),
      Language_Applied(false)
{
}

Options_Global::~Options_Global() = default;

void Options_Global::Fill_Defaults()
{
    // Held until the language is applied, so a second thread calling at the same time waits and
    // then finds the set-up complete. The lock is recursive, so code called from here may take it
    // again.
    SyncLockHolder hold(Global_Lock);
    if (Defaults_Filled)
        return;
    Defaults_Filled = true;
    // An empty table stands for the built-in English language. The test keeps a language chosen
    // before the first analysis from being replaced.
    if (!Language_Applied)
        Apply_Language(TextGrid());
}

// The first call builds the object. Threads arriving together still get the same one, because the
// language runs the initialisation of a local static once.
Options_Global& Global_Options()
{
    // Never destroyed: the settings and loaded tables serve every analysis until the
    // process ends, and freeing them at exit would only cost time.
    static Options_Global* const options = new Options_Global;
    return *options;
}

const std::shared_ptr<const TextGrid>& Empty_Field_Catalog()
{
    // One shared object serves every call, so the reference answered stays valid after the
    // function returns.
    static const std::shared_ptr<const TextGrid> empty = std::make_shared<const TextGrid>();
    return empty;
}

void Options_Global::Record_Key(const WideText& Key)
{
    // Keys only: a value may hold a credential, and nothing reads the record back.
    SyncLockHolder hold(Global_Lock);
    Option_Record.Cell_By_Key(0, Key);
}

TextGrid Options_Global::Read_Option_Record() const
{
    // The record is copied while the lock is held, so the caller can walk its copy while other
    // threads add keys.
    SyncLockHolder hold(Global_Lock);
    return Option_Record;
}

// Accessors.

#define QUORVINTA_READ(Type, Name, Member)        \
    Type Options_Global::Read_##Name() const      \
    {                                             \
        SyncLockHolder hold(Global_Lock);         \
        return Member;                            \
    }
// For the on/off settings Type is bool while the member is an integer, so true is stored as 1 and
// false as 0; the matching readers compare with 0 to get the bool back.
#define QUORVINTA_WRITE(Type, Name, Member)       \
    void Options_Global::Write_##Name(Type Value) \
    {                                             \
        SyncLockHolder hold(Global_Lock);         \
        Member = Value;                           \
    }
// Texts are answered by value, since a reference would be read after the lock is released, while a
// writer might be changing the member.
#define QUORVINTA_TEXT(Name)                                  \
    QUORVINTA_READ(WideText, Name, Name)                      \
    QUORVINTA_WRITE(const WideText&, Name, Name)

bool Options_Global::Read_Complete() const
{
    SyncLockHolder hold(Global_Lock);
    return Complete != 0;
}
QUORVINTA_WRITE(bool, BlockMethod, BlockMethod)
QUORVINTA_WRITE(bool, Internet, Internet)
QUORVINTA_WRITE(bool, MultipleValues, MultipleValues)
QUORVINTA_WRITE(bool, ParseUnknownExtensions, ParseUnknownExtensions)
QUORVINTA_READ(float, ParseSpeed, ParseSpeed)
QUORVINTA_WRITE(float, ParseSpeed, ParseSpeed)
QUORVINTA_READ(float, Verbosity, Verbosity)
QUORVINTA_WRITE(float, Verbosity, Verbosity)
QUORVINTA_READ(bool, ReadByHuman, ReadByHuman != 0)
QUORVINTA_WRITE(bool, ReadByHuman, ReadByHuman)
QUORVINTA_READ(bool, LegacyStreamDisplay, LegacyStreamDisplay != 0)
QUORVINTA_WRITE(bool, LegacyStreamDisplay, LegacyStreamDisplay)
QUORVINTA_READ(float, Trace_Level, Trace_Level)
QUORVINTA_READ(std::uint32_t, Trace_Layers, Trace_Layers)
QUORVINTA_READ(bool, Trace_TimeSection_OnlyFirstOccurrence, Trace_TimeSection_OnlyFirstOccurrence != 0)
QUORVINTA_WRITE(bool, Trace_TimeSection_OnlyFirstOccurrence, Trace_TimeSection_OnlyFirstOccurrence)
QUORVINTA_READ(std::uint32_t, Trace_Format, Trace_Format)
QUORVINTA_WRITE(std::uint32_t, Trace_Format, Trace_Format)
QUORVINTA_READ(std::uint8_t, Demux, Demux)
QUORVINTA_WRITE(std::uint8_t, Demux, Demux)
QUORVINTA_TEXT(Version)
QUORVINTA_TEXT(LineSeparator)
QUORVINTA_TEXT(ColumnSeparator)
QUORVINTA_TEXT(TagSeparator)
QUORVINTA_TEXT(Quote)
QUORVINTA_TEXT(DecimalPoint)
QUORVINTA_TEXT(ThousandsPoint)
QUORVINTA_READ(std::uint64_t, FormatDetection_MaximumOffset, FormatDetection_MaximumOffset)
QUORVINTA_WRITE(std::uint64_t, FormatDetection_MaximumOffset, FormatDetection_MaximumOffset)
QUORVINTA_READ(std::uint64_t, MpegTs_MaximumOffset, MpegTs_MaximumOffset)
QUORVINTA_WRITE(std::uint64_t, MpegTs_MaximumOffset, MpegTs_MaximumOffset)
QUORVINTA_READ(std::int64_t, MpegTs_MaximumScanDuration, MpegTs_MaximumScanDuration)
QUORVINTA_WRITE(std::int64_t, MpegTs_MaximumScanDuration, MpegTs_MaximumScanDuration)
QUORVINTA_READ(bool, MpegTs_ForceStreamDisplay, MpegTs_ForceStreamDisplay != 0)
QUORVINTA_WRITE(bool, MpegTs_ForceStreamDisplay, MpegTs_ForceStreamDisplay)
QUORVINTA_TEXT(Ssh_PublicKeyFileName)
QUORVINTA_TEXT(Ssh_PrivateKeyFileName)
QUORVINTA_TEXT(Ssh_KnownHostsFileName)
QUORVINTA_READ(bool, Ssh_IgnoreSecurity, Ssh_IgnoreSecurity != 0)
QUORVINTA_WRITE(bool, Ssh_IgnoreSecurity, Ssh_IgnoreSecurity)
QUORVINTA_TEXT(Ssl_CertificateFileName)
QUORVINTA_TEXT(Ssl_CertificateFormat)
QUORVINTA_TEXT(Ssl_PrivateKeyFileName)
QUORVINTA_TEXT(Ssl_PrivateKeyFormat)
QUORVINTA_TEXT(Ssl_CertificateAuthorityFileName)
QUORVINTA_TEXT(Ssl_CertificateAuthorityPath)
QUORVINTA_TEXT(Ssl_CertificateRevocationListFileName)
QUORVINTA_READ(bool, Ssl_IgnoreSecurity, Ssl_IgnoreSecurity != 0)
QUORVINTA_WRITE(bool, Ssl_IgnoreSecurity, Ssl_IgnoreSecurity)

#undef QUORVINTA_TEXT
#undef QUORVINTA_WRITE
#undef QUORVINTA_READ

void Options_Global::Write_ShowFiles(const TextGrid& Table)
{
    // Taken once for the whole table, so no reader sees the kinds half updated. Kinds the table
    // does not name keep their state.
    SyncLockHolder hold(Global_Lock);
    for (std::size_t row = 0; row < Table.size(); ++row) {
        // The content of the second cell does not matter, only whether there is any: a row
        // "VideoOnly" alone gives 1, while "VideoOnly" with "0", or even with "1", gives 0.
        const TextList& cells = Table[row];
        if (cells.empty())
            continue;
        // A row switches its kind on when its second cell is missing or empty.
        std::uint32_t on = cells.size() < 2 || cells[1].empty() ? 1 : 0;
        const WideText& name = cells[0];
        if (name == u"Nothing")
            ShowFiles_Nothing = on;
        else if (name == u"VideoAudio")
            ShowFiles_VideoAudio = on;
        else if (name == u"VideoOnly")
            ShowFiles_VideoOnly = on;
        else if (name == u"AudioOnly")
            ShowFiles_AudioOnly = on;
        else if (name == u"TextOnly")
            ShowFiles_TextOnly = on;
    }
}

void Options_Global::Write_Trace_Level(const TextGrid& Table)
{
    SyncLockHolder hold(Global_Lock);
    // A single cell is a level; any other shape is taken as a choice of layers and leaves
    // Trace_Level as it was.
    if (Table.size() == 1 && Table[0].size() == 1) {
        Trace_Level = Table[0][0].Parse_F32();
        // A level with no layer chosen turns all layers on, while an earlier choice is kept:
        // layers 0 become 0xFFFFFFFF, layers 1 stay 1.
        if (Trace_Layers == 0)
            Trace_Layers = 0xFFFFFFFF;
        return;
    }
    // The choice starts from nothing each time, so an empty table, or one with no row known here,
    // leaves every layer off.
    Trace_Layers = 0;
    for (std::size_t row = 0; row < Table.size(); ++row) {
        const TextList& cells = Table[row];
        // Names are compared with their case, and rows of another name or length are skipped. When
        // the name is repeated, the last row decides bit 0.
        if (cells.size() == 2 && cells[0] == u"Container1") {
            if (cells[1].Parse_U64() != 0)
                Trace_Layers |= 1;
            else
                Trace_Layers &= ~std::uint32_t(1);
        }
    }
}

void Options_Global::Write_Trace_Modificator(const TextList& Items)
{
    if (Items.size() != 2)
        return;
    // Stored under the lowered name, so spellings that differ only in case share one entry.
    // Read_Trace_Modificator does not lower its argument and must be given the lowered form.
    WideText name = Items[0];
    name.Lowercase_In_Place();
    SyncLockHolder hold(Global_Lock);
    // Any text other than "1" stores false and does not remove the entry, so a later read answers
    // 0, not -1.
    Trace_Modificators[name] = Items[1] == u"1";
}

int Options_Global::Read_Trace_Modificator(const WideText& Name) const
{
    SyncLockHolder hold(Global_Lock);
    // A look-up with find adds no entry, which keeps a name never set (-1) distinct from one
    // switched off (0).
    auto found = Trace_Modificators.find(Name);
    if (found == Trace_Modificators.end())
        return -1;
    return found->second ? 1 : 0;
}

} // namespace QuorvintaLib
