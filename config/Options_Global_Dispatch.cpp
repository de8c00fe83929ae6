// The text dispatcher of the global options: key table and value forms.
#include "config/Option_File.h"
#include "config/Option_Key.h"
#include "config/Option_Values.h"
#include "config/Options_Global.h"
#include "config/Receiver_Registration.h"
#include "util/ByteOrder.h"

#include <cstdint>
#include <string_view>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

namespace {

const char16_t Option_Not_Known[] = u"Option not known";
const char16_t Version_Text[] = u"QuorvintaLib - v0.7.59";
const char16_t Url_Text[] = u"https://quorvinta.example.org";

// Works on a copy, because Lowercase_In_Place changes its object and the caller's text is const.
WideText Lowered(const WideText& Text)
{
    WideText copy = Text;
    copy.Lowercase_In_Place();
    return copy;
}

// Value forms.
bool Flag_By_Number(const WideText& Value) { return Value.Parse_U8(10) != 0; }
// Tests only whether there is text, not what it says: "1" and "0" both give true, and an empty
// value is what switches the option off. Flag_By_Number differs here, since it gives false for
// "0".
bool Flag_By_Presence(const WideText& Value) { return !Value.empty(); }
// An empty value counts as yes, so the key on its own switches the option on. Otherwise the number
// decides: "0" gives false and "1" gives true.
bool Ignore_Security_Flag(const WideText& Value) { return Value.empty() || Value.Parse_F32() != 0; }
// Off is answered as empty text, which mirrors Flag_By_Presence: feeding the answer back through
// that function gives the same flag.
WideText Answer_Set(bool Value) { return Value ? WideText(u"1") : WideText(); }
// Off is answered as "0", not as empty text, so a caller can tell a cleared flag from a setter's
// empty answer.
WideText Answer_01(bool Value) { return Value ? WideText(u"1") : WideText(u"0"); }

} // namespace

WideText Options_Global::Apply_Option(const WideText& Key, const WideText& Value)
{
    // Records the key as the caller wrote it, before normalisation, and so also when it turns out
    // to be empty or unknown.
    Record_Key(Key);
    WideText key = Normalised_Key(Key);
    // A key that normalises to nothing is answered with empty text, not with "Option not known".
    if (key.empty())
        return {};

    // A value "file://NAME" stands for the text of that file.
    bool from_file = false;
    WideText value;
    if (std::u16string_view(Value).substr(0, 7) == u"file://") {
        WideText name = Value.substr(7);
        std::string bytes;
        Option_File_Result read = Read_Option_File(name, bytes);
        if (read != Option_File_Result::Read)
            return Option_File_Problem(read, name);
        // UTF-8 is tried first, and the local encoding only when that leaves no text. Both calls
        // get a bare C string, so content after a zero byte in the file is not seen.
        value.Decode_Utf8(bytes.c_str());
        if (value.empty())
            value.Decode_Local(bytes.c_str());
        // Remembers where the value came from, because after this point its text looks like any
        // other. The event_callbackfunction handler depends on it.
        from_file = true;
    } else {
        value = Value;
    }

    // Passes the normalised key, since Dispatch compares keys exactly and does no normalising of
    // its own.
    return Dispatch(key, value, from_file);
}

// Lets one option stand in for another. From_File is handed on unchanged, so a value read from a
// file is still known as such after the detour.
WideText Options_Global::Forward(const char16_t* Key, const WideText& Value, bool From_File)
{
    WideText key(Key);
    // The target key is recorded too, so a call with "details" records both "details" and
    // "Trace_Level".
    Record_Key(key);
    // The target is normalised like a caller's key: it is passed as "Trace_Level", while the table
    // holds "trace_level" and is compared unit by unit.
    return Dispatch(Normalised_Key(key), Value, From_File);
}

// Expects a normalised key and an already resolved value. Each handler is a lambda without
// captures, so it converts to a plain function pointer and gets the object as its first argument.
// Being written inside this member function, the lambdas have the same access to members as
// Dispatch itself.
WideText Options_Global::Dispatch(const WideText& Key, const WideText& Value, bool From_File)
{
    using Handler = WideText (*)(Options_Global& self, const WideText& value, bool from_file);
    // One table row. Key is only a view, which is enough because the rows are built from string
    // literals that live as long as the program.
    struct Key_Entry {
        std::u16string_view Key;
        Handler Run;
    };
    // Keys in table order; every key is distinct, so the order only fixes the
    // search. A text member set through the dispatcher is set under the lock.
#define QUORVINTA_TEXT_KEY(key, Member)                                                      \
    {u"" key, [](Options_Global& s, const WideText& v, bool) -> WideText {                   \
         SyncLockHolder h(s.Global_Lock); s.Member = v; return {}; }},                       \
    {u"" key "_get", [](Options_Global& s, const WideText&, bool) -> WideText {              \
         SyncLockHolder h(s.Global_Lock); return s.Member; }}
// Makes a single row without a "_get" partner, so asking for the value back, as with
// "ssh_privatekeyfilename_get", ends in "Option not known". An empty value is stored as well and
// clears the member. The u"" in front of the plain literal makes the joined key a char16_t
// literal.
#define QUORVINTA_SET_ONLY(key, Member)                                                      \
    {u"" key, [](Options_Global& s, const WideText& v, bool) -> WideText {                   \
         SyncLockHolder h(s.Global_Lock); s.Member = v; return {}; }}
// Pairs Flag_By_Presence with Answer_Set, so both directions use empty text for off.
#define QUORVINTA_PRESENCE_KEY(key, Member)                                                  \
    {u"" key, [](Options_Global& s, const WideText& v, bool) -> WideText {                   \
         SyncLockHolder h(s.Global_Lock); s.Member = Flag_By_Presence(v); return {}; }},     \
    {u"" key "_get", [](Options_Global& s, const WideText&, bool) -> WideText {              \
         SyncLockHolder h(s.Global_Lock); return Answer_Set(s.Member != 0); }}
// Pairs Flag_By_Number with Answer_01: "0" switches the member off and is also what the "_get" row
// then answers.
#define QUORVINTA_NUMBER_FLAG_KEY(key, Member)                                               \
    {u"" key, [](Options_Global& s, const WideText& v, bool) -> WideText {                   \
         SyncLockHolder h(s.Global_Lock); s.Member = Flag_By_Number(v); return {}; }},       \
    {u"" key "_get", [](Options_Global& s, const WideText&, bool) -> WideText {              \
         SyncLockHolder h(s.Global_Lock); return Answer_01(s.Member != 0); }}
// The getter formats the stored float anew, so its answer need not be spelled like the text that
// was set.
#define QUORVINTA_FLOAT_KEY(key, Member)                                                     \
    {u"" key, [](Options_Global& s, const WideText& v, bool) -> WideText {                   \
         SyncLockHolder h(s.Global_Lock); s.Member = v.Parse_F32(); return {}; }},           \
    {u"" key "_get", [](Options_Global& s, const WideText&, bool) -> WideText {              \
         SyncLockHolder h(s.Global_Lock); return Text_Of_Option_Float(s.Member); }}
// Limit_Of_Text and Text_Of_Limit belong together: a member set through one has to be shown
// through the other.
#define QUORVINTA_LIMIT_KEY(key, Member)                                                     \
    {u"" key, [](Options_Global& s, const WideText& v, bool) -> WideText {                   \
         SyncLockHolder h(s.Global_Lock); s.Member = Limit_Of_Text(v); return {}; }},        \
    {u"" key "_get", [](Options_Global& s, const WideText&, bool) -> WideText {              \
         SyncLockHolder h(s.Global_Lock); return Text_Of_Limit(s.Member); }}
// Has no "_get" row. Setting the key with an empty value stores true, as Ignore_Security_Flag
// treats a missing value as yes.
#define QUORVINTA_IGNORE_SECURITY_KEY(key, Member)                                           \
    {u"" key, [](Options_Global& s, const WideText& v, bool) -> WideText {                   \
         SyncLockHolder h(s.Global_Lock); s.Member = Ignore_Security_Flag(v); return {}; }}
// Accepts a key without any effect. The row is still needed: without it, callers that set the key
// would get "Option not known" instead of an empty answer.
#define QUORVINTA_NOTHING_KEY(key)                                                           \
    {u"" key, [](Options_Global&, const WideText&, bool) -> WideText { return {}; }}

    // Static, so the table is set up once and shared by all objects; it holds no option state. A
    // new key must be entered in its normalised spelling, or the exact comparison below will not
    // find it.
    static const Key_Entry Keys[] = {
        QUORVINTA_NOTHING_KEY("charset_config"),
        QUORVINTA_NOTHING_KEY("charset_output"),
        {u"complete", [](Options_Global& s, const WideText& v, bool) -> WideText {
             // Written out instead of using the number flag macro because the two directions
             // differ: it is set by number, but "complete_get" answers off with empty text, not
             // "0".
             SyncLockHolder h(s.Global_Lock); s.Complete = Flag_By_Number(v); return {}; }},
        {u"complete_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return Answer_Set(s.Read_Complete()); }},
        QUORVINTA_PRESENCE_KEY("blockmethod", BlockMethod),
        QUORVINTA_PRESENCE_KEY("internet", Internet),
        {u"demux", [](Options_Global& s, const WideText& v, bool) -> WideText {
             s.Write_Demux(Demux_Mask_Of_Text(v));
             return {}; }},
        {u"demux_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return Text_Of_Demux_Mask(s.Read_Demux()); }},
        QUORVINTA_PRESENCE_KEY("multiplevalues", MultipleValues),
        QUORVINTA_PRESENCE_KEY("parseunknownextensions", ParseUnknownExtensions),
        {u"showfiles_set", [](Options_Global& s, const WideText& v, bool) -> WideText {
             s.Write_ShowFiles(TextGrid(v)); return {}; }},
        QUORVINTA_NUMBER_FLAG_KEY("readbyhuman", ReadByHuman),
        QUORVINTA_NUMBER_FLAG_KEY("legacystreamdisplay", LegacyStreamDisplay),
        QUORVINTA_FLOAT_KEY("parsespeed", ParseSpeed),
        QUORVINTA_FLOAT_KEY("verbosity", Verbosity),
        QUORVINTA_TEXT_KEY("lineseparator", LineSeparator),
        {u"version", [](Options_Global& s, const WideText& v, bool) -> WideText {
             TextGrid table(v);
             // Only the first row of the value is kept, joined back into text. The test for an
             // empty table keeps Join_Row(0) from being asked for a row that does not exist.
             s.Write_Version(table.empty() ? WideText() : table.Join_Row(0));
             return {}; }},
        {u"version_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return s.Read_Version(); }},
        QUORVINTA_TEXT_KEY("columnseparator", ColumnSeparator),
        QUORVINTA_TEXT_KEY("tagseparator", TagSeparator),
        QUORVINTA_TEXT_KEY("quote", Quote),
        QUORVINTA_TEXT_KEY("decimalpoint", DecimalPoint),
        QUORVINTA_TEXT_KEY("thousandspoint", ThousandsPoint),
        {u"streammax", [](Options_Global&, const WideText& v, bool) -> WideText {
             TextGrid parsed(v); // accepted and ignored
             return {}; }},
        QUORVINTA_NOTHING_KEY("streammax_get"),
        {u"language", [](Options_Global& s, const WideText& v, bool) -> WideText {
             s.Apply_Language(TextGrid(v)); return {}; }},
        {u"language_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return s.Read_Language(); }},
        {u"inform", [](Options_Global& s, const WideText& v, bool) -> WideText {
             // Not always empty: Write_Inform answers with the first problem it met while reading
             // template files.
             return s.Write_Inform(TextGrid(v)); }},
        {u"inform_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return s.Read_Inform(); }},
        {u"output", [](Options_Global& s, const WideText& v, bool) -> WideText {
             // A second name for "inform" that calls the same function directly. Unlike the
             // "details" aliases it does not pass through Forward, so no second key is recorded.
             return s.Write_Inform(TextGrid(v)); }},
        {u"output_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return s.Read_Inform(); }},
        {u"inform_replace", [](Options_Global& s, const WideText& v, bool) -> WideText {
             s.Write_Inform_Replace(TextGrid(v)); return {}; }},
        {u"inform_replace_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return s.Read_Inform(); }},
        {u"details", [](Options_Global& s, const WideText& v, bool f) -> WideText {
             return s.Forward(u"Trace_Level", v, f); }},
        {u"details_get", [](Options_Global& s, const WideText& v, bool f) -> WideText {
             return s.Forward(u"Trace_Level_Get", v, f); }},
        {u"detailslevel", [](Options_Global& s, const WideText& v, bool f) -> WideText {
             return s.Forward(u"Trace_Level", v, f); }},
        {u"detailslevel_get", [](Options_Global& s, const WideText& v, bool f) -> WideText {
             return s.Forward(u"Trace_Level_Get", v, f); }},
        {u"trace_level", [](Options_Global& s, const WideText& v, bool) -> WideText {
             s.Write_Trace_Level(TextGrid(v)); return {}; }},
        {u"trace_level_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return Text_Of_Option_Float(s.Read_Trace_Level()); }},
        {u"trace_timesection_onlyfirstoccurrence", [](Options_Global& s, const WideText& v, bool) -> WideText {
             // Any non-zero number switches it on; the getter then answers "1", whatever the
             // number was.
             s.Write_Trace_TimeSection_OnlyFirstOccurrence(v.Parse_U64() != 0); return {}; }},
        {u"trace_timesection_onlyfirstoccurrence_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return Answer_01(s.Read_Trace_TimeSection_OnlyFirstOccurrence()); }},
        {u"detailsformat", [](Options_Global& s, const WideText& v, bool f) -> WideText {
             return s.Forward(u"Trace_Format", v, f); }},
        {u"detailsformat_get", [](Options_Global& s, const WideText& v, bool f) -> WideText {
             return s.Forward(u"Trace_Format_Get", v, f); }},
        {u"trace_format", [](Options_Global& s, const WideText& v, bool) -> WideText {
             SyncLockHolder h(s.Global_Lock);
             // The format is stored as a number: "csv" in any letter case gives 1, and any other
             // text, empty included, gives 0. The getter turns 1 into "CSV" and the rest into
             // "Tree".
             s.Write_Trace_Format(Lowered(v) == u"csv" ? 1 : 0);
             return {}; }},
        {u"trace_format_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             return s.Read_Trace_Format() == 1 ? WideText(u"CSV") : WideText(u"Tree"); }},
        {u"detailsmodificator", [](Options_Global& s, const WideText& v, bool) -> WideText {
             s.Write_Trace_Modificator(TextList(v)); return {}; }},
        {u"detailsmodificator_get", [](Options_Global& s, const WideText& v, bool) -> WideText {
             // This getter uses its value: it names the modificator asked about. A negative state
             // is answered with empty text, which keeps it apart from "0" and "1".
             int state = s.Read_Trace_Modificator(v);
             return state < 0 ? WideText() : Answer_01(state != 0); }},
        {u"info_parameters", [](Options_Global& s, const WideText&, bool) -> WideText {
             return s.Info_Parameters(); }},
        {u"info_parameters_csv", [](Options_Global& s, const WideText&, bool) -> WideText {
             return s.Info_Parameters_Csv(); }},
        {u"info_codecs", [](Options_Global& s, const WideText&, bool) -> WideText {
             return s.Info_Codecs(); }},
        {u"info_version", [](Options_Global&, const WideText&, bool) -> WideText {
             return Version_Text; }},
        {u"info_url", [](Options_Global&, const WideText&, bool) -> WideText {
             return Url_Text; }},
        QUORVINTA_LIMIT_KEY("formatdetection_maximumoffset", FormatDetection_MaximumOffset),
        QUORVINTA_LIMIT_KEY("mpegts_maximumoffset", MpegTs_MaximumOffset),
        {u"mpegts_maximumscanduration", [](Options_Global& s, const WideText& v, bool) -> WideText {
             // The number is scaled by 1000000000 before it is rounded to an integer, so fractions
             // survive: "1.5" is stored as 1500000000.
             s.Write_MpegTs_MaximumScanDuration(OrnLib::Round_F64_To_S64(v.Parse_F64() * 1000000000.0)); return {}; }},
        {u"mpegts_maximumscanduration_get", [](Options_Global& s, const WideText&, bool) -> WideText {
             // Answers from the stored, scaled number and not from the text that was set. The cast
             // is there because the limit formatter is given an unsigned value.
             return Text_Of_Limit(static_cast<std::uint64_t>(s.Read_MpegTs_MaximumScanDuration())); }},
        QUORVINTA_NUMBER_FLAG_KEY("mpegts_forcestreamdisplay", MpegTs_ForceStreamDisplay),
        {u"custommapping", [](Options_Global& s, const WideText& v, bool) -> WideText {
             s.Write_CustomMapping(v); return {}; }},
        {u"event_callbackfunction", [](Options_Global& s, const WideText& v, bool from_file) -> WideText {
             // Addresses come from the host program's own calls, never from a file.
             if (from_file)
                 return Registration_Problem_Text;
             return s.Register_Receiver(v); }},
        {u"ssh_knownhostsfilename", [](Options_Global& s, const WideText& v, bool) -> WideText {
             // An empty value leaves the present name in place, unlike the set-only keys below,
             // where it overwrites the member.
             if (!v.empty())
                 s.Write_Ssh_KnownHostsFileName(v);
             return {}; }},
        QUORVINTA_SET_ONLY("ssh_publickeyfilename", Ssh_PublicKeyFileName),
        QUORVINTA_SET_ONLY("ssh_privatekeyfilename", Ssh_PrivateKeyFileName),
        QUORVINTA_IGNORE_SECURITY_KEY("ssh_ignoresecurity", Ssh_IgnoreSecurity),
        QUORVINTA_SET_ONLY("ssl_certificatefilename", Ssl_CertificateFileName),
        QUORVINTA_SET_ONLY("ssl_certificateformat", Ssl_CertificateFormat),
        QUORVINTA_SET_ONLY("ssl_privatekeyfilename", Ssl_PrivateKeyFileName),
        QUORVINTA_SET_ONLY("ssl_privatekeyformat", Ssl_PrivateKeyFormat),
        QUORVINTA_SET_ONLY("ssl_certificateauthorityfilename", Ssl_CertificateAuthorityFileName),
        QUORVINTA_SET_ONLY("ssl_certificateauthoritypath", Ssl_CertificateAuthorityPath),
        QUORVINTA_SET_ONLY("ssl_certificaterevocationlistfilename", Ssl_CertificateRevocationListFileName),
        QUORVINTA_IGNORE_SECURITY_KEY("ssl_ignoresecurity", Ssl_IgnoreSecurity),
    };
#undef QUORVINTA_TEXT_KEY
#undef QUORVINTA_SET_ONLY
#undef QUORVINTA_PRESENCE_KEY
#undef QUORVINTA_NUMBER_FLAG_KEY
#undef QUORVINTA_FLOAT_KEY
#undef QUORVINTA_LIMIT_KEY
#undef QUORVINTA_IGNORE_SECURITY_KEY
#undef QUORVINTA_NOTHING_KEY

    // Compares whole keys, so "details" never matches "details_get". The first match ends the
    // search, and its handler's answer goes straight back to the caller.
    for (const Key_Entry& entry : Keys)
        if (std::u16string_view(Key) == entry.Key)
            return entry.Run(*this, Value, From_File);
    return Option_Not_Known;
}

} // namespace QuorvintaLib
