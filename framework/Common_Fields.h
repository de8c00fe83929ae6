// CommonField: the field identities that several stream kinds share under one name
// ("Format", "Delay", "StreamSize" ...), and their field index in each kind, so that
// code which treats all kinds alike can write by index.
#pragma once

#include <cstdint>

namespace QuorvintaLib {

// Each identity is named after its field; identity 7 names no field of any kind.
enum CommonField : std::uint32_t {
    Common_Format = 0,
    Common_Format_Info = 1, // "Format/Info"
    Common_Format_Url = 2, // "Format/Url"
    Common_Format_Commercial = 3,
    Common_Format_Commercial_IfAny = 4,
    Common_Format_Version = 5,
    Common_Format_Profile = 6,
    Common_Unused_7 = 7,
    Common_Format_Settings = 8,
    Common_InternetMediaType = 9,
    Common_CodecID = 10,
    Common_CodecID_Info = 11, // "CodecID/Info"
    Common_CodecID_Hint = 12, // "CodecID/Hint"
    Common_CodecID_Url = 13, // "CodecID/Url"
    Common_CodecID_Description = 14,
    Common_Codec = 15,
    Common_Codec_String = 16, // "Codec/String"
    Common_Codec_Info = 17, // "Codec/Info"
    Common_Codec_Url = 18, // "Codec/Url"
    Common_Codec_CC = 19, // "Codec/CC"
    Common_Duration = 20,
    Common_Duration_String = 21, // "Duration/String"
    Common_Duration_String1 = 22, // "Duration/String1"
    Common_Duration_String2 = 23, // "Duration/String2"
    Common_Duration_String3 = 24, // "Duration/String3"
    Common_Source_Duration = 25,
    Common_Source_Duration_String = 26, // "Source_Duration/String"
    Common_Source_Duration_String1 = 27, // "Source_Duration/String1"
    Common_Source_Duration_String2 = 28, // "Source_Duration/String2"
    Common_Source_Duration_String3 = 29, // "Source_Duration/String3"
    Common_BitRate_Mode = 30,
    Common_BitRate_Mode_String = 31, // "BitRate_Mode/String"
    Common_BitRate = 32,
    Common_BitRate_String = 33, // "BitRate/String"
    Common_BitRate_Minimum = 34,
    Common_BitRate_Minimum_String = 35, // "BitRate_Minimum/String"
    Common_BitRate_Nominal = 36,
    Common_BitRate_Nominal_String = 37, // "BitRate_Nominal/String"
    Common_BitRate_Maximum = 38,
    Common_BitRate_Maximum_String = 39, // "BitRate_Maximum/String"
    Common_BitRate_Encoded = 40,
    Common_BitRate_Encoded_String = 41, // "BitRate_Encoded/String"
    Common_FrameCount = 42,
    Common_Source_FrameCount = 43,
    Common_ColorSpace = 44,
    Common_ChromaSubsampling = 45,
    Common_Resolution = 46,
    Common_Resolution_String = 47, // "Resolution/String"
    Common_BitDepth = 48,
    Common_BitDepth_String = 49, // "BitDepth/String"
    Common_Compression_Mode = 50,
    Common_Compression_Mode_String = 51, // "Compression_Mode/String"
    Common_Compression_Ratio = 52,
    Common_Delay = 53,
    Common_Delay_String = 54, // "Delay/String"
    Common_Delay_String1 = 55, // "Delay/String1"
    Common_Delay_String2 = 56, // "Delay/String2"
    Common_Delay_String3 = 57, // "Delay/String3"
    Common_Delay_String4 = 58, // "Delay/String4"
    Common_Delay_Settings = 59,
    Common_Delay_Source = 60,
    Common_Delay_Source_String = 61, // "Delay_Source/String"
    Common_Delay_Original = 62,
    Common_Delay_Original_String = 63, // "Delay_Original/String"
    Common_Delay_Original_String1 = 64, // "Delay_Original/String1"
    Common_Delay_Original_String2 = 65, // "Delay_Original/String2"
    Common_Delay_Original_String3 = 66, // "Delay_Original/String3"
    Common_Delay_Original_String4 = 67, // "Delay_Original/String4"
    Common_Delay_Original_Settings = 68,
    Common_Delay_Original_Source = 69,
    Common_Video_Delay = 70,
    Common_Video_Delay_String = 71, // "Video_Delay/String"
    Common_Video_Delay_String1 = 72, // "Video_Delay/String1"
    Common_Video_Delay_String2 = 73, // "Video_Delay/String2"
    Common_Video_Delay_String3 = 74, // "Video_Delay/String3"
    Common_Video_Delay_String4 = 75, // "Video_Delay/String4"
    Common_StreamSize = 76,
    Common_StreamSize_String = 77, // "StreamSize/String"
    Common_StreamSize_String1 = 78, // "StreamSize/String1"
    Common_StreamSize_String2 = 79, // "StreamSize/String2"
    Common_StreamSize_String3 = 80, // "StreamSize/String3"
    Common_StreamSize_String4 = 81, // "StreamSize/String4"
    Common_StreamSize_String5 = 82, // "StreamSize/String5"
    Common_StreamSize_Proportion = 83,
    Common_Source_StreamSize = 84,
    Common_Source_StreamSize_String = 85, // "Source_StreamSize/String"
    Common_Source_StreamSize_String1 = 86, // "Source_StreamSize/String1"
    Common_Source_StreamSize_String2 = 87, // "Source_StreamSize/String2"
    Common_Source_StreamSize_String3 = 88, // "Source_StreamSize/String3"
    Common_Source_StreamSize_String4 = 89, // "Source_StreamSize/String4"
    Common_Source_StreamSize_String5 = 90, // "Source_StreamSize/String5"
    Common_Source_StreamSize_Proportion = 91,
    Common_StreamSize_Encoded = 92,
    Common_StreamSize_Encoded_String = 93, // "StreamSize_Encoded/String"
    Common_StreamSize_Encoded_String1 = 94, // "StreamSize_Encoded/String1"
    Common_StreamSize_Encoded_String2 = 95, // "StreamSize_Encoded/String2"
    Common_StreamSize_Encoded_String3 = 96, // "StreamSize_Encoded/String3"
    Common_StreamSize_Encoded_String4 = 97, // "StreamSize_Encoded/String4"
    Common_StreamSize_Encoded_String5 = 98, // "StreamSize_Encoded/String5"
    Common_StreamSize_Encoded_Proportion = 99,
    Common_Source_StreamSize_Encoded = 100,
    Common_Source_StreamSize_Encoded_String = 101, // "Source_StreamSize_Encoded/String"
    Common_Source_StreamSize_Encoded_String1 = 102, // "Source_StreamSize_Encoded/String1"
    Common_Source_StreamSize_Encoded_String2 = 103, // "Source_StreamSize_Encoded/String2"
    Common_Source_StreamSize_Encoded_String3 = 104, // "Source_StreamSize_Encoded/String3"
    Common_Source_StreamSize_Encoded_String4 = 105, // "Source_StreamSize_Encoded/String4"
    Common_Source_StreamSize_Encoded_String5 = 106, // "Source_StreamSize_Encoded/String5"
    Common_Source_StreamSize_Encoded_Proportion = 107,
    Common_Language = 108,
    Common_ServiceName = 109,
    Common_ServiceProvider = 110,
    Common_Field_Count = 111,
};

// The field index of the identity in the kind's catalog; -1 when the kind lacks the
// field, for Chapters, for a kind of 7 or more and for an identity above 110.
std::int32_t Locate_Common_Field(std::uint32_t identity, std::uint32_t kind);

} // namespace QuorvintaLib
