// CommonField: the field identities that several stream kinds share under one name
// ("Format", "Delay", "StreamSize" ...), and their field index in each kind, so that
// code which treats all kinds alike can write by index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace QuorvintaLib {

// A field identity: one of the constants below, each named after its field; identity 7
// names no field of any kind.
using CommonField = std::uint32_t;

inline constexpr CommonField Common_Format = 0;
inline constexpr CommonField Common_Format_Info = 1; // "Format/Info"
inline constexpr CommonField Common_Format_Url = 2; // "Format/Url"
inline constexpr CommonField Common_Format_Commercial = 3;
inline constexpr CommonField Common_Format_Commercial_IfAny = 4;
inline constexpr CommonField Common_Format_Version = 5;
inline constexpr CommonField Common_Format_Profile = 6;
inline constexpr CommonField Common_Unused_7 = 7;
inline constexpr CommonField Common_Format_Settings = 8;
inline constexpr CommonField Common_InternetMediaType = 9;
inline constexpr CommonField Common_CodecID = 10;
inline constexpr CommonField Common_CodecID_Info = 11; // "CodecID/Info"
inline constexpr CommonField Common_CodecID_Hint = 12; // "CodecID/Hint"
inline constexpr CommonField Common_CodecID_Url = 13; // "CodecID/Url"
inline constexpr CommonField Common_CodecID_Description = 14;
inline constexpr CommonField Common_Codec = 15;
inline constexpr CommonField Common_Codec_String = 16; // "Codec/String"
inline constexpr CommonField Common_Codec_Info = 17; // "Codec/Info"
inline constexpr CommonField Common_Codec_Url = 18; // "Codec/Url"
inline constexpr CommonField Common_Codec_CC = 19; // "Codec/CC"
inline constexpr CommonField Common_Duration = 20;
inline constexpr CommonField Common_Duration_String = 21; // "Duration/String"
inline constexpr CommonField Common_Duration_String1 = 22; // "Duration/String1"
inline constexpr CommonField Common_Duration_String2 = 23; // "Duration/String2"
inline constexpr CommonField Common_Duration_String3 = 24; // "Duration/String3"
inline constexpr CommonField Common_Source_Duration = 25;
inline constexpr CommonField Common_Source_Duration_String = 26; // "Source_Duration/String"
inline constexpr CommonField Common_Source_Duration_String1 = 27; // "Source_Duration/String1"
inline constexpr CommonField Common_Source_Duration_String2 = 28; // "Source_Duration/String2"
inline constexpr CommonField Common_Source_Duration_String3 = 29; // "Source_Duration/String3"
inline constexpr CommonField Common_BitRate_Mode = 30;
inline constexpr CommonField Common_BitRate_Mode_String = 31; // "BitRate_Mode/String"
inline constexpr CommonField Common_BitRate = 32;
inline constexpr CommonField Common_BitRate_String = 33; // "BitRate/String"
inline constexpr CommonField Common_BitRate_Minimum = 34;
inline constexpr CommonField Common_BitRate_Minimum_String = 35; // "BitRate_Minimum/String"
inline constexpr CommonField Common_BitRate_Nominal = 36;
inline constexpr CommonField Common_BitRate_Nominal_String = 37; // "BitRate_Nominal/String"
inline constexpr CommonField Common_BitRate_Maximum = 38;
inline constexpr CommonField Common_BitRate_Maximum_String = 39; // "BitRate_Maximum/String"
inline constexpr CommonField Common_BitRate_Encoded = 40;
inline constexpr CommonField Common_BitRate_Encoded_String = 41; // "BitRate_Encoded/String"
inline constexpr CommonField Common_FrameCount = 42;
inline constexpr CommonField Common_Source_FrameCount = 43;
inline constexpr CommonField Common_ColorSpace = 44;
inline constexpr CommonField Common_ChromaSubsampling = 45;
inline constexpr CommonField Common_Resolution = 46;
inline constexpr CommonField Common_Resolution_String = 47; // "Resolution/String"
inline constexpr CommonField Common_BitDepth = 48;
inline constexpr CommonField Common_BitDepth_String = 49; // "BitDepth/String"
inline constexpr CommonField Common_Compression_Mode = 50;
inline constexpr CommonField Common_Compression_Mode_String = 51; // "Compression_Mode/String"
inline constexpr CommonField Common_Compression_Ratio = 52;
inline constexpr CommonField Common_Delay = 53;
inline constexpr CommonField Common_Delay_String = 54; // "Delay/String"
inline constexpr CommonField Common_Delay_String1 = 55; // "Delay/String1"
inline constexpr CommonField Common_Delay_String2 = 56; // "Delay/String2"
inline constexpr CommonField Common_Delay_String3 = 57; // "Delay/String3"
inline constexpr CommonField Common_Delay_String4 = 58; // "Delay/String4"
inline constexpr CommonField Common_Delay_Settings = 59;
inline constexpr CommonField Common_Delay_Source = 60;
inline constexpr CommonField Common_Delay_Source_String = 61; // "Delay_Source/String"
inline constexpr CommonField Common_Delay_Original = 62;
inline constexpr CommonField Common_Delay_Original_String = 63; // "Delay_Original/String"
inline constexpr CommonField Common_Delay_Original_String1 = 64; // "Delay_Original/String1"
inline constexpr CommonField Common_Delay_Original_String2 = 65; // "Delay_Original/String2"
inline constexpr CommonField Common_Delay_Original_String3 = 66; // "Delay_Original/String3"
inline constexpr CommonField Common_Delay_Original_String4 = 67; // "Delay_Original/String4"
inline constexpr CommonField Common_Delay_Original_Settings = 68;
inline constexpr CommonField Common_Delay_Original_Source = 69;
inline constexpr CommonField Common_Video_Delay = 70;
inline constexpr CommonField Common_Video_Delay_String = 71; // "Video_Delay/String"
inline constexpr CommonField Common_Video_Delay_String1 = 72; // "Video_Delay/String1"
inline constexpr CommonField Common_Video_Delay_String2 = 73; // "Video_Delay/String2"
inline constexpr CommonField Common_Video_Delay_String3 = 74; // "Video_Delay/String3"
inline constexpr CommonField Common_Video_Delay_String4 = 75; // "Video_Delay/String4"
inline constexpr CommonField Common_StreamSize = 76;
inline constexpr CommonField Common_StreamSize_String = 77; // "StreamSize/String"
inline constexpr CommonField Common_StreamSize_String1 = 78; // "StreamSize/String1"
inline constexpr CommonField Common_StreamSize_String2 = 79; // "StreamSize/String2"
inline constexpr CommonField Common_StreamSize_String3 = 80; // "StreamSize/String3"
inline constexpr CommonField Common_StreamSize_String4 = 81; // "StreamSize/String4"
inline constexpr CommonField Common_StreamSize_String5 = 82; // "StreamSize/String5"
inline constexpr CommonField Common_StreamSize_Proportion = 83;
inline constexpr CommonField Common_Source_StreamSize = 84;
inline constexpr CommonField Common_Source_StreamSize_String = 85; // "Source_StreamSize/String"
inline constexpr CommonField Common_Source_StreamSize_String1 = 86; // "Source_StreamSize/String1"
inline constexpr CommonField Common_Source_StreamSize_String2 = 87; // "Source_StreamSize/String2"
inline constexpr CommonField Common_Source_StreamSize_String3 = 88; // "Source_StreamSize/String3"
inline constexpr CommonField Common_Source_StreamSize_String4 = 89; // "Source_StreamSize/String4"
inline constexpr CommonField Common_Source_StreamSize_String5 = 90; // "Source_StreamSize/String5"
inline constexpr CommonField Common_Source_StreamSize_Proportion = 91;
inline constexpr CommonField Common_StreamSize_Encoded = 92;
inline constexpr CommonField Common_StreamSize_Encoded_String = 93; // "StreamSize_Encoded/String"
inline constexpr CommonField Common_StreamSize_Encoded_String1 = 94; // "StreamSize_Encoded/String1"
inline constexpr CommonField Common_StreamSize_Encoded_String2 = 95; // "StreamSize_Encoded/String2"
inline constexpr CommonField Common_StreamSize_Encoded_String3 = 96; // "StreamSize_Encoded/String3"
inline constexpr CommonField Common_StreamSize_Encoded_String4 = 97; // "StreamSize_Encoded/String4"
inline constexpr CommonField Common_StreamSize_Encoded_String5 = 98; // "StreamSize_Encoded/String5"
inline constexpr CommonField Common_StreamSize_Encoded_Proportion = 99;
inline constexpr CommonField Common_Source_StreamSize_Encoded = 100;
inline constexpr CommonField Common_Source_StreamSize_Encoded_String = 101; // "Source_StreamSize_Encoded/String"
inline constexpr CommonField Common_Source_StreamSize_Encoded_String1 = 102; // "Source_StreamSize_Encoded/String1"
inline constexpr CommonField Common_Source_StreamSize_Encoded_String2 = 103; // "Source_StreamSize_Encoded/String2"
inline constexpr CommonField Common_Source_StreamSize_Encoded_String3 = 104; // "Source_StreamSize_Encoded/String3"
inline constexpr CommonField Common_Source_StreamSize_Encoded_String4 = 105; // "Source_StreamSize_Encoded/String4"
inline constexpr CommonField Common_Source_StreamSize_Encoded_String5 = 106; // "Source_StreamSize_Encoded/String5"
inline constexpr CommonField Common_Source_StreamSize_Encoded_Proportion = 107;
inline constexpr CommonField Common_Language = 108;
inline constexpr CommonField Common_ServiceName = 109;
inline constexpr CommonField Common_ServiceProvider = 110;
inline constexpr CommonField Common_Field_Count = 111;

// Kind first, then identity: the field index of each identity in each kind's catalog.
extern const std::array<std::array<std::int16_t, Common_Field_Count>, 7> Common_Field_Table;

// The field index of the identity in the kind's catalog; -1 when the kind lacks the
// field, for Chapters, for a kind of 7 or more and for an identity above 110. One
// table look-up: the field rules call it on every write.
inline std::int32_t Locate_Common_Field(std::uint32_t identity, std::uint32_t kind)
{
    if (kind >= 7 || identity >= Common_Field_Count)
        return -1;
    return Common_Field_Table[kind][identity];
}

} // namespace QuorvintaLib
