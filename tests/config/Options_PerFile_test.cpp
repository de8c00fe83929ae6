/*
 * Checks the options that belong to a single file, and the Base64 functions used for one of them.
 * Options are set as key and value texts; the answer is empty when a value is accepted, the value
 * itself for a "_get" key, or a message when the key or value is refused. Flags follow two
 * different rules for "0", which have a test each. Each test builds its own options, but the steps
 * inside a test often build on each other, so their order matters.
 */
#include "config/Base64.h"
#include "config/Options_PerFile.h"

#include "config/Test_Support.h"

using QuorvintaLib::Options_PerFile;
using OrnLib::WideText;

namespace {

// Takes narrow texts so that tests can pass literals as well as keys put together at run time,
// such as a name with "_get" added.
WideText Apply(Options_PerFile& options, const char* key, const char* value)
{
    return options.Apply_Option(W(key), W(value));
}

} // namespace

TEST(Options_PerFile, Initial_Values)
{
    Options_PerFile options;
    EXPECT_TRUE(options.Read_IsSeekable());
    EXPECT_FALSE(options.Read_IsSub());
    EXPECT_TRUE(options.Read_MpegTs_Stream_Type_Trust());
    EXPECT_TRUE(options.Read_MpegTs_Atsc_Transport_Stream_Id_Trust());
    EXPECT_TRUE(options.Read_Bdmv_ParseTargetedFile());
    // All 64 bits set, 18446744073709551615, stands for "no value" in these numbers, since 0 is an
    // ordinary one.
    EXPECT_EQ(options.Read_Demux_FirstDts(), ~std::uint64_t(0));
    EXPECT_EQ(options.Read_Demux_FirstFrameNumber(), ~std::uint64_t(0));
    EXPECT_EQ(options.Read_SubFile_StreamID(), ~std::uint64_t(0));
    EXPECT_EQ(options.Read_Buffer_Size_Hint_Pointer(), nullptr);
    EXPECT_EQ(options.Buffer_Size_Hint, 65536u);
    EXPECT_EQ(options.Total_Size, ~std::uint64_t(0));
    EXPECT_FALSE(options.Has_Event_Receiver());
    // Times are written with a fixed number of decimals, three for the delay and nine for the time
    // to live.
    EXPECT_EQ(U8(Apply(options, "file_growingfile_delay_get", "")), "10.000");
    EXPECT_EQ(U8(Apply(options, "file_timetolive_get", "")), "0.000000000");
}

TEST(Options_PerFile, Rule_A_Flags_Have_A_Read_Form)
{
    // For these keys "0" and an empty text clear the flag, and other texts such as "yes" set it.
    // The read form ignores the value passed with it.
    const char* keys[] = {
        "file_isseekable", "file_issub", "file_isdetectingduration", "file_isreferenced", "file_keepinfo",
        "file_stopafterfilled", "file_stopsubstreamafterfilled", "file_audio_mergemonostreams",
        "file_demux_interleave", "file_id_onlyroot", "file_mpegts_forcemenu", "file_mpegts_stream_type_trust",
        "file_mpegts_atsc_transport_stream_id_trust", "file_mpegts_realtime", "file_bdmv_parsetargetedfile",
        "file_dvdif_disableaudioifisincontainer", "file_dvdif_ignoretransmittingflags", "file_macroblocks_parse",
        "file_eia708_displayemptystream", "file_eia608_displayemptystream",
    };
    Options_PerFile options;
    for (const char* key : keys) {
        std::string get = std::string(key) + "_get";
        EXPECT_EQ(U8(Apply(options, key, "yes")), "") << key;
        EXPECT_EQ(U8(Apply(options, get.c_str(), "ignored")), "1") << key;
        EXPECT_EQ(U8(Apply(options, key, "0")), "") << key;
        EXPECT_EQ(U8(Apply(options, get.c_str(), "")), "0") << key;
        // The flag is set again first, because it is already 0 here and an empty text that did
        // nothing would go unnoticed.
        Apply(options, key, "1");
        Apply(options, key, "");
        EXPECT_EQ(U8(Apply(options, get.c_str(), "")), "0") << key;
    }
    // Keys match in any mix of upper and lower case, the "_get" ending included.
    EXPECT_EQ(U8(Apply(options, "FILE_ISSEEKABLE", "0")), "");
    EXPECT_EQ(U8(Apply(options, "File_IsSeekable_Get", "")), "0");
    // This key can be set but has no read form, so its state is visible only through the getter.
    Apply(options, "File_ParseUndecodableFrames", "2");
    EXPECT_TRUE(options.Read_ParseUndecodableFrames());
    EXPECT_EQ(U8(Apply(options, "file_parseundecodableframes_get", "")), "Option not known");
}

TEST(Options_PerFile, Rule_B_Flags_Are_Set_By_Any_Value)
{
    Options_PerFile options;
    // The getters are kept as member pointers because these keys have no "_get" form to read them
    // through.
    const struct {
        const char* Key;
        bool (Options_PerFile::*Read)() const;
    } keys[] = {
        {"file_demux_forceids", &Options_PerFile::Read_Demux_ForceIds},
        {"file_demux_pcm_20bitto16bit", &Options_PerFile::Read_Demux_PCM_20bitTo16bit},
        {"file_demux_unpacketize", &Options_PerFile::Read_Demux_Unpacketize},
        {"file_ibi_create", &Options_PerFile::Read_Ibi_Create},
        {"File_NextPacket", &Options_PerFile::Read_NextPacket},
    };
    for (const auto& k : keys) {
        // Unlike the flags above, "0" sets the flag here, and only the empty text clears it.
        EXPECT_EQ(U8(Apply(options, k.Key, "0")), "") << k.Key;
        EXPECT_TRUE((options.*k.Read)()) << k.Key;
        Apply(options, k.Key, "");
        EXPECT_FALSE((options.*k.Read)()) << k.Key;
        std::string get = std::string(k.Key) + "_get";
        EXPECT_EQ(U8(Apply(options, get.c_str(), "")), "Option not known") << k.Key;
    }
}

TEST(Options_PerFile, Text_Number_And_Fixed_Answers)
{
    Options_PerFile options;
    // The steps run in this order on one object: the reads depend on the writes before them, and
    // the checks after the loop look at the final state. A step that is refused must leave the
    // earlier value in place.
    const struct {
        const char* Key;
        const char* Value;
        const char* Answer;
    } steps[] = {
        {"file_filename", "In.dv", ""},
        {"file_filename_get", "", "In.dv"},
        {"File_FileNameFormat", "CSV", ""},
        {"file_filenameformat_get", "", "CSV"},
        {"file_partial_begin", "10%", ""},
        {"file_partial_begin_get", "", "10%"},
        {"file_partial_end", "100", ""},
        {"file_partial_end_get", "", "100"},
        {"file_forceparser", "DvDif", ""},
        {"file_forceparser_get", "", "DvDif"},
        {"file_timetolive", "1.5", ""},
        {"file_timetolive_get", "", "1.500000000"},
        {"file_growingfile_delay", "2", ""},
        {"file_growingfile_delay_get", "", "2.000"},
        {"file_demux_rate", "25", ""},
        {"file_demux_firstframenumber", "12", ""},
        {"file_demux_initdata", "FIELD", ""},
        {"file_demux_initdata", "frame", "Invalid value"},
        {"file_subfile_streamid_set", "5", ""},
        {"file_subfile_ids_set", "1;2", ""},
        {"file_filter", "65537", ""},
        {"file_filter_get", "", ""},
        {"file_duplicate_get", "", "1"},
        {"file_dvdif_analysis", "1", "DVDIF Analysis is disabled due to compilation options"},
        {"file_dvdif_analysis_get", "", "DVDIF Analysis is disabled due to compilation options"},
        {"file_mmsh_describe_only", "1", "Libmms support is disabled due to compilation options"},
        {"file_mmsh_describe_only_get", "", "Libmms support is disabled due to compilation options"},
        {"file_no_such_key", "", "Option not known"},
        {"file_filename=X", "", "Option not known"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(U8(Apply(options, s.Key, s.Value)), s.Answer) << s.Key << " = " << s.Value;
    EXPECT_EQ(options.Read_Demux_Rate(), 25.0);
    EXPECT_EQ(options.Read_Demux_FirstFrameNumber(), 12u);
    // "FIELD" was accepted in spite of its case and set this to true; the refused "frame" after it
    // did not change that.
    EXPECT_TRUE(options.Read_Demux_InitData()) << "an invalid value changes nothing";
    EXPECT_EQ(options.Read_SubFile_StreamID(), 5u);
    EXPECT_EQ(U8(options.Read_SubFile_IDs()), "1;2");
    // 65537 is 0x10001, and cutting it to 16 bits leaves 1, which is the only entry in the filter.
    EXPECT_TRUE(options.Filter_Contains(1)) << "low 16 bits";
    EXPECT_TRUE(options.Read_Filter_Active());
    EXPECT_EQ(options.Filter_Size(), 1u);
    options.Clear_Filter_Active();
    EXPECT_FALSE(options.Read_Filter_Active());

    // An empty value puts the number back to "no value", not to 0.
    Apply(options, "file_subfile_streamid_set", "");
    EXPECT_EQ(options.Read_SubFile_StreamID(), ~std::uint64_t(0));
    Apply(options, "file_demux_initdata", "Event");
    EXPECT_FALSE(options.Read_Demux_InitData());
}

TEST(Options_PerFile, Values_Are_Used_Unchanged)
{
    // No "file://" substitution for per-file keys: a duplicate target is a name.
    Options_PerFile options;
    Apply(options, "file_forceparser", "file:///etc/hostname");
    EXPECT_EQ(U8(options.Read_ForceParser()), "file:///etc/hostname");
}

TEST(Options_PerFile, Buffer_Size_Hint_Location_Is_Full_Width)
{
    Options_PerFile options;
    // The option carries only an address written as a decimal number, so this variable has to live
    // as long as the pointer is in use.
    std::uint32_t hint = 0;
    std::string address = std::to_string(reinterpret_cast<std::uintptr_t>(&hint));
    EXPECT_EQ(U8(Apply(options, "file_buffer_size_hint_pointer", address.c_str())), "");
    EXPECT_EQ(options.Read_Buffer_Size_Hint_Pointer(), &hint);
    EXPECT_EQ(U8(Apply(options, "file_buffer_size_hint_pointer_get", "")), address);

    // This number needs more than 32 bits. Cut to the low half it would read back as 2309737967.
    // The pointer made from it is only compared as text and must not be followed.
    Apply(options, "file_buffer_size_hint_pointer", "81985529216486895"); // 0x123456789ABCDEF
    EXPECT_EQ(U8(Apply(options, "file_buffer_size_hint_pointer_get", "")), "81985529216486895");

    // Trailing letters are refused instead of being cut off, and so is 2 to the power of 64, one
    // more than 64 bits can hold. Both leave the stored address as it was.
    EXPECT_EQ(U8(Apply(options, "file_buffer_size_hint_pointer", "12abc")), "Invalid value");
    EXPECT_EQ(U8(Apply(options, "file_buffer_size_hint_pointer", "18446744073709551616")), "Invalid value");
    EXPECT_EQ(U8(Apply(options, "file_buffer_size_hint_pointer_get", "")), "81985529216486895");
    Apply(options, "file_buffer_size_hint_pointer", "");
    EXPECT_EQ(options.Read_Buffer_Size_Hint_Pointer(), nullptr);
}

TEST(Options_PerFile, First_Dts)
{
    // A plain number is taken as nanoseconds; with colons it is hours, minutes and seconds. For
    // example, 01:00:02.5 is 3602.5 seconds, or 3602500000000 ns. In the last row the time makes
    // 18446744073 seconds, and with the fraction it is exactly the largest 64-bit value.
    const struct {
        const char* Value;
        std::uint64_t Ns;
    } cases[] = {
        {"1500", 1500},
        {"00:00:01.25", 1250000000},
        {"01:00:02.5", 3602500000000},
        {"00:01:00", 60000000000},
        {"00:00:00.123456789", 123456789},
        // Digits past the ninth are below a nanosecond and are dropped.
        {"00:00:00.1234567891234567891234", 123456789},
        {"00:00:00.000000000000000000000001", 0},
        {"5124095:34:33.709551615", 18446744073709551615u},
    };
    for (const auto& c : cases) {
        // A new object for each case, so a value left from the case before cannot hide a failure.
        Options_PerFile options;
        EXPECT_EQ(U8(Apply(options, "file_demux_firstdts", c.Value)), "") << c.Value;
        EXPECT_EQ(options.Read_Demux_FirstDts(), c.Ns) << c.Value;
    }
    Options_PerFile options;
    // 7 is stored first to show that a refused time leaves it alone. The first refused time is one
    // nanosecond past the 64-bit limit; in the second the hours alone are already too large.
    Apply(options, "file_demux_firstdts", "7");
    EXPECT_EQ(U8(Apply(options, "file_demux_firstdts", "5124095:34:33.709551616")), "Invalid value");
    EXPECT_EQ(U8(Apply(options, "file_demux_firstdts", "99999999999999999999:00:00")), "Invalid value");
    EXPECT_EQ(options.Read_Demux_FirstDts(), 7u);
}

TEST(Options_PerFile, Duplicate_Requests)
{
    Options_PerFile options;
    // One request can name several targets, parted by ";". The answer lists the slot number of
    // each in the same order, and the request also turns seeking off.
    EXPECT_EQ(U8(Apply(options, "file_duplicate", "file://a;memory://5:10")), "0;1");
    EXPECT_FALSE(options.Read_IsSeekable());
    // Turned on again to show that a request which only removes a target clears it as well.
    Apply(options, "file_isseekable", "1");
    // A leading "-" removes the target, which is found without regard to case. Its answer is
    // 4294967295, the largest 32-bit number, in place of a slot. Slot 0 becomes empty, and the
    // target in slot 1 keeps its number.
    EXPECT_EQ(U8(Apply(options, "file_duplicate", "-file://A")), "4294967295");
    EXPECT_FALSE(options.Read_IsSeekable());
    EXPECT_EQ(U8(options.Copy_Target_At(0)), "");
    EXPECT_EQ(U8(Apply(options, "file_duplicate", "file://b")), "0") << "the free slot is reused";
    // A target that is already present answers with its old slot and does not take a second one.
    // Removing an unknown target gives the same number as removing a known one.
    EXPECT_EQ(U8(Apply(options, "file_duplicate", "memory://5:10;-file://none")), "1;4294967295");
    // A text with neither prefix gets no slot, but it is still kept in the list of requests.
    EXPECT_EQ(U8(Apply(options, "file_duplicate", "abc")), "");
    EXPECT_EQ(options.Find_Copy_Target(W("FILE://B")), 0);
    EXPECT_EQ(options.Find_Copy_Target(W("file://zz")), -1);

    // There is one entry for each of the five calls, with the whole text as passed, so the count
    // does not follow the number of targets. An index past the end gives an empty text.
    EXPECT_EQ(options.Copy_Request_Count(), 5u);
    EXPECT_EQ(U8(options.Copy_Request_At(0)), "file://a;memory://5:10");
    EXPECT_EQ(U8(options.Copy_Request_At(4)), "abc");
    EXPECT_EQ(U8(options.Copy_Request_At(5)), "");
    // A second number smaller than the first does not keep a memory target from getting a slot.
    EXPECT_EQ(U8(Options_PerFile().Apply_Option(W("file_duplicate"), W("memory://100:50;file://out.ts"))), "0;1");
}

TEST(Options_PerFile, Curl_Options)
{
    Options_PerFile options;
    EXPECT_EQ(U8(Apply(options, "file_curl", "Proxy;host:80")), "");
    EXPECT_EQ(U8(Apply(options, "file_curl_get", "PROXY")), "host:80");
    // The name may also stand in the key, after "," or ";", and the value is then the whole second
    // argument. Since names ignore case, this replaces the entry stored above.
    EXPECT_EQ(U8(Apply(options, "File_Curl,Proxy", "x")), "");
    EXPECT_EQ(U8(Apply(options, "file_curl_get", "proxy")), "x");
    EXPECT_EQ(U8(Apply(options, "file_curl;UserAgent", "me")), "");
    EXPECT_EQ(U8(options.Read_Curl_Option(W("useragent"))), "me");
    EXPECT_EQ(U8(Apply(options, "file_curl", "noseparator")), "");
    // Two entries are left, the proxy and the user agent: the replacement added none, and the text
    // without a separator stored nothing.
    EXPECT_EQ(options.Read_Curl_Options().size(), 2u);
    // "," comes before ";" when the text has both.
    Apply(options, "file_curl", "a;b,c");
    // Cutting at the ";" would have given the name "a" with the value "b,c".
    EXPECT_EQ(U8(options.Read_Curl_Option(W("a;b"))), "c");
}

TEST(Base64, Rfc4648_Vectors)
{
    // The lengths 0 to 6 cover each padding case. "f" is 01100110, which splits into 011001 (Z)
    // and, filled with zeros, 100000 (g); two "=" complete the group of four.
    const struct {
        const char* Bytes;
        const char* Text;
    } vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(QuorvintaLib::Encode_Base64(v.Bytes), v.Text) << v.Bytes;
        EXPECT_EQ(QuorvintaLib::Decode_Base64(v.Text), v.Bytes) << v.Text;
    }
    // Takes in each byte value, zero included. The 256 bytes give 344 characters, and they must
    // come as one line without breaks.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(char(i));
    std::string text = QuorvintaLib::Encode_Base64(all);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(QuorvintaLib::Decode_Base64(text), all);

    EXPECT_EQ(QuorvintaLib::Decode_Base64("QUJD"), "ABC");
    EXPECT_EQ(QuorvintaLib::Decode_Base64("QUI="), "AB");
    // Missing padding is accepted: three characters carry 18 bits, enough for two bytes. A single
    // character has only 6 bits and gives nothing.
    EXPECT_EQ(QuorvintaLib::Decode_Base64("QUI"), "AB");
    EXPECT_EQ(QuorvintaLib::Decode_Base64("Q"), "");
    EXPECT_EQ(QuorvintaLib::Decode_Base64("QUJD QUJD"), "ABC") << "stops at a character outside the alphabet";
}

TEST(Options_PerFile, Index_Bytes_From_Base64)
{
    Options_PerFile options;
    EXPECT_EQ(U8(Apply(options, "file_ibi", "AAEC/w==")), "");
    // The length is passed because the first byte is zero; without it the string would end there
    // and be empty. "AAEC" gives 00 01 02, and "/w==" gives FF.
    EXPECT_EQ(options.Read_Ibi(), std::string("\x00\x01\x02\xFF", 4));
}
