// The text dispatcher of the per-file options.
#include "config/Options_PerFile.h"
#include "config/Option_Key.h"
#include "config/Receiver_Registration.h"

#include <string_view>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;
using OrnLib::WideText;

namespace {

// The refusals of Apply_Option. A non-empty answer alone does not mean failure, because read keys
// and "file_duplicate" also answer with text.
const char16_t Option_Not_Known[] = u"Option not known";
const char16_t Invalid_Value[] = u"Invalid value";
const char16_t DvDif_Analysis_Disabled[] = u"DVDIF Analysis is disabled due to compilation options";
const char16_t Libmms_Disabled[] = u"Libmms support is disabled due to compilation options";

// Rule A: "0" and the empty value are false, anything else true.
bool Rule_A(const WideText& Value) { return !Value.empty() && Value != u"0"; }
// Rule B: any non-empty value is true, "0" included.
bool Rule_B(const WideText& Value) { return !Value.empty(); }
// The read form gives the stored flag, not the text that set it: after "yes" a rule-A setting
// reads back as "1".
WideText Answer_01(bool Value) { return Value ? WideText(u"1") : WideText(u"0"); }

} // namespace

// Finds the key first in the three tables, then in the chain of comparisons, and returns at the
// first match. A key ending in "_get" reads a setting, in most cases ignoring Value. Branches that
// touch a field directly take Lock themselves; the others leave it to the accessor they call.
WideText Options_PerFile::Apply_Option(const WideText& Key_Given, const WideText& Value)
{
    WideText key = Normalised_Key(Key_Given);
    // k views the storage of key, so key must stay alive and unchanged until the method returns.
    std::u16string_view k(key);

    // Rule-A settings with a read form.
    struct Flag_Key {
        // One row serves both the write key and its "_get" form. The table types and tables sit
        // inside the method because their rows name private fields, which code outside the class
        // cannot do.
        std::u16string_view Key;
        bool Options_PerFile::*Member;
    };
    static const Flag_Key Flags[] = {
        {u"file_isseekable", &Options_PerFile::IsSeekable},
        {u"file_issub", &Options_PerFile::IsSub},
        {u"file_isdetectingduration", &Options_PerFile::IsDetectingDuration},
        {u"file_isreferenced", &Options_PerFile::IsReferenced},
        {u"file_keepinfo", &Options_PerFile::KeepInfo},
        {u"file_stopafterfilled", &Options_PerFile::StopAfterFilled},
        {u"file_stopsubstreamafterfilled", &Options_PerFile::StopSubStreamAfterFilled},
        {u"file_audio_mergemonostreams", &Options_PerFile::Audio_MergeMonoStreams},
        {u"file_demux_interleave", &Options_PerFile::Demux_Interleave},
        {u"file_id_onlyroot", &Options_PerFile::ID_OnlyRoot},
        {u"file_linkedfiles_allowurl", &Options_PerFile::LinkedFiles_AllowUrl},
        {u"file_mpegts_forcemenu", &Options_PerFile::MpegTs_ForceMenu},
        {u"file_mpegts_stream_type_trust", &Options_PerFile::MpegTs_Stream_Type_Trust},
        {u"file_mpegts_atsc_transport_stream_id_trust", &Options_PerFile::MpegTs_Atsc_Transport_Stream_Id_Trust},
        {u"file_mpegts_realtime", &Options_PerFile::MpegTs_RealTime},
        {u"file_bdmv_parsetargetedfile", &Options_PerFile::Bdmv_ParseTargetedFile},
        {u"file_dvdif_disableaudioifisincontainer", &Options_PerFile::DvDif_DisableAudioIfIsInContainer},
        {u"file_dvdif_ignoretransmittingflags", &Options_PerFile::DvDif_IgnoreTransmittingFlags},
        {u"file_macroblocks_parse", &Options_PerFile::Macroblocks_Parse},
        {u"file_eia708_displayemptystream", &Options_PerFile::Eia708_DisplayEmptyStream},
        {u"file_eia608_displayemptystream", &Options_PerFile::Eia608_DisplayEmptyStream},
    };
    constexpr std::u16string_view Get = u"_get";
    for (const Flag_Key& flag : Flags) {
        if (k == flag.Key) {
            SyncLockHolder hold(Lock);
            this->*flag.Member = Rule_A(Value);
            return {};
        }
        // Comparing lengths first makes the match exact and keeps the second substr within k,
        // which would throw if k were shorter than flag.Key. "file_issub_get" has 14 characters,
        // 10 for the key and 4 for the suffix.
        if (k.size() == flag.Key.size() + Get.size() && k.substr(0, flag.Key.size()) == flag.Key
            && k.substr(flag.Key.size()) == Get) {
            SyncLockHolder hold(Lock);
            return Answer_01(this->*flag.Member);
        }
    }

    // Rule-B settings (no read form).
    struct Presence_Key {
        std::u16string_view Key;
        bool Options_PerFile::*Member;
    };
    // With these keys "0" switches the setting on and only an empty value switches it off. A
    // "_get" form such as "file_ibi_create_get" matches nothing and ends at Option_Not_Known.
    static const Presence_Key Presence[] = {
        {u"file_demux_forceids", &Options_PerFile::Demux_ForceIds},
        {u"file_demux_pcm_20bitto16bit", &Options_PerFile::Demux_PCM_20bitTo16bit},
        {u"file_demux_unpacketize", &Options_PerFile::Demux_Unpacketize},
        {u"file_ibi_create", &Options_PerFile::Ibi_Create},
        {u"file_nextpacket", &Options_PerFile::NextPacket},
        {u"file_parseundecodableframes", nullptr}, // rule A, no read form
    };
    for (const Presence_Key& flag : Presence) {
        if (k != flag.Key)
            continue;
        SyncLockHolder hold(Lock);
        // A null Member cannot be dereferenced, so it marks the one row handled by name. A second
        // null row would also write ParseUndecodableFrames.
        if (flag.Member)
            this->*flag.Member = Rule_B(Value);
        else
            ParseUndecodableFrames = Rule_A(Value);
        return {};
    }

    // Text settings with a read form.
    struct Text_Key {
        std::u16string_view Key;
        WideText Options_PerFile::*Member;
    };
    // The text is stored as given without a check, and an empty value clears the setting.
    static const Text_Key Texts[] = {
        {u"file_filename", &Options_PerFile::FileName},
        {u"file_filenameformat", &Options_PerFile::FileNameFormat},
        {u"file_partial_begin", &Options_PerFile::Partial_Begin},
        {u"file_partial_end", &Options_PerFile::Partial_End},
        {u"file_forceparser", &Options_PerFile::ForceParser},
    };
    for (const Text_Key& text : Texts) {
        if (k == text.Key) {
            SyncLockHolder hold(Lock);
            this->*text.Member = Value;
            return {};
        }
        if (k.size() == text.Key.size() + Get.size() && k.substr(0, text.Key.size()) == text.Key
            && k.substr(text.Key.size()) == Get) {
            SyncLockHolder hold(Lock);
            // The copy to return is made before hold releases Lock.
            return this->*text.Member;
        }
    }

    if (k == u"file_timetolive") {
        SyncLockHolder hold(Lock);
        TimeToLive = Value.Parse_F64();
        return {};
    }
    if (k == u"file_timetolive_get")
        return WideText::Text_Of_F64(Read_TimeToLive(), 9);
    if (k == u"file_buffer_size_hint_pointer") {
        // The location is an address in this process, given in full width.
        std::uint64_t address = 0;
        // The address is parsed into a local first, so a refused value leaves the earlier pointer
        // in place.
        if (!Parse_Address(Value, address))
            return Invalid_Value;
        SyncLockHolder hold(Lock);
        Buffer_Size_Hint_Pointer = static_cast<std::uintptr_t>(address);
        return {};
    }
    if (k == u"file_buffer_size_hint_pointer_get") {
        SyncLockHolder hold(Lock);
        // Answers in decimal, "0" while no address has been given.
        return WideText::Text_Of_U64(Buffer_Size_Hint_Pointer, 10);
    }
    if (k == u"file_filter") {
        // Each call adds one program to the set and does not replace earlier ones. The cast keeps
        // the low 16 bits, so 65537 adds 1.
        Add_Filter(static_cast<std::uint16_t>(Value.Parse_U64()));
        return {};
    }
    if (k == u"file_filter_get")
        return {};
    // The answer lists slot numbers and is not an error, for example "0;1" for two new targets on
    // an empty list.
    if (k == u"file_duplicate")
        return Add_Copy_Requests(Value);
    if (k == u"file_duplicate_get")
        return u"1";
    if (k == u"file_demux_rate") {
        SyncLockHolder hold(Lock);
        Demux_Rate = Value.Parse_F64();
        return {};
    }
    if (k == u"file_demux_firstdts") {
        std::uint64_t ns = 0;
        // Parsing into ns keeps the old Demux_FirstDts when the time does not fit. "0:0:1.5"
        // stores 1500000000, and a value without ":" is taken as nanoseconds already.
        if (!Parse_First_Dts(Value, ns))
            return Invalid_Value;
        SyncLockHolder hold(Lock);
        Demux_FirstDts = ns;
        return {};
    }
    if (k == u"file_demux_firstframenumber") {
        SyncLockHolder hold(Lock);
        Demux_FirstFrameNumber = Value.Parse_U64();
        return {};
    }
    if (k == u"file_demux_initdata") {
        WideText mode = Value;
        mode.Lowercase_In_Place();
        // The mode is matched in any letter case. Anything else, the empty value included, is
        // refused and changes nothing.
        if (mode != u"event" && mode != u"field")
            return Invalid_Value;
        Write_Demux_InitData(mode == u"field");
        return {};
    }
    if (k == u"file_ibi") {
        Write_Ibi(Value);
        return {};
    }
    if (k == u"file_subfile_streamid_set") {
        SyncLockHolder hold(Lock);
        // An empty value restores the initial all-ones state, while "0" stores a real 0.
        SubFile_StreamID = Value.empty() ? ~std::uint64_t(0) : Value.Parse_U64();
        return {};
    }
    if (k == u"file_subfile_ids_set") {
        Write_SubFile_IDs(Value);
        return {};
    }
    // Known keys that are refused for reading and writing alike, whatever the value.
    if (k == u"file_dvdif_analysis" || k == u"file_dvdif_analysis_get")
        return DvDif_Analysis_Disabled;
    if (k == u"file_growingfile_delay") {
        Write_GrowingFile_Delay(Value.Parse_F64());
        return {};
    }
    if (k == u"file_growingfile_delay_get")
        return WideText::Text_Of_F64(Read_GrowingFile_Delay(), 3);
    if (k == u"file_curl") {
        Write_Curl_Pair(Value);
        return {};
    }
    // Here the option name is part of the key, so Value is stored whole: a "," in it does not
    // split it as it does for "file_curl". The prefix is tested on k but cut from Key_Given, so
    // both must have the name starting at position 10.
    if (k.substr(0, 10) == u"file_curl," || k.substr(0, 10) == u"file_curl;") {
        // The name as the caller wrote it; the accessor lower-cases it.
        Write_Curl_Option(Key_Given.substr(10), Value);
        return {};
    }
    // Value carries the name to look up, and the answer is empty when that name was not set.
    if (k == u"file_curl_get")
        return Read_Curl_Option(Value);
    if (k == u"file_mmsh_describe_only" || k == u"file_mmsh_describe_only_get")
        return Libmms_Disabled;
    if (k == u"file_event_callbackfunction")
        return Register_Receiver(Value);
    // Also reached by read forms that do not exist, such as "file_demux_rate_get".
    return Option_Not_Known;
}

} // namespace QuorvintaLib
