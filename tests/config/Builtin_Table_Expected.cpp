/*
 * Holds the expected contents of the built-in tables as plain text constants, which the table
 * tests parse and compare with the tables cell by cell. The texts come in a few written forms:
 * tables with bars and quoted cells, numbered field lists, lists of quoted pairs, bare code pairs,
 * and ids grouped under a shared value. Where a test compares by position, the order of rows and
 * any repeated row are part of the expectation. The included header matters for linking: a const
 * object at namespace scope is private to its file unless an extern declaration comes first. The
 * literals live for the whole program, so views into them stay valid.
 */
#include "Builtin_Table_Expected.h"

namespace Builtin_Table_Expected {

// The 135 rows become 136 expected ones, because the test repeats the "HLS" row. The eight columns
// go to table columns 0, 1, 3, 4, 5, 6, 7 and 9; for "DV" that puts the kind "M" at 3, the parser
// "DvdDif" at 4 and "Lossy" at 9. Bars with nothing between them stand for an empty cell.
// Extensions are one cell with blanks between them, as in "dv dif". Rows follow the table's own
// order, not the alphabet, and the kinds are not strictly grouped: a "T" and a "V" row come after
// the "O" rows at the end.
const char* const Formats = R"~(| Name | Long name | Kind | Parser | Info | Extensions | Internet media type | Compression |
|---|---|---|---|---|---|---|---|
| "AIFF" |  | "M" | "Riff" | "Apple/SGI" | "aiff aifc aif" | "audio/x-aiff" |  |
| "AMV" |  | "M" | "Riff" | "Chinese hack of AVI" | "amv" |  |  |
| "AVI" |  | "M" | "Riff" | "Audio Video Interleave" | "avi" | "video/vnd.avi" |  |
| "BDAV" |  | "M" | "Bdav" | "Blu-ray Video" | "m2ts" |  |  |
| "Blu-ray Clip info" |  | "M" | "Bdmv" |  | "clpi" |  |  |
| "Blu-ray Index" |  | "M" | "Bdmv" |  | "bdmv" |  |  |
| "Blu-ray Movie object" |  | "M" | "Bdmv" |  | "bdmv" |  |  |
| "Blu-ray Playlist" |  | "M" | "Bdmv" |  | "mpls" |  |  |
| "CDDA" |  | "M" | "Riff" |  | "cda" |  |  |
| "CDXA" |  | "M" | "Cdxa" |  | "dat" |  |  |
| "DV" |  | "M" | "DvdDif" |  | "dv dif" | "video/DV" | "Lossy" |
| "DivX" |  | "M" | "Riff" | "Hack of AVI" | "divx" | "video/vnd.avi" |  |
| "DPG" |  | "M" | "Dpg" | "Nintendo DS" | "dpg" |  |  |
| "DVD Video" |  | "M" | "Dvdv" |  | "ifo" |  |  |
| "Flash Video" |  | "M" | "Flv" |  | "flv" | "application/x-shockwave-flash" |  |
| "GXF" |  | "M" | "Gxf" | "SMPTE 360M" | "gxf" |  |  |
| "HLS" |  | "M" | "Hls" |  | "m3u8" |  |  |
| "Google Video" |  | "M" | "Riff" | "Hack of AVI" | "gvi" |  |  |
| "ISM" | "Internet Streaming Media" | "M" | "Ism" |  | "ism" |  |  |
| "IVF" |  | "M" | "Ivf" |  | "ivf" |  |  |
| "LXF" |  | "M" | "Lxf" |  | "lxf" | "video/lxf" |  |
| "Matroska" |  | "M" | "Mk" |  | "mkv mk3d mka mks" |  |  |
| "MPEG-PS" |  | "M" | "MpegPs" |  | "mpeg mpg m2p vob pss" | "video/MP2P" |  |
| "MPEG-TS" |  | "M" | "MpegTs" |  | "ts m2t m2s m4t m4s ts tp trp" | "video/MP2T" |  |
| "MPEG-4" |  | "M" | "Mpeg4" |  | "mp4 m4v m4a m4b m4p 3gpp 3gp 3gpp2 3g2 k3g jpm jpx mqv ismv isma f4v" | "video/mp4" |  |
| "MTV" |  | "M" | "Other" | "Chinese hack of MPEG-1 layer 3" | "mtv" |  |  |
| "MXF" |  | "M" | "Mxf" |  | "mxf" | "application/mxf" |  |
| "NSV" |  | "M" | "Nsv" | "Nullsoft Streaming Video" | "nsv" |  |  |
| "Ogg" |  | "M" | "Ogg" |  | "ogg ogm opus" | "video/ogg" |  |
| "QuickTime" |  | "M" | "Mpeg4" | "Original Apple specifications" | "mov qt" | "video/quicktime" |  |
| "RealMedia" |  | "M" | "Rm" |  | "rm rmvb ra" | "application/vnd.rn-realmedia" |  |
| "RIFF-MMP" |  | "M" | "Riff" | "RIFF Multimedia Movie" |  |  |  |
| "ShockWave" |  | "M" | "Swf" |  | "swf" | "application/x-shockwave" |  |
| "SKM" |  | "M" | "Skm" | "Sky Korean Mobilephone" | "skm" |  |  |
| "Windows Media" |  | "M" | "Wm" |  | "asf wmv wma" | "video/x-ms-wmv" |  |
| "WebM" |  | "M" | "Mkv" |  | "webm" | "video/webm" |  |
| "AVC" |  | "V" | "Avc" | "Advanced Video Codec" | "avc h264" | "video/H264" |  |
| "AVS Video" |  | "V" | "AvsV" | "Audio Video Standart, Video part" |  |  | "Lossy" |
| "Dirac" |  | "V" | "Dirac" |  | "drc" |  | "Lossy" |
| "FFV1" |  | "V" |  |  |  |  | "Lossless" |
| "FFV2" |  | "V" |  |  |  |  | "Lossless" |
| "FLC" |  | "V" | "Flic" |  | "fli flc" |  | "Lossy" |
| "FLI" |  | "V" | "Flic" |  | "fli flc" |  | "Lossy" |
| "FLIC" |  | "V" | "Flic" |  | "fli flc" |  | "Lossy" |
| "H.261" |  | "V" |  |  | "h261" | "video/H261" | "Lossy" |
| "H.263" |  | "V" |  |  | "h263" | "video/H263" | "Lossy" |
| "MPEG Video" |  | "V" | "Mpegv" |  | "mpgv mpv mp1v m1v mp2v m2v" | "video/MPV" | "Lossy" |
| "MPEG-4 Visual" |  | "V" | "Mpeg4" |  | "m4v mp4v" | "video/MP4V-ES" | "Lossy" |
| "Theora" |  | "V" |  |  |  |  | "Lossy" |
| "VC-1" |  | "V" | "Vc1" |  | "vc1" | "video/vc1" | "Lossy" |
| "YUV4MPEG2" |  | "V" | "Y4m" |  | "y4m" |  | "Lossless" |
| "VP8" |  | "V" |  |  |  |  | "Lossy" |
| "YUV" |  | "V" |  |  |  |  | "Lossless" |
| "AAC" |  | "A" |  | "Advanced Audio Codec" | "aac" |  | "Lossy" |
| "AC-3" |  | "A" | "Ac3" | "Audio Coding 3" | "ac3" |  | "Lossy" |
| "ADIF" |  | "A" | "Adif" | "Audio Data Interchange Format" | "aac" |  |  |
| "ADTS" |  | "A" | "Adts" | "Audio Data Transport Stream" | "aac" |  |  |
| "ALS" |  | "A" | "Als" | "MPEG-4 Audio Lossless Coding" | "als" |  | "Lossless" |
| "AMR" |  | "A" | "Amr" | "Adaptive Multi-Rate" | "amr" | "audio/AMR" |  |
| "Atrac" |  | "A" |  |  |  | "audio/ATRAC" | "Lossy" |
| "Atrac3" |  | "A" |  |  |  | "audio/ATRAC3" | "Lossy" |
| "AU" |  | "A" | "Au" | "uLaw/AU Audio File" | "au" | "audio/basic" |  |
| "DolbyE" |  | "A" | "Aes3" |  | "dde" |  |  |
| "DTS" |  | "A" | "Dts" | "Digital Theater Systems" | "dts" |  | "Lossy" |
| "DTS-HD" |  | "A" | "Dts" | "Digital Theater Systems" | "dts" |  | "Lossy" |
| "E-AC-3" |  | "A" | "Ac3" | "Audio Coding 3" | "dd+ ec3" | "audio/eac3" | "Lossy" |
| "Extended Module" |  | "A" | "ExtendedModule" |  | "xm" |  |  |
| "FLAC" |  | "A" | "Flac" | "Free Lossless Audio Codec" | "flac" |  |  |
| "G.719" |  | "A" |  |  |  | "audio/G719" | "Lossy" |
| "G.722" |  | "A" |  |  |  | "audio/G722" | "Lossy" |
| "G.722.1" |  | "A" |  |  |  | "audio/G7221" | "Lossy" |
| "G.723" |  | "A" |  |  |  | "audio/G723" | "Lossy" |
| "G.729" |  | "A" |  |  |  | "audio/G729" | "Lossy" |
| "G.729.1" |  | "A" |  |  |  | "audio/G7291" | "Lossy" |
| "Impulse Tracker" |  | "A" | "ImpulseTracker" |  | "it" |  |  |
| "LA" |  | "A" | "La" | "Lossless Audio Codec" | "la" |  | "Lossless" |
| "MIDI" |  | "A" | "Riff" | "RIFF Musical Instrument Digital Interface" | "midi mid kar" | "audio/midi" |  |
| "Module" |  | "A" | "Module" |  | "mod" |  |  |
| "Monkey's Audio" |  | "A" | "Ape" |  | "ape mac" |  | "Lossless" |
| "MPEG Audio" |  | "A" | "Mpega" |  | "m1a mpa1 mp1 m2a mpa2 mp2 mp3" | "audio/mpeg" | "Lossy" |
| "Musepack SV7" |  | "A" | "Mpc" |  | "mpc" |  | "Lossy" |
| "Musepack SV8" |  | "A" | "Mpc" |  | "mp+" |  | "Lossy" |
| "QCELP" |  | "A" |  |  |  | "audio/QCELP" |  |
| "RIFF-MIDI" |  | "A" | "Riff" | "RIFF Musical Instrument Digital Interface" |  |  |  |
| "RKAU" | "RK Audio" | "A" | "Rkau" |  | "rka" |  |  |
| "Scream Tracker 3" |  | "A" | "S3m" |  | "s3m" |  |  |
| "Shorten" |  | "A" |  |  | "shn" |  | "Lossless" |
| "SLS" |  | "A" |  | "MPEG-4 Scalable Lossless Coding" | "sls" |  | "Lossless" |
| "Speex" |  | "A" |  |  |  | "audio/speex" | "Lossy" |
| "Opus" |  | "A" |  |  |  | "audio/opus" | "Lossy" |
| "TAK" |  | "A" |  |  | "tak" |  | "Lossless" |
| "TrueHD" |  | "A" | "Ac3" |  | "dts" |  | "Lossless" |
| "TwinVQ" |  | "A" | "TwinVQ" | "Transform domain Weighted INterleave Vector Quantization" | "vqf" |  |  |
| "Vorbis" |  | "A" |  |  |  | "audio/vorbis" | "Lossy" |
| "Wave" |  | "A" | "Riff" |  | "wav" | "audio/vnd.wave" |  |
| "Wave64" |  | "A" | "Riff" |  | "w64" |  |  |
| "WavPack" |  | "A" | "Wvpk" |  | "wv wvc" |  |  |
| "Bitmap" |  | "I" | "Bmp" |  | "bmp" | "image/bmp" | "Lossless" |
| "DPX" |  | "I" | "Dpx" |  | "dpx cin" |  | "Lossless" |
| "EXR" |  | "I" | "Exr" |  | "exr" |  | "Lossless" |
| "DIB" |  | "I" | "Riff" | "RIFF Device Independent Bitmap" |  |  | "Lossless" |
| "GIF" |  | "I" | "Gif" | "Graphics Interchange Format" | "gif" | "image/gif" | "Lossless" |
| "ICO" |  | "I" | "Ico" |  | "ico" | "image/vnd.microsoft.icon" | "Lossless" |
| "JNG" |  | "I" | "Jng" | "JPEG Network Graphic" | "jng" |  | "Lossy" |
| "JPEG" |  | "I" | "Jpeg" |  | "jpeg jpg jpe" | "image/jpeg" | "Lossy" |
| "JPEG 2000" |  | "I" | "Jpeg" |  | "jp2" | "image/jp2" |  |
| "LZ77" |  | "I" |  |  |  |  |  |
| "MNG" |  | "I" | "Mng" | "Multiple-Image Network Graphic" | "mng" |  | "Lossless" |
| "PCX" |  | "I" | "pcx" | "Personal Computer eXchange" | "pcx" | "image/pcx" | "Lossless" |
| "PNG" |  | "I" | "Png" | "Portable Network Graphic" | "png" | "image/png" | "Lossless" |
| "PSD" |  | "I" | "Psd" | "Photoshop File Format" | "psd" | "image/psd" | "Lossless" |
| "RIFF Palette" |  | "I" | "Riff" | "RIFF Palette" |  |  |  |
| "RLE" |  | "I" |  | "Run-length encoding" | "rle" |  |  |
| "TIFF" |  | "I" | "Tiff" |  | "tiff tif" | "image/tiff" |  |
| "TGA" |  | "I" | "Tga" |  | "tga" | "image/tga" |  |
| "7-Zip" |  | "C" | "7z" |  | "7z" |  |  |
| "ACE" |  | "C" | "Ace" |  | "ace" |  |  |
| "ELF" |  | "C" | "Elf" |  | "so" |  |  |
| "ISO 9660" |  | "C" | "Iso9660" |  | "iso" |  |  |
| "MZ" |  | "C" | "Mz" |  | "exe dll" |  |  |
| "RAR" |  | "C" | "Rar" | "From Rarlabs" | "rar" | "application/x-rar-compressed" |  |
| "ZIP" |  | "C" | "Zip" |  | "zip" | "application/zip" |  |
| "Adobe encore DVD" |  | "T" | "Other" |  | "txt" |  | "Lossless" |
| "AQTitle" |  | "T" | "Other" |  | "aqt" |  | "Lossless" |
| "ASS" |  | "T" | "Other" |  | "ssa" |  | "Lossless" |
| "Captions 32" |  | "T" | "Other" |  | "txt" |  | "Lossless" |
| "Captions Inc" |  | "T" | "Other" |  | "txt" |  | "Lossless" |
| "CPC Captioning" |  | "T" | "Other" |  | "txt" |  | "Lossless" |
| "Cheeta" |  | "T" | "Other" |  | "asc" |  | "Lossless" |
| "SSA" |  | "T" | "Other" |  | "ssa" |  | "Lossless" |
| "SubRip" |  | "T" | "Other" |  | "srt" |  | "Lossless" |
| "Blender" |  | "O" | "Other" |  | "blenders" |  |  |
| "AutoCAD" |  | "O" | "Other" |  |  |  |  |
| "N19" |  | "T" | "N19" |  | "stl" |  | "Lossless" |
| "PlayLater Video" |  | "V" | "Other" |  |  |  |  |)~";

// Gives the cells that Fields_General leaves out: fixed values by row number and name, then units
// by field name. The blank in front of a unit belongs to it, so " ms" must not be trimmed. Units
// go with the bare numeric fields, such as Duration at row 82, and not with their /String
// companions. "Yes" is listed in the same way as a unit, and here it belongs to Compilation/String
// at row 158, not to Compilation at row 157. If a row is inserted in Fields_General, the numbers 3
// and 15 given here have to be checked against it.
const char* const Fields_General_Values = R"~(row 3 `StreamKind` holds "General"; row 15 `GeneralCount` holds "1". Units: " byte" for FileSize, StreamSize; " ms" for Duration, Delay; " bps" for OverallBitRate, OverallBitRate_Minimum, OverallBitRate_Nominal, OverallBitRate_Maximum; " dB" for Album_ReplayGain_Gain; "Yes" for Compilation/String.)~";

// Each entry is a row number and a field name, 0 to 278, so 279 rows; inserting one shifts every
// number after it. A "+" at the end marks some rows and is not part of the name: row 158 reads
// "Compilation/String+" here, and Fields_General_Values calls it Compilation/String. Rows 16 to 21
// count the six other stream kinds in the order video, audio, text, chapters, image, menu. Rows 22
// to 45 repeat that order with four lists for each kind, 6 times 4 making 24 rows, so the audio
// lists start at 22 + 4 = 26.
const char* const Fields_General = R"~(0 Count, 1 Status, 2 StreamCount, 3 StreamKind, 4 StreamKind/String, 5 StreamKindID, 6 StreamKindPos, 7 StreamOrder, 8 Inform, 9 ID, 10 ID/String+, 11 UniqueID, 12 UniqueID/String+, 13 MenuID, 14 MenuID/String+, 15 GeneralCount, 16 VideoCount, 17 AudioCount, 18 TextCount, 19 ChaptersCount, 20 ImageCount, 21 MenuCount, 22 Video_Format_List, 23 Video_Format_WithHint_List, 24 Video_Codec_List, 25 Video_Language_List, 26 Audio_Format_List, 27 Audio_Format_WithHint_List, 28 Audio_Codec_List, 29 Audio_Language_List, 30 Text_Format_List, 31 Text_Format_WithHint_List, 32 Text_Codec_List, 33 Text_Language_List, 34 Chapters_Format_List, 35 Chapters_Format_WithHint_List, 36 Chapters_Codec_List, 37 Chapters_Language_List, 38 Image_Format_List, 39 Image_Format_WithHint_List, 40 Image_Codec_List, 41 Image_Language_List, 42 Menu_Format_List, 43 Menu_Format_WithHint_List, 44 Menu_Codec_List, 45 Menu_Language_List, 46 CompleteName+, 47 FolderName, 48 FileName, 49 FileExtension, 50 Format+, 51 Format/String, 52 Format/Info+, 53 Format/Url, 54 Format/Extensions, 55 Format_Commercial, 56 Format_Commercial_IfAny+, 57 Format_Version+, 58 Format_Profile+, 59 Format_Compression+, 60 Format_Settings+, 61 InternetMediaType, 62 CodecID+, 63 CodecID/String+, 64 CodecID/Info+, 65 CodecID/Hint+, 66 CodecID/Url, 67 CodecID_Description+, 68 Interleaved, 69 Codec, 70 Codec/String, 71 Codec/Info, 72 Codec/Url, 73 Codec/Extensions, 74 Codec_Settings, 75 Codec_Settings_Automatic, 76 FileSize, 77 FileSize/String+, 78 FileSize/String1, 79 FileSize/String2, 80 FileSize/String3, 81 FileSize/String4, 82 Duration, 83 Duration/String+, 84 Duration/String1, 85 Duration/String2, 86 Duration/String3, 87 Duration_Start+, 88 Duration_End+, 89 OverallBitRate_Mode, 90 OverallBitRate_Mode/String+, 91 OverallBitRate, 92 OverallBitRate/String+, 93 OverallBitRate_Minimum, 94 OverallBitRate_Minimum/String+, 95 OverallBitRate_Nominal, 96 OverallBitRate_Nominal/String+, 97 OverallBitRate_Maximum, 98 OverallBitRate_Maximum/String+, 99 Delay, 100 Delay/String, 101 Delay/String1, 102 Delay/String2, 103 Delay/String3, 104 StreamSize, 105 StreamSize/String, 106 StreamSize/String1, 107 StreamSize/String2, 108 StreamSize/String3, 109 StreamSize/String4, 110 StreamSize/String5, 111 StreamSize_Proportion, 112 HeaderSize, 113 DataSize, 114 FooterSize, 115 IsStreamable, 116 Album_ReplayGain_Gain, 117 Album_ReplayGain_Gain/String+, 118 Album_ReplayGain_Peak+, 119 Encryption+, 120 Title, 121 Title/More, 122 Title/Url, 123 Domain+, 124 Collection+, 125 Season+, 126 Season_Position+, 127 Season_Position_Total+, 128 Movie+, 129 Movie/More+, 130 Movie/Country+, 131 Movie/Url+, 132 Album+, 133 Album/More+, 134 Album/Sort+, 135 Album/Performer+, 136 Album/Performer/Sort+, 137 Album/Performer/Url+, 138 Comic+, 139 Comic/More+, 140 Comic/Position_Total+, 141 Part+, 142 Part/Position+, 143 Part/Position_Total+, 144 Track+, 145 Track/More+, 146 Track/Url+, 147 Track/Sort+, 148 Track/Position+, 149 Track/Position_Total+, 150 Grouping+, 151 Chapter+, 152 SubTrack+, 153 Original/Album+, 154 Original/Movie+, 155 Original/Part+, 156 Original/Track+, 157 Compilation+, 158 Compilation/String+, 159 Performer+, 160 Performer/Sort+, 161 Performer/Url+, 162 Original/Performer+, 163 Accompaniment+, 164 Composer+, 165 Composer/Nationality+, 166 Arranger+, 167 Lyricist+, 168 Original/Lyricist+, 169 Conductor+, 170 Director+, 171 AssistantDirector+, 172 DirectorOfPhotography+, 173 SoundEngineer+, 174 ArtDirector+, 175 ProductionDesigner+, 176 Choregrapher+, 177 CostumeDesigner+, 178 Actor+, 179 Actor_Character+, 180 WrittenBy+, 181 ScreenplayBy+, 182 EditedBy+, 183 CommissionedBy+, 184 Producer+, 185 CoProducer+, 186 ExecutiveProducer+, 187 MusicBy+, 188 DistributedBy+, 189 OriginalSourceForm/DistributedBy+, 190 MasteredBy+, 191 EncodedBy+, 192 RemixedBy+, 193 ProductionStudio+, 194 ThanksTo+, 195 Publisher+, 196 Publisher/URL+, 197 Label+, 198 Genre+, 199 Mood+, 200 ContentType+, 201 Subject+, 202 Description+, 203 Keywords+, 204 Summary+, 205 Synopsis+, 206 Period+, 207 LawRating+, 208 LawRating_Reason+, 209 ICRA+, 210 Released_Date+, 211 Original/Released_Date+, 212 Recorded_Date+, 213 Encoded_Date+, 214 Tagged_Date+, 215 Written_Date+, 216 Mastered_Date+, 217 File_Created_Date, 218 File_Created_Date_Local, 219 File_Modified_Date, 220 File_Modified_Date_Local, 221 Recorded_Location+, 222 Written_Location+, 223 Archival_Location+, 224 Encoded_Application+, 225 Encoded_Application/Url, 226 Encoded_Library, 227 Encoded_Library/String+, 228 Encoded_Library/Name, 229 Encoded_Library/Version, 230 Encoded_Library/Date, 231 Encoded_Library_Settings+, 232 Cropped+, 233 Dimensions+, 234 DotsPerInch+, 235 Lightness+, 236 OriginalSourceMedium+, 237 OriginalSourceForm+, 238 OriginalSourceForm/NumColors+, 239 OriginalSourceForm/Name+, 240 OriginalSourceForm/Cropped+, 241 OriginalSourceForm/Sharpness+, 242 Tagged_Application+, 243 BPM+, 244 ISRC+, 245 ISBN+, 246 BarCode+, 247 LCCN+, 248 CatalogNumber+, 249 LabelCode+, 250 Owner+, 251 Copyright+, 252 Copyright/Url+, 253 Producer_Copyright+, 254 TermsOfUse+, 255 ServiceName+, 256 ServiceChannel+, 257 Service/Url+, 258 ServiceProvider+, 259 ServiceProviderr/Url+, 260 ServiceType+, 261 NetworkName+, 262 OriginalNetworkName+, 263 Country+, 264 TimeZone+, 265 Cover+, 266 Cover_Description+, 267 Cover_Type+, 268 Cover_Mime+, 269 Cover_Data, 270 Lyrics+, 271 Comment+, 272 Rating+, 273 Added_Date+, 274 Played_First_Date+, 275 Played_Last_Date+, 276 Played_Count+, 277 EPG_Positions_Begin, 278 EPG_Positions_End)~";

// Names the units for Fields_Video, whose entries give the rows: " frame" belongs to
// Format_Settings_RefFrames at row 38 and " warppoint" to the GMC fields at rows 31 and 65.
// Several of these units are the stems of keys in Language_Units, where a digit follows: " frame"
// there becomes " frame1", " frame2" and " frame3", and " warppoint" also has a form with 0.
// Others, such as " bps", are complete keys in that list. Changing a unit here therefore also
// breaks its match with the term list.
const char* const Fields_Video_Values = R"~(row 3 `StreamKind` holds "Video". Units: "Yes" for Format_Settings_BVOP, Format_Settings_QPel, Format_Settings_CABAC, Default, Forced; " warppoint" for Format_Settings_GMC, Codec_Settings_GMC; " frame" for Format_Settings_RefFrames; " ms" for Duration, Duration_FirstFrame, Duration_LastFrame, Source_Duration, Source_Duration_FirstFrame, Source_Duration_LastFrame, Delay, Delay_Original; " bps" for BitRate, BitRate_Minimum, BitRate_Nominal, BitRate_Maximum, BitRate_Encoded; " pixel" for Width, Width_Offset, Width_Original, Height, Height_Offset, Height_Original; " fps" for FrameRate, FrameRate_Original, FrameRate_Minimum, FrameRate_Nominal, FrameRate_Maximum; " bit" for Resolution, BitDepth; " byte" for StreamSize, Source_StreamSize, StreamSize_Encoded, Source_StreamSize_Encoded.)~";

// Runs from 0 to 247, so 248 rows, and rows 0 to 14 are the same as in Fields_General. Six
// duration groups start at 71; the first has six rows because of Duration/String4, the other five
// have five rows each, up to 101. Four stream size groups of eight rows start at 190, 198, 206 and
// 214, each with the proportion last: 190 + 7 is 197, and 214 + 7 is 221. Names are not plain
// identifiers: row 172 is "Bits-(Pixel*Frame)+", so an entry has to be read up to its comma, not
// up to the first unusual character.
const char* const Fields_Video = R"~(0 Count, 1 Status, 2 StreamCount, 3 StreamKind, 4 StreamKind/String, 5 StreamKindID, 6 StreamKindPos, 7 StreamOrder, 8 Inform, 9 ID, 10 ID/String+, 11 UniqueID, 12 UniqueID/String+, 13 MenuID, 14 MenuID/String+, 15 Format+, 16 Format/Info+, 17 Format/Url, 18 Format_Commercial, 19 Format_Commercial_IfAny+, 20 Format_Version+, 21 Format_Profile+, 22 Format_Compression, 23 MultiView_BaseProfile+, 24 MultiView_Count+, 25 MultiView_Layout+, 26 Format_Settings, 27 Format_Settings_BVOP, 28 Format_Settings_BVOP/String+, 29 Format_Settings_QPel, 30 Format_Settings_QPel/String+, 31 Format_Settings_GMC, 32 Format_Settings_GMC/String+, 33 Format_Settings_Matrix, 34 Format_Settings_Matrix/String+, 35 Format_Settings_Matrix_Data, 36 Format_Settings_CABAC, 37 Format_Settings_CABAC/String+, 38 Format_Settings_RefFrames, 39 Format_Settings_RefFrames/String+, 40 Format_Settings_Pulldown+, 41 Format_Settings_FrameMode+, 42 Format_Settings_GOP+, 43 Format_Settings_FrameStructures+, 44 Format_Settings_Wrapping+, 45 InternetMediaType, 46 MuxingMode+, 47 CodecID+, 48 CodecID/String+, 49 CodecID/Info+, 50 CodecID/Hint+, 51 CodecID/Url, 52 CodecID_Description+, 53 Codec, 54 Codec/String, 55 Codec/Family, 56 Codec/Info, 57 Codec/Url, 58 Codec/CC, 59 Codec_Profile, 60 Codec_Description, 61 Codec_Settings, 62 Codec_Settings_PacketBitStream, 63 Codec_Settings_BVOP, 64 Codec_Settings_QPel, 65 Codec_Settings_GMC, 66 Codec_Settings_GMC/String, 67 Codec_Settings_Matrix, 68 Codec_Settings_Matrix_Data, 69 Codec_Settings_CABAC, 70 Codec_Settings_RefFrames, 71 Duration, 72 Duration/String+, 73 Duration/String1, 74 Duration/String2, 75 Duration/String3, 76 Duration/String4, 77 Duration_FirstFrame, 78 Duration_FirstFrame/String+, 79 Duration_FirstFrame/String1, 80 Duration_FirstFrame/String2, 81 Duration_FirstFrame/String3, 82 Duration_LastFrame, 83 Duration_LastFrame/String+, 84 Duration_LastFrame/String1, 85 Duration_LastFrame/String2, 86 Duration_LastFrame/String3, 87 Source_Duration, 88 Source_Duration/String+, 89 Source_Duration/String1, 90 Source_Duration/String2, 91 Source_Duration/String3, 92 Source_Duration_FirstFrame, 93 Source_Duration_FirstFrame/String+, 94 Source_Duration_FirstFrame/String1, 95 Source_Duration_FirstFrame/String2, 96 Source_Duration_FirstFrame/String3, 97 Source_Duration_LastFrame, 98 Source_Duration_LastFrame/String+, 99 Source_Duration_LastFrame/String1, 100 Source_Duration_LastFrame/String2, 101 Source_Duration_LastFrame/String3, 102 BitRate_Mode, 103 BitRate_Mode/String+, 104 BitRate, 105 BitRate/String+, 106 BitRate_Minimum, 107 BitRate_Minimum/String+, 108 BitRate_Nominal, 109 BitRate_Nominal/String+, 110 BitRate_Maximum, 111 BitRate_Maximum/String+, 112 BitRate_Encoded, 113 BitRate_Encoded/String+, 114 Width, 115 Width/String+, 116 Width_Offset, 117 Width_Offset/String, 118 Width_Original, 119 Width_Original/String+, 120 Height, 121 Height/String+, 122 Height_Offset, 123 Height_Offset/String, 124 Height_Original, 125 Height_Original/String+, 126 PixelAspectRatio, 127 PixelAspectRatio/String, 128 PixelAspectRatio_Original, 129 PixelAspectRatio_Original/String, 130 DisplayAspectRatio, 131 DisplayAspectRatio/String+, 132 DisplayAspectRatio_Original, 133 DisplayAspectRatio_Original/String+, 134 ActiveFormatDescription, 135 ActiveFormatDescription/String+, 136 ActiveFormatDescription_MuxingMode, 137 Rotation, 138 Rotation/String+, 139 FrameRate_Mode, 140 FrameRate_Mode/String+, 141 FrameRate_Mode_Original, 142 FrameRate_Mode_Original/String+, 143 FrameRate, 144 FrameRate/String+, 145 FrameRate_Original, 146 FrameRate_Original/String+, 147 FrameRate_Minimum, 148 FrameRate_Minimum/String+, 149 FrameRate_Nominal, 150 FrameRate_Nominal/String+, 151 FrameRate_Maximum, 152 FrameRate_Maximum/String+, 153 FrameCount, 154 Source_FrameCount, 155 Standard+, 156 Resolution, 157 Resolution/String, 158 Colorimetry, 159 ColorSpace+, 160 ChromaSubsampling+, 161 BitDepth, 162 BitDepth/String+, 163 ScanType, 164 ScanType/String+, 165 ScanOrder, 166 ScanOrder/String+, 167 Interlacement, 168 Interlacement/String, 169 Compression_Mode, 170 Compression_Mode/String+, 171 Compression_Ratio+, 172 Bits-(Pixel*Frame)+, 173 Delay, 174 Delay/String, 175 Delay/String1, 176 Delay/String2, 177 Delay/String3, 178 Delay/String4, 179 Delay_Settings, 180 Delay_Source, 181 Delay_Source/String, 182 Delay_Original, 183 Delay_Original/String, 184 Delay_Original/String1, 185 Delay_Original/String2, 186 Delay_Original/String3, 187 Delay_Original/String4, 188 Delay_Original_Settings, 189 Delay_Original_Source, 190 StreamSize, 191 StreamSize/String+, 192 StreamSize/String1, 193 StreamSize/String2, 194 StreamSize/String3, 195 StreamSize/String4, 196 StreamSize/String5, 197 StreamSize_Proportion, 198 Source_StreamSize, 199 Source_StreamSize/String+, 200 Source_StreamSize/String1, 201 Source_StreamSize/String2, 202 Source_StreamSize/String3, 203 Source_StreamSize/String4, 204 Source_StreamSize/String5, 205 Source_StreamSize_Proportion, 206 StreamSize_Encoded, 207 StreamSize_Encoded/String+, 208 StreamSize_Encoded/String1, 209 StreamSize_Encoded/String2, 210 StreamSize_Encoded/String3, 211 StreamSize_Encoded/String4, 212 StreamSize_Encoded/String5, 213 StreamSize_Encoded_Proportion, 214 Source_StreamSize_Encoded, 215 Source_StreamSize_Encoded/String+, 216 Source_StreamSize_Encoded/String1, 217 Source_StreamSize_Encoded/String2, 218 Source_StreamSize_Encoded/String3, 219 Source_StreamSize_Encoded/String4, 220 Source_StreamSize_Encoded/String5, 221 Source_StreamSize_Encoded_Proportion, 222 Alignment+, 223 Alignment/String, 224 Title+, 225 Encoded_Application+, 226 Encoded_Application/Url, 227 Encoded_Library, 228 Encoded_Library/String+, 229 Encoded_Library/Name, 230 Encoded_Library/Version, 231 Encoded_Library/Date, 232 Encoded_Library_Settings+, 233 Language, 234 Language/String+, 235 Language/String1, 236 Language/String2, 237 Language/String3, 238 Language/String4, 239 Language_More+, 240 Default, 241 Default/String+, 242 Forced, 243 Forced/String+, 244 Encoded_Date+, 245 Tagged_Date+, 246 Encryption+, 247 BufferSize)~";

// Units for Fields_Audio. Three of them do not occur for video: " channel" for row 105, " Hz" for
// row 110 and " dB" for row 154. The brackets in Channel(s) are part of the field name. FrameRate
// is the only field with " fps", since the audio list has no minimum, nominal or maximum frame
// rate. The two delays relative to video, at rows 142 and 148, are in milliseconds like the other
// delays. For the yes/no settings the value goes to the bare names at rows 24 and 26, not to the
// /String rows after them.
const char* const Fields_Audio_Values = R"~(row 3 `StreamKind` holds "Audio". Units: "Yes" for Format_Settings_SBR, Format_Settings_PS, Default, Forced; " ms" for Duration, Duration_FirstFrame, Duration_LastFrame, Source_Duration, Source_Duration_FirstFrame, Source_Duration_LastFrame, Delay, Delay_Original, Video_Delay, Video0_Delay; " bps" for BitRate, BitRate_Minimum, BitRate_Nominal, BitRate_Maximum, BitRate_Encoded; " channel" for Channel(s); " Hz" for SamplingRate; " fps" for FrameRate; " bit" for Resolution, BitDepth; " dB" for ReplayGain_Gain; " byte" for StreamSize, Source_StreamSize, StreamSize_Encoded, Source_StreamSize_Encoded.)~";

// Runs from 0 to 216, so 217 rows. Rows 0 to 21 read like those of Fields_Video, but row 22
// differs in its mark: "Format_Compression+" here, without the plus for video. Marks therefore
// cannot be copied from one kind to another. The four stream size groups have the same layout as
// for video, 33 rows lower: 157, 165, 173 and 181 against 190, 198, 206 and 214. Duration has no
// String4 row here, though Delay has one. Video_Delay/String is marked at row 143 and
// Video0_Delay/String at row 149 is not.
const char* const Fields_Audio = R"~(0 Count, 1 Status, 2 StreamCount, 3 StreamKind, 4 StreamKind/String, 5 StreamKindID, 6 StreamKindPos, 7 StreamOrder, 8 Inform, 9 ID, 10 ID/String+, 11 UniqueID, 12 UniqueID/String+, 13 MenuID, 14 MenuID/String+, 15 Format+, 16 Format/Info+, 17 Format/Url, 18 Format_Commercial, 19 Format_Commercial_IfAny+, 20 Format_Version+, 21 Format_Profile+, 22 Format_Compression+, 23 Format_Settings, 24 Format_Settings_SBR, 25 Format_Settings_SBR/String, 26 Format_Settings_PS, 27 Format_Settings_PS/String, 28 Format_Settings_Mode+, 29 Format_Settings_ModeExtension+, 30 Format_Settings_Emphasis+, 31 Format_Settings_Floor+, 32 Format_Settings_Firm+, 33 Format_Settings_Endianness+, 34 Format_Settings_Sign+, 35 Format_Settings_Law+, 36 Format_Settings_ITU+, 37 Format_Settings_Wrapping+, 38 InternetMediaType, 39 MuxingMode+, 40 MuxingMode_MoreInfo+, 41 CodecID+, 42 CodecID/String+, 43 CodecID/Info+, 44 CodecID/Hint+, 45 CodecID/Url, 46 CodecID_Description+, 47 Codec, 48 Codec/String, 49 Codec/Family, 50 Codec/Info, 51 Codec/Url, 52 Codec/CC, 53 Codec_Description, 54 Codec_Profile, 55 Codec_Settings, 56 Codec_Settings_Automatic, 57 Codec_Settings_Floor, 58 Codec_Settings_Firm, 59 Codec_Settings_Endianness, 60 Codec_Settings_Sign, 61 Codec_Settings_Law, 62 Codec_Settings_ITU, 63 Duration, 64 Duration/String+, 65 Duration/String1, 66 Duration/String2, 67 Duration/String3, 68 Duration_FirstFrame, 69 Duration_FirstFrame/String+, 70 Duration_FirstFrame/String1, 71 Duration_FirstFrame/String2, 72 Duration_FirstFrame/String3, 73 Duration_LastFrame, 74 Duration_LastFrame/String+, 75 Duration_LastFrame/String1, 76 Duration_LastFrame/String2, 77 Duration_LastFrame/String3, 78 Source_Duration, 79 Source_Duration/String+, 80 Source_Duration/String1, 81 Source_Duration/String2, 82 Source_Duration/String3, 83 Source_Duration_FirstFrame, 84 Source_Duration_FirstFrame/String+, 85 Source_Duration_FirstFrame/String1, 86 Source_Duration_FirstFrame/String2, 87 Source_Duration_FirstFrame/String3, 88 Source_Duration_LastFrame, 89 Source_Duration_LastFrame/String+, 90 Source_Duration_LastFrame/String1, 91 Source_Duration_LastFrame/String2, 92 Source_Duration_LastFrame/String3, 93 BitRate_Mode, 94 BitRate_Mode/String+, 95 BitRate, 96 BitRate/String+, 97 BitRate_Minimum, 98 BitRate_Minimum/String+, 99 BitRate_Nominal, 100 BitRate_Nominal/String+, 101 BitRate_Maximum, 102 BitRate_Maximum/String+, 103 BitRate_Encoded, 104 BitRate_Encoded/String+, 105 Channel(s), 106 Channel(s)/String+, 107 ChannelPositions+, 108 ChannelPositions/String2, 109 ChannelLayout, 110 SamplingRate, 111 SamplingRate/String+, 112 SamplingCount, 113 Source_SamplingCount, 114 FrameRate, 115 FrameRate/String, 116 FrameCount, 117 Source_FrameCount, 118 Resolution, 119 Resolution/String, 120 BitDepth, 121 BitDepth/String+, 122 Compression_Mode, 123 Compression_Mode/String+, 124 Compression_Ratio+, 125 Delay, 126 Delay/String, 127 Delay/String1, 128 Delay/String2, 129 Delay/String3, 130 Delay/String4, 131 Delay_Settings, 132 Delay_Source, 133 Delay_Source/String, 134 Delay_Original, 135 Delay_Original/String, 136 Delay_Original/String1, 137 Delay_Original/String2, 138 Delay_Original/String3, 139 Delay_Original/String4, 140 Delay_Original_Settings, 141 Delay_Original_Source, 142 Video_Delay, 143 Video_Delay/String+, 144 Video_Delay/String1, 145 Video_Delay/String2, 146 Video_Delay/String3, 147 Video_Delay/String4, 148 Video0_Delay, 149 Video0_Delay/String, 150 Video0_Delay/String1, 151 Video0_Delay/String2, 152 Video0_Delay/String3, 153 Video0_Delay/String4, 154 ReplayGain_Gain, 155 ReplayGain_Gain/String+, 156 ReplayGain_Peak+, 157 StreamSize, 158 StreamSize/String+, 159 StreamSize/String1, 160 StreamSize/String2, 161 StreamSize/String3, 162 StreamSize/String4, 163 StreamSize/String5, 164 StreamSize_Proportion, 165 Source_StreamSize, 166 Source_StreamSize/String+, 167 Source_StreamSize/String1, 168 Source_StreamSize/String2, 169 Source_StreamSize/String3, 170 Source_StreamSize/String4, 171 Source_StreamSize/String5, 172 Source_StreamSize_Proportion, 173 StreamSize_Encoded, 174 StreamSize_Encoded/String+, 175 StreamSize_Encoded/String1, 176 StreamSize_Encoded/String2, 177 StreamSize_Encoded/String3, 178 StreamSize_Encoded/String4, 179 StreamSize_Encoded/String5, 180 StreamSize_Encoded_Proportion, 181 Source_StreamSize_Encoded, 182 Source_StreamSize_Encoded/String+, 183 Source_StreamSize_Encoded/String1, 184 Source_StreamSize_Encoded/String2, 185 Source_StreamSize_Encoded/String3, 186 Source_StreamSize_Encoded/String4, 187 Source_StreamSize_Encoded/String5, 188 Source_StreamSize_Encoded_Proportion, 189 Alignment, 190 Alignment/String+, 191 Interleave_VideoFrames, 192 Interleave_Duration, 193 Interleave_Duration/String+, 194 Interleave_Preload, 195 Interleave_Preload/String+, 196 Title+, 197 Encoded_Library, 198 Encoded_Library/String+, 199 Encoded_Library/Name, 200 Encoded_Library/Version, 201 Encoded_Library/Date, 202 Encoded_Library_Settings+, 203 Language, 204 Language/String+, 205 Language/String1, 206 Language/String2, 207 Language/String3, 208 Language/String4, 209 Language_More+, 210 Default, 211 Default/String+, 212 Forced, 213 Forced/String+, 214 Encoded_Date+, 215 Tagged_Date+, 216 Encryption+)~";

// Units for Fields_Text. The order of the unit groups has no meaning: "Yes" comes last here and
// first for video and audio, so entries have to be found by name. Pixels apply to Width and Height
// only, rows 82 and 84, because this list has no offset or original sizes. All five frame rates,
// at the even rows from 88 to 96, take " fps". Fields that share a stem are named one by one: the
// six durations appear separately, since a unit given to Duration does not extend to
// Duration_FirstFrame or Source_Duration.
const char* const Fields_Text_Values = R"~(row 3 `StreamKind` holds "Text". Units: " ms" for Duration, Duration_FirstFrame, Duration_LastFrame, Source_Duration, Source_Duration_FirstFrame, Source_Duration_LastFrame, Delay, Delay_Original, Video_Delay, Video0_Delay; " bps" for BitRate, BitRate_Minimum, BitRate_Nominal, BitRate_Maximum, BitRate_Encoded; " pixel" for Width, Height; " fps" for FrameRate, FrameRate_Minimum, FrameRate_Nominal, FrameRate_Maximum, FrameRate_Original; " bit" for Resolution, BitDepth; " byte" for StreamSize, Source_StreamSize, StreamSize_Encoded, Source_StreamSize_Encoded; "Yes" for Default, Forced.)~";

// Runs from 0 to 191, so 192 rows. Rows 0 to 22 are equal to those of Fields_Audio, and row 23 is
// the first that differs, "Format_Settings+" with the mark. The list combines parts of both other
// kinds: sizes, frame rates and color fields from row 82 on, as for video, and the two delays
// relative to video at rows 126 and 132, as for audio. Its stream size groups start at 138, 146,
// 154 and 162, which is 52 below the video rows. Summary at row 188 stands between the forced flag
// and the encoding date.
const char* const Fields_Text = R"~(0 Count, 1 Status, 2 StreamCount, 3 StreamKind, 4 StreamKind/String, 5 StreamKindID, 6 StreamKindPos, 7 StreamOrder, 8 Inform, 9 ID, 10 ID/String+, 11 UniqueID, 12 UniqueID/String+, 13 MenuID, 14 MenuID/String+, 15 Format+, 16 Format/Info+, 17 Format/Url, 18 Format_Commercial, 19 Format_Commercial_IfAny+, 20 Format_Version+, 21 Format_Profile+, 22 Format_Compression+, 23 Format_Settings+, 24 Format_Settings_Wrapping+, 25 InternetMediaType, 26 MuxingMode+, 27 MuxingMode_MoreInfo+, 28 CodecID+, 29 CodecID/String+, 30 CodecID/Info+, 31 CodecID/Hint+, 32 CodecID/Url, 33 CodecID_Description+, 34 Codec, 35 Codec/String, 36 Codec/Info, 37 Codec/Url, 38 Codec/CC, 39 Duration, 40 Duration/String+, 41 Duration/String1, 42 Duration/String2, 43 Duration/String3, 44 Duration/String4, 45 Duration_FirstFrame, 46 Duration_FirstFrame/String+, 47 Duration_FirstFrame/String1, 48 Duration_FirstFrame/String2, 49 Duration_FirstFrame/String3, 50 Duration_LastFrame, 51 Duration_LastFrame/String+, 52 Duration_LastFrame/String1, 53 Duration_LastFrame/String2, 54 Duration_LastFrame/String3, 55 Source_Duration, 56 Source_Duration/String+, 57 Source_Duration/String1, 58 Source_Duration/String2, 59 Source_Duration/String3, 60 Source_Duration_FirstFrame, 61 Source_Duration_FirstFrame/String+, 62 Source_Duration_FirstFrame/String1, 63 Source_Duration_FirstFrame/String2, 64 Source_Duration_FirstFrame/String3, 65 Source_Duration_LastFrame, 66 Source_Duration_LastFrame/String+, 67 Source_Duration_LastFrame/String1, 68 Source_Duration_LastFrame/String2, 69 Source_Duration_LastFrame/String3, 70 BitRate_Mode, 71 BitRate_Mode/String+, 72 BitRate, 73 BitRate/String+, 74 BitRate_Minimum, 75 BitRate_Minimum/String+, 76 BitRate_Nominal, 77 BitRate_Nominal/String+, 78 BitRate_Maximum, 79 BitRate_Maximum/String+, 80 BitRate_Encoded, 81 BitRate_Encoded/String+, 82 Width, 83 Width/String+, 84 Height, 85 Height/String+, 86 FrameRate_Mode, 87 FrameRate_Mode/String+, 88 FrameRate, 89 FrameRate/String+, 90 FrameRate_Minimum, 91 FrameRate_Minimum/String+, 92 FrameRate_Nominal, 93 FrameRate_Nominal/String+, 94 FrameRate_Maximum, 95 FrameRate_Maximum/String+, 96 FrameRate_Original, 97 FrameRate_Original/String+, 98 FrameCount, 99 Source_FrameCount, 100 ColorSpace+, 101 ChromaSubsampling+, 102 Resolution, 103 Resolution/String, 104 BitDepth, 105 BitDepth/String+, 106 Compression_Mode, 107 Compression_Mode/String+, 108 Compression_Ratio+, 109 Delay, 110 Delay/String, 111 Delay/String1, 112 Delay/String2, 113 Delay/String3, 114 Delay/String4, 115 Delay_Settings, 116 Delay_Source, 117 Delay_Source/String, 118 Delay_Original, 119 Delay_Original/String, 120 Delay_Original/String1, 121 Delay_Original/String2, 122 Delay_Original/String3, 123 Delay_Original/String4, 124 Delay_Original_Settings, 125 Delay_Original_Source, 126 Video_Delay, 127 Video_Delay/String+, 128 Video_Delay/String1, 129 Video_Delay/String2, 130 Video_Delay/String3, 131 Video_Delay/String4, 132 Video0_Delay, 133 Video0_Delay/String, 134 Video0_Delay/String1, 135 Video0_Delay/String2, 136 Video0_Delay/String3, 137 Video0_Delay/String4, 138 StreamSize, 139 StreamSize/String+, 140 StreamSize/String1, 141 StreamSize/String2, 142 StreamSize/String3, 143 StreamSize/String4, 144 StreamSize/String5, 145 StreamSize_Proportion, 146 Source_StreamSize, 147 Source_StreamSize/String+, 148 Source_StreamSize/String1, 149 Source_StreamSize/String2, 150 Source_StreamSize/String3, 151 Source_StreamSize/String4, 152 Source_StreamSize/String5, 153 Source_StreamSize_Proportion, 154 StreamSize_Encoded, 155 StreamSize_Encoded/String+, 156 StreamSize_Encoded/String1, 157 StreamSize_Encoded/String2, 158 StreamSize_Encoded/String3, 159 StreamSize_Encoded/String4, 160 StreamSize_Encoded/String5, 161 StreamSize_Encoded_Proportion, 162 Source_StreamSize_Encoded, 163 Source_StreamSize_Encoded/String+, 164 Source_StreamSize_Encoded/String1, 165 Source_StreamSize_Encoded/String2, 166 Source_StreamSize_Encoded/String3, 167 Source_StreamSize_Encoded/String4, 168 Source_StreamSize_Encoded/String5, 169 Source_StreamSize_Encoded_Proportion, 170 Title+, 171 Encoded_Library, 172 Encoded_Library/String+, 173 Encoded_Library/Name, 174 Encoded_Library/Version, 175 Encoded_Library/Date, 176 Encoded_Library_Settings+, 177 Language, 178 Language/String+, 179 Language/String1, 180 Language/String2, 181 Language/String3, 182 Language/String4, 183 Language_More+, 184 Default, 185 Default/String+, 186 Forced, 187 Forced/String+, 188 Summary, 189 Encoded_Date+, 190 Tagged_Date+, 191 Encryption+)~";

// StreamKind is at row 2 here, not at row 3 as in the other field lists, because Fields_Chapters
// has no Status entry at row 1. Code that fills the kind by a fixed row number would write into
// StreamKind/String for chapters. No measuring units are listed; "Yes" is for the flags at rows 28
// and 30.
const char* const Fields_Chapters_Values = R"~(row 2 `StreamKind` holds "Chapters". Units: "Yes" for Default, Forced.)~";

// The shortest of the field lists, 0 to 31, so 32 rows. Without Status, everything from
// StreamCount on sits one row earlier than in the other lists. UniqueID at row 10 has no /String
// companion, so MenuID is at row 11, two rows earlier than elsewhere. The language fields start
// directly with "Language/String+" at row 22, with no bare Language before it. "Codec/String+"
// carries the mark here and in no other list. Total at row 20 is the field that the "Chapters" row
// of Summary_Templates prints in front of the word "chapters".
const char* const Fields_Chapters = R"~(0 Count, 1 StreamCount, 2 StreamKind, 3 StreamKind/String, 4 StreamKindID, 5 StreamKindPos, 6 StreamOrder, 7 Inform, 8 ID, 9 ID/String+, 10 UniqueID, 11 MenuID, 12 MenuID/String+, 13 Format+, 14 Format/Info+, 15 Format/Url, 16 Codec, 17 Codec/String+, 18 Codec/Info+, 19 Codec/Url+, 20 Total, 21 Title+, 22 Language/String+, 23 Language/String1, 24 Language/String2, 25 Language/String3, 26 Language/String4, 27 Language_More+, 28 Default, 29 Default/String+, 30 Forced, 31 Forced/String+)~";

// Units for Fields_Image. The six pixel fields are at the even rows from 38 to 48, since each one
// is followed by its /String companion. Stream size is the only field in bytes, as this list has a
// single stream size group. Times, bit rates and frame rates are absent because a still image has
// no such rows in its list. The two bit counts are at rows 60 and 62, and the "Yes" flags at rows
// 88 and 90.
const char* const Fields_Image_Values = R"~(row 3 `StreamKind` holds "Image". Units: " pixel" for Width, Width_Offset, Width_Original, Height, Height_Offset, Height_Original; " bit" for Resolution, BitDepth; " byte" for StreamSize; "Yes" for Default, Forced.)~";

// Runs from 0 to 95, so 96 rows. Title stands at row 15, in front of the format fields, whereas
// for video it comes near the end at row 224; Format therefore moves to row 16, and each format
// field down to Format_Compression is one row later than for video. Format_Compression is
// unmarked, as for video and unlike audio and text. There is one stream size group of eight rows,
// 67 to 74. The language, flag and date fields at the end follow the same sequence as in
// Fields_Text, with Summary again between the forced flag and the encoding date.
const char* const Fields_Image = R"~(0 Count, 1 Status, 2 StreamCount, 3 StreamKind, 4 StreamKind/String, 5 StreamKindID, 6 StreamKindPos, 7 StreamOrder, 8 Inform, 9 ID, 10 ID/String+, 11 UniqueID, 12 UniqueID/String+, 13 MenuID, 14 MenuID/String+, 15 Title+, 16 Format+, 17 Format/Info+, 18 Format/Url, 19 Format_Commercial, 20 Format_Commercial_IfAny+, 21 Format_Version+, 22 Format_Profile+, 23 Format_Compression, 24 Format_Settings+, 25 Format_Settings_Wrapping+, 26 InternetMediaType, 27 CodecID+, 28 CodecID/String+, 29 CodecID/Info+, 30 CodecID/Hint+, 31 CodecID/Url, 32 CodecID_Description+, 33 Codec, 34 Codec/String, 35 Codec/Family, 36 Codec/Info, 37 Codec/Url, 38 Width, 39 Width/String+, 40 Width_Offset, 41 Width_Offset/String, 42 Width_Original, 43 Width_Original/String+, 44 Height, 45 Height/String+, 46 Height_Offset, 47 Height_Offset/String, 48 Height_Original, 49 Height_Original/String+, 50 PixelAspectRatio, 51 PixelAspectRatio/String, 52 PixelAspectRatio_Original, 53 PixelAspectRatio_Original/String, 54 DisplayAspectRatio, 55 DisplayAspectRatio/String+, 56 DisplayAspectRatio_Original, 57 DisplayAspectRatio_Original/String+, 58 ColorSpace+, 59 ChromaSubsampling+, 60 Resolution, 61 Resolution/String, 62 BitDepth, 63 BitDepth/String+, 64 Compression_Mode, 65 Compression_Mode/String+, 66 Compression_Ratio+, 67 StreamSize, 68 StreamSize/String+, 69 StreamSize/String1, 70 StreamSize/String2, 71 StreamSize/String3, 72 StreamSize/String4, 73 StreamSize/String5, 74 StreamSize_Proportion, 75 Encoded_Library, 76 Encoded_Library/String+, 77 Encoded_Library/Name, 78 Encoded_Library/Version, 79 Encoded_Library/Date, 80 Encoded_Library_Settings+, 81 Language, 82 Language/String+, 83 Language/String1, 84 Language/String2, 85 Language/String3, 86 Language/String4, 87 Language_More+, 88 Default, 89 Default/String+, 90 Forced, 91 Forced/String+, 92 Summary, 93 Encoded_Date+, 94 Tagged_Date+, 95 Encryption+)~";

// Only two fields of Fields_Menu have a unit, Duration at row 34 and Delay at row 41.
// Duration_Start and Duration_End at rows 39 and 40 are not in the list, although their names
// begin with Duration. There is no "Yes" entry, since the menu list has no Default or Forced row.
const char* const Fields_Menu_Values = R"~(row 3 `StreamKind` holds "Menu". Units: " ms" for Duration, Delay.)~";

// Runs from 0 to 72, so 73 rows. Format and Format/Info at rows 15 and 16 are unmarked, while
// video, audio and text mark both. Rows 49 to 52 are found in no other list and name the streams
// of the menu by kind and position. The service and network fields from row 61 on resemble those
// at the end of Fields_General, but some names differ, for instance "Original/NetworkName+" here
// and "OriginalNetworkName+" there, so they cannot be shared by name. The last two rows are a
// begin and end pair, as in Fields_General.
const char* const Fields_Menu = R"~(0 Count, 1 Status, 2 StreamCount, 3 StreamKind, 4 StreamKind/String, 5 StreamKindID, 6 StreamKindPos, 7 StreamOrder, 8 Inform, 9 ID, 10 ID/String+, 11 UniqueID, 12 UniqueID/String+, 13 MenuID, 14 MenuID/String+, 15 Format, 16 Format/Info, 17 Format/Url, 18 Format_Commercial, 19 Format_Commercial_IfAny+, 20 Format_Version+, 21 Format_Profile+, 22 Format_Compression+, 23 Format_Settings+, 24 CodecID+, 25 CodecID/String+, 26 CodecID/Info+, 27 CodecID/Hint+, 28 CodecID/Url, 29 CodecID_Description+, 30 Codec, 31 Codec/String, 32 Codec/Info, 33 Codec/Url, 34 Duration, 35 Duration/String+, 36 Duration/String1, 37 Duration/String2, 38 Duration/String3, 39 Duration_Start+, 40 Duration_End+, 41 Delay, 42 Delay/String, 43 Delay/String1, 44 Delay/String2, 45 Delay/String3, 46 Delay/String4, 47 Delay_Settings, 48 Delay_Source, 49 List_StreamKind, 50 List_StreamPos, 51 List, 52 List/String+, 53 Title+, 54 Language, 55 Language/String+, 56 Language/String1, 57 Language/String2, 58 Language/String3, 59 Language/String4, 60 Language_More+, 61 ServiceName+, 62 ServiceChannel+, 63 Service/Url+, 64 ServiceProvider+, 65 ServiceProviderr/Url+, 66 ServiceType+, 67 NetworkName+, 68 Original/NetworkName+, 69 Countries+, 70 TimeZones+, 71 Chapters_Pos_Begin, 72 Chapters_Pos_End)~";

// One row for each of six stream kinds; menus have none, and the test checks that. The literal
// needs a delimiter such as the tilde, because the "Text" template ends in a bracket followed by a
// quote, which would close a plain raw string. Being raw, it also keeps each backslash before a
// bracket, so the test has to write two in an ordinary string. Names between percent signs are
// field names without the plus mark: FileSize/String is row 77 of Fields_General. The words
// between dollar signs, "at" and ": ", are keys in Language_Labels.
const char* const Summary_Templates = R"~(| Kind | Template |
|---|---|
| "General" | "[%Format%][ (%Format_Profile%)][ (%Format_Commercial_IfAny%)]$if(%Format%,$: $)%FileSize/String%[, %Duration/String%]" |
| "Video" | "[%Language/String%, ][%BitRate/String%$if(%BitRate_Nominal/String%, \(%BitRate_Nominal/String%\)), ][%Width%*][%Height%][ (%DisplayAspectRatio/String%), ][$at$ %FrameRate/String%, ][%Format%][ (%CodecID/Hint%)][ (%Standard%)]$if(%MuxingMode%, \(%MuxingMode%\))$if(%Format_Version%, \(%Format_Version%\))$if(%Format_Profile%, \(%Format_Profile%\))$if(%Format_Settings%, \(%Format_Settings%\))[ (%Format_Commercial_IfAny%)]" |
| "Audio" | "[%Language/String%, ][%BitRate/String%$if(%BitRate_Nominal/String%, \(%BitRate_Nominal/String%\)), ][%SamplingRate/String%, ][%BitDepth/String%, ][%Channel(s)/String%, ][%Format%][ (%CodecID/Hint%)]$if(%MuxingMode%, \(%MuxingMode%\))$if(%Format_Version%, \(%Format_Version%\))$if(%Format_Profile%, \(%Format_Profile%\))$if(%Format_Settings%, \(%Format_Settings%\))[ (%Format_Commercial_IfAny%)]" |
| "Text" | "[%Language/String%, ][%Format%][ (%Format_Commercial_IfAny%)]$if(%MuxingMode%, \(%MuxingMode%\))" |
| "Image" | "[%Language/String%, ][%Width%*][%Height%][ (%DisplayAspectRatio/String%)][, %Format%]" |
| "Chapters" | "[%Language/String%, ]%Total% chapters[, %Format%][ (%Format_Commercial_IfAny%)]" |)~";

// The whole id is the key, slashes included, and 21 ids lead to far fewer formats. Four ids are
// spelled with a zero, "IS0", beside four with the letter, "ISO". They are different keys, and
// both spellings give the same format: "AVC" for the two that end in AVC, "MPEG-4 Visual" for the
// other six. Merging them would drop rows that files can ask for. Hint is filled for the two MS
// ids only, where the format alone would not tell version 2 from version 3. Info is the fourth
// column here but the third in tables without a Hint column.
const char* const CodecIds_Matroska_Video = R"~(| Codec ID | Format | Hint | Info |
|---|---|---|---|
| "V_UNCOMPRESSED" | "RGB" |  | "Raw uncompressed video frames" |
| "V_DIRAC" | "Dirac" |  |  |
| "V_MPEG4/IS0/SP" | "MPEG-4 Visual" |  | "There is a zero instead of a O, may be a problem" |
| "V_MPEG4/IS0/ASP" | "MPEG-4 Visual" |  | "There is a zero instead of a O, may be a problem" |
| "V_MPEG4/IS0/AP" | "MPEG-4 Visual" |  | "There is a zero instead of a O, may be a problem" |
| "V_MPEG4/IS0/AVC" | "AVC" |  | "There is a zero instead of a O, may be a problem" |
| "V_MPEG4/ISO/SP" | "MPEG-4 Visual" |  | "Simple Profile" |
| "V_MPEG4/ISO/ASP" | "MPEG-4 Visual" |  | "Advanced Simple Profile" |
| "V_MPEG4/ISO/AP" | "MPEG-4 Visual" |  | "Advanced Profile" |
| "V_MPEG4/ISO/AVC" | "AVC" |  |  |
| "V_MPEG4/MS/V2" | "MPEG-4 Visual" | "MS MPEG-4 v2" | "MS MPEG-4 v2" |
| "V_MPEG4/MS/V3" | "MPEG-4 Visual" | "MS MPEG-4 v3" | "MS MPEG-4 v3" |
| "V_MPEG1" | "MPEG Video" |  | "MPEG 1 or 2 Video" |
| "V_MPEG2" | "MPEG Video" |  | "MPEG 1 or 2 Video" |
| "V_PRORES" | "ProRes" |  |  |
| "V_REAL/RV10" | "RealVideo 1" |  | "RealVideo 1.0 aka RealVideo 5" |
| "V_REAL/RV20" | "RealVideo 2" |  | "RealVideo 2.0 aka G2 and RealVideo G2+SVT" |
| "V_REAL/RV30" | "RealVideo 3" |  | "RealVideo 3.0 aka RealVideo 8" |
| "V_REAL/RV40" | "RealVideo 4" |  | "RealVideo 4.0 aka RealVideo 9" |
| "V_THEORA" | "Theora" |  |  |
| "V_VP8" | "VP8" |  |  |)~";

// Three columns, with no Hint, so Info directly follows Format. Four of the five codes also end
// the ids of CodecIds_Matroska_Video: "RV10" here and "V_REAL/RV10" there give the same format,
// while the Info texts differ. "RV13" has no counterpart in that table. It is listed as version
// 1.3 here, whereas CodecIds_Riff_Video puts it into one group with "RV10". The result depends on
// the table searched, so the container has to be known before an id is looked up.
const char* const CodecIds_Real_Video = R"~(| Codec ID | Format | Info |
|---|---|---|
| "RV10" | "RealVideo 1" | "Based on H.263, Real Player 5" |
| "RV13" | "RealVideo 1.3" | "Based on H.263, Real Player 5" |
| "RV20" | "RealVideo 2" | "Based on H.263, Real Player 6" |
| "RV30" | "RealVideo 3" | "Between H.263 and AVC (H.264), Real Player 8" |
| "RV40" | "RealVideo 4" | "Based on AVC (H.264), Real Player 9" |)~";

// Has 36 rows. The three MPEG layers share the format "MPEG Audio" and are told apart by Hint,
// "MP1" to "MP3"; no other row has a hint. Eleven ids, from "A_AAC" to "A_AAC/MPEG4/LTP", all give
// "AAC", and since there is no profile column, the detail after the slash is available from the id
// only. The shorter ids are beginnings of the longer ones, as "A_AC3" is of "A_AC3/BSID9", so a
// match has to cover the full id. Byte order and number type of PCM are likewise in the id alone.
const char* const CodecIds_Matroska_Audio = R"~(| Codec ID | Format | Hint | Info |
|---|---|---|---|
| "A_MPEG/L1" | "MPEG Audio" | "MP1" |  |
| "A_MPEG/L2" | "MPEG Audio" | "MP2" |  |
| "A_MPEG/L3" | "MPEG Audio" | "MP3" |  |
| "A_PCM/INT/BIG" | "PCM" |  |  |
| "A_PCM/INT/LIT" | "PCM" |  |  |
| "A_PCM/FLOAT/IEEE" | "PCM" |  |  |
| "A_AC3" | "AC-3" |  |  |
| "A_AC3/BSID9" | "AC-3" |  |  |
| "A_AC3/BSID10" | "AC-3" |  |  |
| "A_DTS" | "DTS" |  |  |
| "A_EAC3" | "E-AC-3" |  |  |
| "A_FLAC" | "Flac" |  |  |
| "A_OPUS" | "Opus" |  |  |
| "A_TTA1" | "TTA" |  | "The True Audio Lossless Codec" |
| "A_VORBIS" | "Vorbis" |  |  |
| "A_WAVPACK4" | "WavPack" |  |  |
| "A_REAL/14_4" | "VSELP" |  | "Real Audio 1 (14.4)" |
| "A_REAL/28_8" | "G.728" |  | "Real Audio 2 (28.8)" |
| "A_REAL/COOK" | "Cooker" |  | "Real Audio Cook Codec (codename: Gecko)" |
| "A_REAL/SIPR" | "G.729" |  | "Real & Sipro Voice Codec" |
| "A_REAL/RALF" | "RealAudio Lossless" |  | "Real Audio Lossless Format" |
| "A_REAL/ATRC" | "Atrac" |  | "Real & Sony Atrac3 Codec" |
| "A_TRUEHD" | "TrueHD" |  |  |
| "A_MLP" | "MLP" |  | "Meridian Lossless Packing" |
| "A_AAC" | "AAC" |  |  |
| "A_AAC/MPEG2/MAIN" | "AAC" |  |  |
| "A_AAC/MPEG2/LC" | "AAC" |  |  |
| "A_AAC/MPEG2/LC/SBR" | "AAC" |  |  |
| "A_AAC/MPEG2/SSR" | "AAC" |  |  |
| "A_AAC/MPEG4/MAIN" | "AAC" |  |  |
| "A_AAC/MPEG4/LC" | "AAC" |  |  |
| "A_AAC/MPEG4/LC/SBR" | "AAC" |  |  |
| "A_AAC/MPEG4/LC/SBR/PS" | "AAC" |  |  |
| "A_AAC/MPEG4/SSR" | "AAC" |  |  |
| "A_AAC/MPEG4/LTP" | "AAC" |  |  |
| "A_ALAC" | "ALAC" |  | "Apple Lossless Audio Codec" |)~";

// Six columns, two more than the Matroska audio table: Profile and Version. Only "WMA2" fills
// Version, and only the three AMR rows fill Profile. Blanks inside the quotes count, since ids
// have four characters: "raw " ends in one, and the "fl32" row holds "PCM " and a hint of a single
// blank. Trimming would change the key or the cell. The four ids from "dtsc" to "dtse" share one
// format, and Hint separates the last three from the first. Rows are not in byte order: "alac"
// stands before "MAC3", though capitals have lower codes.
const char* const CodecIds_Mpeg4_Audio = R"~(| Codec ID | Format | Hint | Info | Profile | Version |
|---|---|---|---|---|---|
| ".mp3" | "MPEG Audio" |  |  |  |  |
| "A104" | "AMR" |  |  | "Wide band" |  |
| "ac-3" | "AC-3" |  |  |  |  |
| "alac" | "ALAC" |  | "Apple Lossless Audio Codec" |  |  |
| "alaw" | "ADPCM" |  |  |  |  |
| "dtsc" | "DTS" |  | "Digital Theater Systems" |  |  |
| "dtsh" | "DTS" | "HRA" | "Digital Theater Systems High Res" |  |  |
| "dtsl" | "DTS" | "MA" | "Digital Theater Systems Master Audio" |  |  |
| "dtse" | "DTS" | "Express" | "Digital Theater Systems Low Bitrate" |  |  |
| "dvca" | "PCM" |  |  |  |  |
| "ec-3" | "E-AC-3" |  |  |  |  |
| "enca" | "(Encrypted)" |  |  |  |  |
| "fl32" | "PCM " | " " |  |  |  |
| "fl64" | "PCM" |  |  |  |  |
| "ima4" | "ADPCM" |  |  |  |  |
| "in24" | "PCM" |  |  |  |  |
| "in32" | "PCM" |  |  |  |  |
| "lpcm" | "PCM" |  |  |  |  |
| "MAC3" | "MACE 3" |  |  |  |  |
| "MAC6" | "MACE 6" |  |  |  |  |
| "nmos" | "Nellymoser" |  |  |  |  |
| "NONE" | "PCM" |  |  |  |  |
| "owma" | "WMA Pro" |  | "Smooth Streaming Media Audio" |  |  |
| "Qclp" | "QCELP" |  | "Qualcomm PureVoice" |  |  |
| "QDM1" | "QDesign 1" |  | "QDesign Music 1" |  |  |
| "QDM2" | "Qdesign 2" |  | "QDesign Music 2" |  |  |
| "QDMC" | "Qdesign 2" | "(Old)" | "QDesign Music 2 (old version, rare)" |  |  |
| "raw " | "PCM" |  |  |  |  |
| "sac3" | "AC-3" |  | "Made by Nero" |  |  |
| "samr" | "AMR" |  |  | "Narrow band" |  |
| "sawb" | "AMR" |  |  | "Wide band" |  |
| "sevc" | "EVRC" |  |  |  |  |
| "sowt" | "PCM" |  |  |  |  |
| "twos" | "PCM" |  |  |  |  |
| "ulaw" | "ADPCM" |  |  |  |  |
| "vdva" | "PCM" |  |  |  |  |
| "WMA2" | "WMA" |  | "Windows Media Audio" |  | "Version 2" |)~";

// Five columns in an arrangement of its own: Info third, Profile fourth, Compression fifth, no
// Hint. Ids come in three shapes: short codes such as "cook", numbers written with a dot or an
// underscore, and names like media types. "14.4" and "14_4" are separate keys with equal cells, as
// are "28.8" and "28_8"; both spellings are needed. "audio/x-ralf-mpeg4" is the beginning of the
// row after it, so only a full match tells them apart, and these two are the only rows with a
// compression value. Profile is filled for "raac" and "racp", which otherwise share the format
// "AAC".
const char* const CodecIds_Real_Audio = R"~(| Codec ID | Format | Info | Profile | Compression |
|---|---|---|---|---|
| "14.4" | "VSELP" | "Real Player 1" |  |  |
| "14_4" | "VSELP" | "Real Player 1" |  |  |
| "28.8" | "G.728" | "Real Player 2" |  |  |
| "28_8" | "G.728" | "Real Player 2" |  |  |
| "atrc" | "Atrac" | "Real Player 8" |  |  |
| "audio/X-MP3-draft-00" | "MPEG Audio" |  |  |  |
| "audio/x-ralf-mpeg4" | "RealAudio Lossless" | "Real Audio Lossless Format, Real Player 10" |  | "Lossless" |
| "audio/x-ralf-mpeg4-generic" | "RealAudio Lossless" | "Real Audio Lossless Format, Real Player 10" |  | "Lossless" |
| "cook" | "Cooker" | "Based on G.722.1, Real Player 6" |  |  |
| "dnet" | "AC-3" | "Real Player 3" |  |  |
| "lpcJ" | "VSELP" | "Real Player 1" |  |  |
| "raac" | "AAC" | "Real Player 9" | "LC" |  |
| "racp" | "AAC" | "Real Player 10" | "HE-AAC" |  |
| "rtrc" | "RealAudio 8" |  |  |  |
| "sipr" | "ACELP" | "Real Player 4" |  |  |
| "whrl" | "RealAudio Multi-Channel" | "Real Audio Multi-Channel" |  |  |)~";

// Four subtitle types occur under two ids, one direct and one below "S_TEXT/": ASS, SSA, USF and
// UTF8. Both ids of a pair give the same format and info, so a change to one row has to be made in
// the other as well. The format is not always the end of the id: "S_UTF8" gives "UTF-8" with a
// hyphen, and "S_IMAGE/BMP" gives "Bitmap". The two picture-based types with a common info
// wording, "S_VOBSUB" and "S_HDMV/PGS", keep separate formats.
const char* const CodecIds_Matroska_Text = R"~(| Codec ID | Format | Info |
|---|---|---|
| "S_ASS" | "ASS" | "Advanced Sub Station Alpha" |
| "S_IMAGE/BMP" | "Bitmap" | "Basic image based subtitle format" |
| "S_SSA" | "SSA" | "Sub Station Alpha" |
| "S_TEXT/ASS" | "ASS" | "Advanced Sub Station Alpha" |
| "S_TEXT/SSA" | "SSA" | "Sub Station Alpha" |
| "S_TEXT/USF" | "USF" | "Universal Subtitle Format" |
| "S_TEXT/UTF8" | "UTF-8" | "UTF-8 Plain Text" |
| "S_USF" | "USF" | "Universal Subtitle Format" |
| "S_UTF8" | "UTF-8" | "UTF-8 Plain Text" |
| "S_VOBSUB" | "VobSub" | "The same subtitle format used on DVDs" |
| "S_HDMV/PGS" | "PGS" | "The same subtitle format used on BDs/HD-DVDs" |)~";

// Hint is back as the third column here, so Info is the fourth, unlike in the Matroska and RIFF
// text tables. "text" and "sbtl" give the same format, and the hint of "sbtl" is the only
// difference between them. "subp" has the format and info of "S_VOBSUB" in CodecIds_Matroska_Text.
// "enct" reports "(Encrypted)" in place of a format, brackets included, as "enca" does for audio
// and "encv" for video, so these three keep one wording across the tables.
const char* const CodecIds_Mpeg4_Text = R"~(| Codec ID | Format | Hint | Info |
|---|---|---|---|
| "c608" | "EIA-608" |  |  |
| "c708" | "EIA-708" |  |  |
| "subp" | "VobSub" |  | "The same subtitle format used on DVDs" |
| "text" | "Apple text" |  |  |
| "sbtl" | "Apple text" | "(iPhone)" |  |
| "tx3g" | "Timed text" |  |  |
| "enct" | "(Encrypted)" |  |  |)~";

// A table with a single row still has the heading and the separator line, the same form as the
// longer ones, so it needs no special reading. The columns are those of CodecIds_Matroska_Text.
const char* const CodecIds_Riff_Text = R"~(| Codec ID | Format | Info |
|---|---|---|
| "DXSB" | "DivX Subtitle" | "Subtitle in AVI from DivX networks" |)~";

// Lists 59 ids under one format name, since all rows of this table share "MPEG-4"; cells that
// differ are in CodecIds_Mpeg4_General_Cells. "3gp6" appears three times and "CAQV" twice. These
// are separate rows, not slips to be merged, because their profiles differ. Ids are four
// characters long, filled up with blanks where needed, as in "M4V ", "qt  " with two and "f4v ".
// Upper and lower case are distinct. The full stop after the last quote ends the list and is not
// part of an id.
const char* const CodecIds_Mpeg4_General = R"~("MPEG-4": "M4V ", "isom", "iso2", "mp41", "mp42", "avc1", "3gp1", "3gp2", "3gp3", "3gp4", "3gp5", "3gp6", "3gp6", "3gp6", "3gp7", "3g2a", "3ge6", "3ge7", "3gg6", "3gp8", "3gp9", "CAQV", "FACE", "isml", "JP20", "JPM ", "JPX ", "KDDI", "MJ2S", "MJP2", "MQT ", "MSNV", "ndas", "ndsc", "ndsh", "ndsm", "ndsp", "ndss", "ndxc", "ndxh", "ndxm", "ndxp", "ndxs", "mmp4", "mp71", "mp7b", "piff", "qt  ", "SDV ", "M4A ", "M4B ", "M4P ", "M4VP", "iphE", "M4VH", "QTCA", "CAQV", "QTI ", "f4v ".)~";

// Gives an id and its value for each filled cell; an id that is missing from a list has an empty
// cell there. The counts can be checked against CodecIds_Mpeg4_General: of its 59 rows, "M4V ",
// "3gp8" and "3gp9" have no profile, which leaves 56. For repeated ids the order decides: the
// first "3gp6" gets "3GPP Media Release 6 Basic", the second the download profile and the third
// the streaming one. Matching by id alone would give all three rows the same text. "isml" and
// "piff" are in both lists, once with a hint and once with a profile.
const char* const CodecIds_Mpeg4_General_Cells = R"~(Hint cells (2 rows): "isml" "IIS Smooth Streaming file format"; "piff" "Protected Interoperable File Format".
Profile cells (56 rows): "isom" "Base Media"; "iso2" "Base Media"; "mp41" "Base Media / Version 1"; "mp42" "Base Media / Version 2"; "avc1" "JVT"; "3gp1" "3GPP Media Release 1"; "3gp2" "3GPP Media Release 2"; "3gp3" "3GPP Media Release 3"; "3gp4" "3GPP Media Release 4"; "3gp5" "3GPP Media Release 5"; "3gp6" "3GPP Media Release 6 Basic"; "3gp6" "3GPP Media Release 6 Progressive Download"; "3gp6" "3GPP Media Release 6 Streaming Servers"; "3gp7" "3GPP Media Release 7 Streaming Servers"; "3g2a" "3GPP2 Media"; "3ge6" "3GPP Release 6 MBMS Extended Presentation"; "3ge7" "3GPP Release 7 MBMS Extended Presentation"; "3gg6" "3GPP Release 6 General"; "CAQV" "Casio"; "FACE" "Facebook"; "isml" "ISML"; "JP20" "JPEG 2000"; "JPM " "JPEG 2000 Compound Image"; "JPX " "JPEG 2000 w/ extensions"; "KDDI" "3GPP2 EZMovie for KDDI 3G Cellphones"; "MJ2S" "Motion JPEG 2000 Simple Profile"; "MJP2" "Motion JPEG 2000 General Profile"; "MQT " "Sony/Mobile QuickTime"; "MSNV" "Sony PSP"; "ndas" "Nero Digital AAC Audio"; "ndsc" "Nero Digital Cinema Profile"; "ndsh" "Nero Digital HDTV Profile"; "ndsm" "Nero Digital Mobile Profile"; "ndsp" "Nero Digital Portable Profile"; "ndss" "Nero Digital Standard Profile"; "ndxc" "Nero Digital AVC Cinema Profile"; "ndxh" "Nero Digital AVC HDTV Profile"; "ndxm" "Nero Digital AVC Mobile Profile"; "ndxp" "Nero Digital AVC Portable Profile"; "ndxs" "Nero Digital AVC Standard Profile"; "mmp4" "Mobile version"; "mp71" "ISO 14496-12 MPEG-7 meta data"; "mp7b" "ISO 14496-12 MPEG-7 meta data"; "piff" "PIFF"; "qt  " "QuickTime"; "SDV " "SD Memory Card Video"; "M4A " "Apple audio with iTunes info"; "M4B " "Apple audio with iTunes position"; "M4P " "AES encrypted audio"; "M4VP" "Apple iPhone"; "iphE" "Apple iPhone (Cellular)"; "M4VH" "Apple TV"; "QTCA" "Quicktime compressed archive"; "CAQV" "Casio Digital Camera"; "QTI " "QuickTime Image"; "f4v " "Adobe Flash".)~";

// Ids are grouped by format: a quoted name, a colon, its ids with commas between them, and a
// semicolon before the next group. The grouping shows which format each id has but not the order
// of the table's rows. Case matters, since "2vuy" and "2Vuy" are both listed, as are "MMES" and
// "mmes". Short ids are filled up with a blank, as "dvc ", "gif " and "rle ". "avc1" belongs to
// "AVC", while "h264" has the format name "H.264", so two ids for related streams can report
// different names.
const char* const CodecIds_Mpeg4_Video = R"~("YUV": "2vuy", "2Vuy", "ac16", "ac32", "acBG", "j420", "myuv", "v210", "yuv2", "yuvs", "yuvu", "yuvx"; "RGB": "8BPS", "b48r"; "ProRes": "apch", "apcn", "apcs", "apco", "ap4c", "ap4h", "hcpa", "ncpa"; "AVC": "ai12", "ai15", "ai1q", "ai5q", "avc1", "avcp"; "DV": "AVdv", "dv5n", "dv5p", "dvc ", "dvcp", "dvh1", "dvh2", "dvh3", "dvh4", "dvh5", "dvh6", "dvhp", "dvhq", "dvpp"; "VC-3": "AVdn"; "MPEG Video": "AVmp", "hdv1", "hdv2", "hdv3", "hdv4", "hdv5", "hdv6", "hdv7", "hdv8", "hdv9", "hdva", "hdvb", "hdvc", "hdvd", "hdve", "hdvf", "LMP2", "MMES", "mmes", "mpeg", "mx3n", "mx3p", "mx4n", "mx4p", "mx5n", "mx5p", "PIM1", "PIM2", "xd50", "xd51", "xd52", "xd53", "xd54", "xd55", "xd56", "xd57", "xd58", "xd59", "xd5a", "xd5b", "xd5c", "xd5d", "xd5e", "xd5f", "xdhd", "xdh2", "xdv0", "xdv1", "xdv2", "xdv3", "xdv4", "xdv5", "xdv6", "xdv7", "xdv8", "xdv9", "xdva", "xdvb", "xdvc", "xdvd", "xdve", "xdvf"; "JPEG": "avr ", "jpeg", "mjpa", "mjpb"; "Gray": "b16g"; "Gray/Alpha": "b32a"; "RGBA": "b64a", "base", "blit"; "Alpha Compositor": "blnd"; "Blur": "blur"; "CineForm": "CFHD"; "CMYK": "cmyk"; "Cinepack": "cvid"; "Dirac": "drac"; "Cross Fade": "dslv"; "Digital Voodoo": "DV10", "DVOO", "DVOR", "DVTV", "DVVT", "HD10"; "(Encrypted)": "encv"; "M-GIF": "gif "; "H.261": "h261"; "H.263": "h263", "H263", "s263"; "H.264": "h264"; "Intermediate Codec": "icod"; "Photo CD": "kpcd"; "Matrox": "M105"; "JPEG 2000": "mjp2"; "MPEG-4 Visual": "mp4v"; "VC-1": "ovc1", "vc-1", "WMV3"; "PNG": "png "; "MacPaint": "PNTG"; "RLE": "rle "; "Road Pizza": "rpza"; "SheerVideo": "Shr0", "Shr1", "Shr2", "Shr3", "Shr4"; "Sorenson": "SV10"; "Sorenson 1": "SVQ1"; "Sorenson 2": "SVQ2"; "Sorenson 3": "SVQ3"; "Bitmap": "WRLE".)~";

// Adds the cells that CodecIds_Mpeg4_Video leaves out. Hint, profile and version are given as
// pairs of id and value; color space and chroma are grouped the other way round, the values first
// and then the ids that have them. An id in no color group has both cells empty: "avc1" is an
// example, and so is "AVmp", although that one has a hint and a version. "Chroma empty" in a group
// heading means that only the color space is filled. Five of the eight ids under "ProRes" have a
// profile; "apcn", "ap4c" and "ap4h" have none.
const char* const CodecIds_Mpeg4_Video_Cells = R"~(Hint cells (6 rows): "AVdn" "DNxHD"; "AVmp" "Avid IMX"; "dvpp" "DVCPRO"; "icod" "Apple"; "v210" "AJA Video Systems Xena"; "WMV3" "WMV3".
Profile cells (5 rows): "apch" "High"; "apcs" "LT"; "apco" "Proxy"; "hcpa" "High"; "ncpa" "Normal".
Version cells (1 rows): "AVmp" "Version 2".
Color space and chroma cells (columns 7 and 8), grouped: color space "YUV" and chroma "4:2:2": "2vuy", "2Vuy", "ac16", "ac32", "acBG", "apch", "apcn", "apcs", "apco", "AVdv", "AVdn", "dv5n", "dv5p", "dvc ", "dvcp", "dvh1", "dvh2", "dvh3", "dvh4", "dvh5", "dvh6", "dvhp", "dvhq", "dvpp", "hcpa", "ncpa", "v210", "yuv2", "yuvs", "yuvu", "yuvx"; color space "RGB" and chroma "8:8:8": "8BPS"; color space "YUV" and chroma "4:4:4": "ap4c", "ap4h"; color space "Y" and chroma "16": "b16g"; color space "YA" and chroma "16:16": "b32a"; color space "RGB" and chroma "16:16:16": "b48r"; color space "RGBA" and chroma "16:16:16:16": "b64a", "base", "blit"; color space "CMYK" and chroma empty: "blur"; color space "YUV" and chroma empty: "hdv1", "hdv2", "hdv3", "hdv4", "hdv5", "hdv6", "hdv7", "hdv8", "hdv9", "hdva", "hdvb", "hdvc", "hdvd", "hdve", "hdvf", "LMP2", "MMES", "mmes", "mx3n", "mx3p", "mx4n", "mx4p", "mx5n", "mx5p", "PIM1", "PIM2", "vc-1", "WRLE", "xd50", "xd51", "xd52", "xd53", "xd54", "xd55", "xd56", "xd57", "xd58", "xd59", "xd5a", "xd5b", "xd5c", "xd5d", "xd5e", "xd5f", "xdhd", "xdh2", "xdv0", "xdv1", "xdv2", "xdv3", "xdv4", "xdv5", "xdv6", "xdv7", "xdv8", "xdv9", "xdva", "xdvb", "xdvc", "xdvd", "xdve", "xdvf"; color space "YUV" and chroma "4:2:0": "j420", "myuv".)~";

// Quotes, not punctuation, have to guide the reading: one format name contains "1:1", so a colon
// ends a name only outside quotes. The group headed by the bare word empty holds two ids, "WV1F"
// and "WVP2", which are known but have no format name. Blanks count at both ends: " RL4" and "RL4"
// are two rows, and so are " JPG" and "JPG". Case counts too, as in "MP2V" and "MP2v". Some ids
// mean something else in another container: "DV10" is in the "RGB" group here and in a different
// one in CodecIds_Mpeg4_Video.
const char* const CodecIds_Riff_Video = R"~("RGB": "0x00000000", "0x00000003", "1978", " BIT", " RAW", " raw", " RGB", "8BPS", "BGR ", "BIT ", "BXBG", "BXRG", "DIB ", "DV10", "DVOR", "HD10", "MCZM", "MYUV", "NO16", "RAW ", "raw ", "RGB ", "RGB1", "RGB2", "RGBA", "RGBO", "RGBP", "RGBQ", "RGBR", "ULRG", "VDCT", "WRLE"; "RLE": "0x00000001", "0x00000002", " RL4", " RL8", "AAS4", "AASC", "MRLE", "RL4", "RL8", "RLE ", "RLE4", "RLE8"; "JPEG": " JPG", "ADVJ", "AJPG", "AVDJ", "AVI1", "AVI2", "AVID", "AVR ", "AVRn", "AVRN", "CFCC", "CJPG", "DJPG", "DMB1", "DMB2", "DPS0", "DPSC", "FMJP", "FRLE", "FRWA", "FRWD", "FRWT", "FRWU", "GEPJ", "GPEG", "GPJM", "IJPG", "JFIF", "JPEG", "JPG", "JPGL", "LJPG", "Ljpg", "MC24", "MJPA", "MJPB", "MJPG", "mJPG", "MJPX", "MTX1", "MTX2", "MTX3", "MTX4", "MTX5", "MTX6", "MTX7", "MTX8", "MTX9", "PIM1", "PIM2", "PIMJ", "PIXL", "SJPG", "SLMJ", "SWC1", "VIXL", "VJPG", "WJPG", "XJPG"; "PNG": " PNG", "MPNG", "PNG", "PNG1"; "YUV": "2VUY", "AUR2", "AURA", "AYUV", "BXY2", "BXYV", "CC12", "CLJR", "CLPL", "CPLA", "CYUV", "cyuv", "CYUY", "DP16", "DP18", "DP26", "DP28", "DP96", "DP98", "DP9L", "GREY", "I420", "IFO9", "IMC1", "IMC2", "IMC3", "IMC4", "IMG ", "IRAW", "IUYV", "IY41", "IYU1", "IYU2", "IYUV", "M101", "MHFY", "NT00", "NV12", "NV21", "NY12", "NYUV", "R210", "S422", "SP40", "T420", "U<Y ", "U<YA", "ULY0", "ULY2", "UYNV", "UYVP", "UYVU", "UYVY", "V210", "v210", "V422", "V655", "VDTZ", "VR21", "VYU9", "VYUY", "XYZP", "Y211", "Y216", "Y411", "Y41B", "Y41P", "Y41T", "Y422", "Y42B", "Y42T", "Y444", "YC12", "YCCK", "YU12", "YU92", "YUNV", "YUV2", "YUV8", "YUV9", "YUVP", "YUY2", "YUYP", "YUYV", "YV12", "YV16", "YV92", "YVU9", "YVYU"; "MPEG-4 Visual": "3IV0", "3IV1", "3IV2", "3IVD", "3IVX", "3VID", "AP41", "AP42", "ATM4", "BLZ0", "COL0", "COL1", "DIV1", "DIV2", "DIV3", "DIV4", "DIV5", "DIV6", "DIVX", "divx", "DM4V", "DP02", "DX50", "FMP4", "M4CC", "M4S2", "MP41", "MP42", "MP43", "MP4S", "MP4V", "MPG3", "MPG4", "NAVI", "NDIG", "PVMM", "RMP4", "SAN3", "SEDG", "UMP4", "VIDM", "XVID", "XVIX"; "Kensigton low": "ABYR"; "ACT-L2": "ACTL"; "WaveCodec": "ADV1"; "Indeo 3.2": "AEIK"; "MPEG Video": "AEMI", "BLOX", "DVR ", "H262", "MMES", "MMIF", "MP2V", "MP2v", "MPEG", "mpeg", "MPG1", "mpg1", "MPG2", "mpg2", "MPGI", "SLIF", "XMPG"; "FLC": "AFLC"; "FLI": "AFLI"; "CineForm": "AHDV", "CFHD"; "Ziracom": "ALPH"; "AMV2 MT": "AMM2"; "MPEG-1": "AMPG", "BW10", "RAV_", "RAVI"; "AMR": "AMR "; "AMV3": "AMV3"; "RDX": "ANIM", "RVX "; "AlparySoft Lossless": "ASLC"; "Asus 1": "ASV1"; "Asus 2": "ASV2"; "Asus X": "ASVX"; "AUVX": "AUVX"; "Avid 1:1": "AV1X"; "AVC": "AVC1", "avc1", "DAVC", "H264", "h264", "SVQ1", "SVQ2", "SVQ3", "VSSH", "VSSW", "X264"; "DV": "AVD1", "AVDV", "CDV5", "CDVC", "CDVH", "DC25", "DCAP", "DRWX", "DSVD", "DV25", "dv25", "DV50", "dv50", "DVAN", "DVC ", "DVCP", "DVCS", "DVE2", "DVH1", "dvhd", "DVIS", "DVL ", "DVLP", "DVMA", "DVPN", "DVPP", "DVRS", "dvsd", "dvsl", "DVSL", "MDVF", "PDVC", "R411", "R420", "SDCC", "SL25", "SL50", "SLDV"; "Avid HD": "AVDN"; "AviSynth": "AVIS"; "Avid IMX": "AVMP"; "Avid": "AVUI", "AVUP"; "QuickTime": "AZPR", "AZRP"; "BeHere iVideo": "BHIV"; "Bink": "BINK"; "H.261": "BITM", "D261", "H261", "IF09", "L261", "M261"; "MediaStream": "BT20"; "Composite": "BTCV", "BTVC"; "Wavelet": "BW00", "PVW2", "PVWV", "VCWV"; "Camcorder": "CGDI"; "Champagne": "CHAM"; "Canopus": "CLLC"; "MediaShow": "CM10"; "CMYK": "CMYK"; "MS Video": "CRAM"; "CamStudio": "CSCD"; "TalkingShow": "CT10"; "Citrix": "CTRX"; "Canopus HQ": "CUVC"; "Cinepack": "CVID", "cvid"; "WLT": "CWLT"; "H.263": "D263", "H263", "h263", "H269", "i263", "M263", "S263", "U263", "VIV1", "VIV2", "VIVO", "X263"; "Data Connextion": "DCL1"; "WniWni": "DCT0", "WNIX"; "VFW": "DFSC"; "V36 PDA": "DMK2"; "Media-100": "DTMT", "DTNT"; "TrueMotion S": "DUCK"; "DVNM": "DVNM"; "Targa2000": "DVR1"; "DVX 1 SP": "DVX1", "VXSP"; "DVX 2 S": "DVX2", "VX2K"; "DVX 3 S": "DVX3"; "EA GameVideo": "DXGM"; "DirectX TC": "DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "DXTC", "DXTn", "DXTN"; "Elsa KQ": "EKQ0"; "Elsa LK": "ELK0"; "Elymonyx MPEG-2": "EM2V"; "Elsa": "EQK0"; "Escape": "ESCP"; "eTreppid 1": "ETV1"; "eTreppid 2": "ETV2"; "eTreppid C": "ETVC"; "FFDS": "FFDS"; "FFV1": "FFV1"; "FFV2": "FFV2"; "FFVH": "FFVH"; "FLI/FLC": "FLIC"; "DField JPEG": "FLJP"; "Sorenson Spark": "FLV1"; "VP6": "FLV4", "VP60", "VP61", "VP62", "VP6A", "VP6F"; "Fraps": "FPS1"; "Itered Fractal": "FVF1"; "FVFW": "FVFW"; "3DFX": "FXT1"; "GoToMeeting2": "G2M2"; "GoToMeeting3": "G2M3"; "Grand Tech GT891x": "GJPG"; "GigaLink": "GLCC"; "LZW": "GLZW"; "GeoVision Advanced MPEG-4": "GMP4", "GM40"; "MS GWLT": "GWLT"; "ViVD V2": "GXVE"; "H.260": "H260"; "H.265": "H265"; "H.266": "H266"; "H.267": "H267"; "H.268": "H268"; "Jomigo HDX4": "HDX4"; "Huffman": "HFYU"; "Rendition": "HMCR", "HMRR"; "Indeo 4": "IAN ", "IV40", "IV41", "IV42", "IV43", "IV44", "IV45", "IV46", "IV47", "IV48", "IV49", "IV50"; "CellB": "ICLB"; "Wavelets 2": "IDM0"; "PowerDVD": "IGOR"; "Layered Video": "ILVC"; "H.263+": "ILVR", "L263"; "MotionComp": "IMAC"; "Accom JPEG": "IMJG"; "I-O DV": "IPDV"; "JPEG 2000": "IPJ2", "LJ2K", "MJ2C"; "Indeo 2.1": "IR21"; "ISME": "ISME"; "Indeo 3": "IV30", "IV31", "IV32", "IV33", "IV34", "IV35", "IV36", "IV37", "IV38", "IV39"; "Kensington": "JBYR"; "Karl": "KMVC"; "Photo CD": "kpcd"; "Lagarith": "LAGS"; "Creative WebCam": "LBYR"; "Lead CMW": "LCMW"; "Lead MCMW": "LCW2"; "Lead Video": "LEAD"; "Lead GrayScale": "LGRY"; "Liafail": "LIA1"; "MPEG-PS": "LMP2", "YMPG"; "LOCO": "LOCO"; "Lead Screen capture": "LSCR"; "LSV0": "LSV0"; "Vmail": "LSVC", "LSVM", "LSVX"; "Infinop": "LSVW"; "LZO": "LZO1"; "ATI Motion": "MC12", "MCAM"; "MicroDVD": "MDVD"; "Webcam": "ML20"; "MLC": "MLCY"; "MindVid": "MNVD"; "Mrcodec": "MRCA"; "Screen Video": "MSS1"; "Windows Media": "MSS2"; "MSU": "MSUC", "MSUD"; "Microsoft Video 1": "MSV1", "MSVC", "WHAM"; "AVImszh": "MSZH"; "TGA": "MTGA", "TGA "; "Nokia": "MV10", "MV11", "MV99", "MVC1", "MVC2", "MVC9"; "MVI": "MV12", "MVI1", "MVI2"; "Aware Motion Wavelets": "MWV1"; "Nvidia Texture": "NHVU", "NVDS", "NVHS", "NVHU", "NVS0", "NVS1", "NVS2", "NVS3", "NVS4", "NVS5", "NVS6", "NVS7", "NVS8", "NVS9", "NVT0", "NVT1", "NVT2", "NVT3", "NVT4", "NVT5", "NVT6", "NVT7", "NVT8", "NVT9"; "NogaTech Video 1": "NTN1"; "NogaTech Video 2": "NTN2"; "Nuppel": "NUV1"; "VP7": "ONYX", "VP70", "VP71", "VP72"; "Studio400": "PCLE"; "Radius Video Vision": "PGVV"; "Photomotion": "PHMO"; "PowerEZ": "PVEZ"; "Pixlet": "PXLT"; "QPEG 1.0": "Q1.0"; "QPEG 1.1": "Q1.1", "QPEG", "QPEQ"; "Apple GX": "QDGX"; "Palettized Video": "QDRW"; "RGBA": "RGBT", "ULRA"; "Swizzled texture": "RIVA"; "Roland": "RLND"; "Id RoQ": "ROQV"; "Intel Video 2.1": "RT21"; "NewTek VideoToaster": "RTV0"; "Rududu": "RUD0"; "RealVideo 1": "RV10", "RV13"; "RealVideo 2": "RV20"; "RealVideo 3": "RV30"; "RealVideo 4": "RV40"; "Smush v2": "SANM"; "SoftCam": "SCCD"; "Cinepak": "SEG4", "SEGA"; "CrystalNet": "SFMC"; "BitJazz SheerVideo": "SHR0", "SHR1", "SHR2", "SHR3", "SHR4", "SHR5", "SHR6", "SHR7"; "SIF1": "SIF1"; "SMC": "smc "; "Radius": "SMSC", "SMSD"; "Wavelet Video": "SMSV"; "Snow": "SNOW"; "MegaCam": "SP44", "SP53", "SP54", "SP55", "SP56", "SP57", "SP58", "SP61"; "Spigot": "SPIG"; "ACM audio": "SPLC"; "Spark": "SPRK"; "VXTreme 2": "SQZ2"; "ST Imager": "STVA", "STVB", "STVC", "STVX", "STVY"; "Sorenson": "SV10"; "Theora": "THEO"; "Apple TIFF": "TIFF"; "Pinnacle DVI": "TIM2"; "TeraLogic": "TLMS", "TLST", "TMIC"; "Duck": "TM10"; "Duck 2": "TM20", "TM2X"; "Duck Archiver 2": "TM2A"; "Horizons TM S": "TMOT"; "Duck TM RT2": "TR20"; "Akula": "TRLE"; "TechSmith": "TSCC", "tscc"; "Tecomac": "TV10"; "Pinnacle/Truevision": "TVJP", "TVMJ"; "Trident": "TY0N", "TY2C", "TY2N"; "ClearVideo": "UCOD"; "Ultimotion": "ULTI"; "VX3000S": "V261"; "MarcFD VBLE": "VBLE"; "ATI Video 1": "VCR1"; "ATI Video 2": "VCR2"; "ATI Video 3": "VCR3"; "ATI Video 4": "VCR4"; "ATI Video 5": "VCR5"; "ATI Video 6": "VCR6"; "ATI Video 7": "VCR7"; "ATI Video 8": "VCR8"; "ATI Video 9": "VCR9"; "VDOWave": "VDOM"; "VDOLive": "VDOW"; "VirtualDub": "VDST"; "VGP": "VGPX"; "Vitec": "VIDS"; "VFAPI": "VIFP"; "Videologic": "VLV1"; "Vmware": "VMNC"; "VP3": "VP30", "VP31", "VP32"; "VP4": "VP40"; "VP5": "VP50"; "VP8": "VP80"; "Vector 1": "VQC1"; "Vector 2": "VQC2"; "VQ630": "VQJP"; "VQ110": "VQS4"; "Vanguard Video": "VSSV"; "GGP": "VTLP"; "DVX 1 S": "VX1K"; "W9960": "WBVC"; "Winnov": "WINX"; "WMV1": "WMV1"; "WMV2": "WMV2"; "VC-1": "WMV3", "WMVA", "WVC1"; "WMV3": "WMVP"; "WinNov": "WNV1", "WNVA"; "AVideoTools": "WRPR"; empty: "WV1F", "WVP2"; "IllusionHope Wavelet 9/7": "WVLT"; "iScan": "WZCD"; "iSnap": "WZDC"; "NetXL Video": "XLV0"; "XiWave Video": "XWV0", "XWV1", "XWV2", "XWV3", "XWV4", "XWV5", "XWV6", "XWV7", "XWV8", "XWV9"; "Origin VideoGame": "XXAN"; "GrayScale": "Y8  ", "Y800"; "AVIzlib": "ZLIB"; "Zip": "ZMBV"; "Video Zipper": "ZPEG"; "ZyGo": "ZYGO".)~";

// Profile is filled for all six ids of the "VP6" group and for two of the four under "VP7", which
// gives the 8 rows stated. Bit depth belongs to the exact id: " RL4" with its leading blank has
// "4", while "RL4" without it appears in the color list only. Many ids have a color space and no
// chroma value; an id found in no group, such as "0x00000000", has neither. For some packed RGB
// types the color space text repeats the chroma text, for example "RGB 5:6:5" with "5:6:5". Both
// cells are expected in that form.
const char* const CodecIds_Riff_Video_Cells = R"~(Profile cells (8 rows): "FLV4" "Heightened Sharpness"; "VP60" "Simple"; "VP61" "Advanced"; "VP62" "Heightened Sharpness"; "VP6A" "Alpha"; "VP6F" "Heightened Sharpness"; "VP70" "General"; "VP71" "Error Resilient".
Bit depth cells (4 rows): " RL4" "4"; " RL8" "8"; "AYUV" "8"; "YUVP" "10".
Compression cells (1 rows): "MLCY" "Lossless".
Color space and chroma cells (columns 7 and 8), grouped: color space "RGB" and chroma empty: "1978", " BIT", " PNG", " RAW", " raw", " RGB", " RL4", " RL8", "AAS4", "AASC", "BGR ", "BIT ", "BXBG", "BXRG", "DIB ", "DV10", "DVOR", "HD10", "MCZM", "MRLE", "MYUV", "NO16", "RAW ", "raw ", "RGBA", "RL4", "RL8", "RLE ", "RLE4", "RLE8", "VDCT", "WRLE"; color space "YUV" and chroma empty: " JPG", "ADVJ", "AJPG", "AVD1", "AVDJ", "AVDV", "AVI1", "AVI2", "AVID", "AVR ", "AVRn", "AVRN", "BITM", "BW10", "BXY2", "BXYV", "CC12", "CDV5", "CDVC", "CDVH", "CFCC", "CJPG", "CLPL", "DC25", "DCAP", "DJPG", "DMB1", "DMB2", "DP96", "DP98", "DP9L", "DPS0", "DPSC", "DRWX", "DSVD", "DV25", "dv25", "DV50", "dv50", "DVAN", "DVC ", "DVCP", "DVCS", "DVE2", "DVH1", "dvhd", "DVIS", "DVL ", "DVLP", "DVMA", "DVPN", "DVPP", "DVRS", "dvsd", "dvsl", "DVSL", "FMJP", "FRLE", "FRWA", "FRWD", "FRWT", "FRWU", "GEPJ", "GPEG", "GPJM", "GREY", "IFO9", "IJPG", "IMC1", "IMC2", "IMC3", "IMC4", "IMG ", "IRAW", "IUYV", "IY41", "IYU1", "IYU2", "IYUV", "JFIF", "JPEG", "JPG", "JPGL", "LJPG", "Ljpg", "M101", "MC24", "MDVF", "MHFY", "MJPA", "MJPB", "MJPG", "mJPG", "MJPX", "MTX1", "MTX2", "MTX3", "MTX4", "MTX5", "MTX6", "MTX7", "MTX8", "MTX9", "NT00", "NV12", "NV21", "NY12", "NYUV", "PDVC", "PIM1", "PIM2", "PIMJ", "PIXL", "R210", "R411", "R420", "S422", "SJPG", "SLMJ", "SP40", "SWC1", "T420", "U<Y ", "U<YA", "UYNV", "UYVP", "UYVU", "V655", "VIXL", "VJPG", "VR21", "VYU9", "VYUY", "WJPG", "XJPG", "XYZP", "Y211", "Y216", "Y444", "YC12", "YCCK", "YU92", "YUNV", "YUV2", "YUV8", "YUV9", "YUYP", "YUYV", "YV92", "YVU9"; color space "YUV" and chroma "4:2:2": "2VUY", "AUR2", "CYUV", "cyuv", "CYUY", "DP26", "DP28", "ULY2", "UYVY", "v210", "V422", "VDTZ", "Y422", "Y42B", "YUVP", "YUY2", "YV16", "YVYU"; color space "YUV" and chroma "4:2:0": "3IV0", "3IV1", "3IV2", "3IVD", "3IVX", "3VID", "AEMI", "AMPG", "AMV3", "AP41", "AP42", "ATM4", "AVC1", "avc1", "BLOX", "BLZ0", "COL0", "COL1", "CPLA", "DAVC", "DIV1", "DIV2", "DIV3", "DIV4", "DIV5", "DIV6", "DIVX", "divx", "DM4V", "DP02", "DVR ", "DX50", "FMP4", "H262", "H264", "h264", "M4CC", "M4S2", "MMES", "MMIF", "MP2V", "MP2v", "MP4S", "MP4V", "MPEG", "mpeg", "MPG1", "mpg1", "MPG2", "mpg2", "MPG3", "MPG4", "MPGI", "NAVI", "NDIG", "PVMM", "RAV_", "RAVI", "RMP4", "SAN3", "SEDG", "SLIF", "ULY0", "UMP4", "VIDM", "VP80", "VSSH", "VSSW", "XMPG", "XVID", "XVIX", "YU12", "YV12"; color space "RGBA" and chroma empty: "8BPS", "RGBT"; color space "YUV" and chroma "4:1:1": "AURA", "CLJR", "DP16", "DP18", "SDCC", "SL25", "SL50", "SLDV", "Y411", "Y41B", "Y41P"; color space "YUVA" and chroma "4:4:4": "AYUV"; color space "RGB" and chroma "8:8:8": "RGB "; color space "RGB 3:3:2" and chroma "3:3:2": "RGB1", "RGB2"; color space "RGB 5:5:5" and chroma "5:5:5": "RGBO", "RGBQ"; color space "RGB 5:6:5" and chroma "5:6:5": "RGBP", "RGBR"; color space "RGBA" and chroma "4:4:4:4": "ULRA"; color space "RGB" and chroma "4:4:4": "ULRG"; color space "YUVA" and chroma "4:1:1": "Y41T"; color space "YUVA" and chroma "4:2:2": "Y42T"; color space "Y" and chroma empty: "Y8  ", "Y800".)~";

// Keys are WAVE format tags in hexadecimal with no prefix and no leading zeros, so "10" is sixteen
// and follows "7" only as text; four keys are full GUIDs. A tag can occur under several formats:
// "42" is in the groups "ADPCM", "G.723.1" and "G.729", and "135" is in two. Each of these is a
// row of its own, so a set of distinct tags would be smaller than the table. "0" belongs to the
// group marked empty and has no format name. Letters in the tags are capitals, as in "1C0C".
const char* const CodecIds_Riff_Audio = R"~(empty: "0"; "PCM": "1", "3", "61"; "ADPCM": "2", "6", "7", "10", "11", "12", "13", "14", "17", "18", "20", "33", "36", "38", "39", "3B", "40", "42", "45", "64", "65", "85", "8B", "97", "100", "102", "103", "125", "140", "170", "171", "172", "175", "178", "200", "210", "285", "1001", "1C03", "1C0C", "4243", "A105", "A107"; "VSELP": "4", "2002", "2003"; "CVSD": "5"; "DTS": "8", "190", "2001"; "DRM": "9"; "WMA": "A", "160", "161", "162", "163"; "MPEG Audio": "C", "50", "51", "55"; "STD": "15"; "FIX": "16"; "CU": "19"; "Dynamic Voice": "1A"; "SONARC": "21"; "Truespeech": "22"; "SC1": "23"; "AudioFile 36": "24"; "APTX": "25"; "AudioFile 10": "26"; "Prosody 1612": "27"; "LRC": "28"; "AC-2": "30"; "GSM 6.10": "31", "86"; "Microsoft Audio": "32"; "VQLPC": "34"; "REAL": "35"; "CR10": "37"; "SC3": "3A", "7A", "7B"; "DigiTalk": "3C", "1F03"; "Xebec": "3D"; "CELP": "41", "120", "1002", "1101"; "G.723.1": "42", "A3", "A100"; "G.729": "42", "8C", "133"; "RT24": "52", "74", "181C"; "PAC": "53"; "G.723": "59", "93", "111", "123"; "Cirrus": "60"; "Voxware": "62"; "Atrac": "63"; "DSAT": "66"; "DSAT Display": "67"; "BYTE_ALIGNED": "69"; "AC8": "70"; "AC10": "71"; "AC16": "72"; "AC20": "73"; "RT29": "75"; "RT29HW": "76"; "VR12": "77"; "VR18": "78"; "TQ40": "79"; "Softsound": "80"; "TQ60": "81"; "MSRT24": "82"; "G.729a": "83", "134"; "MVI_MVI2": "84"; "ISI AUDIO": "88"; "Onlive": "89"; "SX20": "8A"; "SBC24": "91"; "AC-3": "92", "241", "2000"; "Prosody 8KBPS": "94"; "LPCBB": "98"; "Packed": "99"; "PHONYTALK": "A0"; "GSM": "A1", "1000"; "G.720a": "A2"; "ACELP": "A4", "130", "131", "132"; "AAC": "B0", "FF", "180", "AAC", "2006", "2007", "4143", "8180", "A106"; "IRAT": "101"; "SIREN": "112"; "Grundig": "121"; "KELVIN": "135"; "AMR": "135", "7A21", "7A22", "A104"; "CELP68": "140", "177"; "CELP54": "140", "176"; "PureVoice": "150"; "HalfRate": "151"; "TUBGSM": "155"; "16K": "173"; "G.700": "174"; "Fast Speech 8": "202"; "Fast Speech 10": "203"; "ACM": "215", "216"; "QuaterDeck": "220"; "VC": "230", "AD98D184-AAC3-11D0-A41C-00A0C9223196"; "RAW_SPORT": "240"; "HSX": "250"; "RPELP": "251"; "CS2": "260"; "Atrac3": "270", "272", "58CB7144-23E9-BFAA-A119-FFFA01E4CE62"; "SCY": "271"; "SPC": "273"; "Telum": "280"; "TelumIA": "281"; "FM_TOWNS_SND": "300"; "Dev": "350"; "CELP833": "351"; "DIGITAL": "400"; "Music Coder": "401"; "IAC2": "402"; "Qdesign": "450"; "VP7": "500"; "VP6": "501"; "VM": "680"; "TPC": "681"; "YMPEG": "700"; "LiteWave": "8AE"; "SBC": "1003", "1102", "1103", "1104"; "OPR": "1004"; "LH_CODEC": "1100"; "Norris": "1400"; "ISIAudio": "1401"; "MUSICOMPRESS": "1500"; "AX24000P": "181E"; "SonicFoundry": "1971"; "SX8300P": "1C07"; "ALF2CD": "1FC4"; "Cooker": "2004"; "DNET": "2005"; "Sonic": "2048"; "AviSynth": "3313"; "Nokia": "4201"; "Speex": "43AC", "A109"; "Vorbis": "564C", "566F", "674F", "6750", "6751", "676F", "6770", "6771"; "WavPack": "5756"; "AVQSBC": "A101"; "ODSBC": "A102"; "G729A": "A103"; "FrameServer": "DFAC"; "FLAC": "F1AC"; "Extensible": "FFFE"; "In Development": "FFFF"; "WaveFormatEx": "05589F81-C356-11CE-BF01-00AA0055595A"; "DSound": "518590A2-A184-11D0-8522-00C04FD9BAF3".)~";

// A format with several tags is told apart by profile or by version. Under "WMA", tags "160" and
// "161" have versions 1 and 2, while "A", "162" and "163" have the profiles "Voice", "Pro" and
// "Lossless". Under "MPEG Audio", "50" and "51" have versions, "C" has a profile and "55" has
// neither cell. The spelling varies and is compared as it stands: "A-Law" for "6", but "A-law" for
// "102" and "172". All ten version rows belong to three formats: two tags of "MPEG Audio", two of
// "WMA" and six of "Vorbis".
const char* const CodecIds_Riff_Audio_Cells = R"~(Profile cells (16 rows): "3" "Float"; "6" "A-Law"; "7" "U-Law"; "A" "Voice"; "C" "MPEG-2 5.1"; "102" "A-law"; "131" "4800"; "132" "8V3"; "162" "Pro"; "163" "Lossless"; "171" "U-law"; "172" "A-law"; "1101" "4.8 kb/s"; "1102" "8 kb/s"; "1103" "12 kb/s"; "1104" "16 kb/s".
Version cells (10 rows): "50" "Version 1"; "51" "Version 2"; "160" "Version 1"; "161" "Version 2"; "674F" "Mode 1"; "6750" "Mode 2"; "6751" "Mode 3"; "676F" "Mode 1+"; "6770" "Mode 2+"; "6771" "Mode 3+".)~";

// Groups are headed by kind and family, and the ids mix several sorts: four-character codes,
// Matroska ids, hexadecimal audio tags and the names listed in Codecs_Own. A key is not unique:
// "dvhd", "dvsd" and "dvsl" occur once as video and once as audio, "mp4a" is twice in one group,
// and "140" is in two families. One heading, for the four rows from "ULRA" to "ULY2", gives no
// kind or family in quotes and has to be read differently. "A_OPUS" has both cells empty. A family
// here can differ from the format in the CodecIds texts: "1978" is "JPEG" here and "RGB" there.
const char* const Codecs = R"~(kind "V", family "RGB": " BIT", " PNG", " RAW", " RGB", " RL4", " RL8", "8BPS", "AAS4", "AASC", "BGR ", "BIT ", "DIB ", "MCZM", "MPNG", "MRLE", "MTGA", "MYUV", "NO16", "PNG", "PNG1", "RAW ", "raw ", "RGB ", "RGB1", "RGBA", "RGBO", "RGBP", "RGBQ", "RGBR", "RGBT", "RL4", "RL8", "RLE ", "rle  ", "RLE4", "RLE8", "VDCT", "WRLE", "ZLIB", "ZPEG"; kind "V", family "JPEG": " JPG", "1978", "ADVJ", "AJPG", "AVDJ", "AVI1", "AVI2", "AVID", "AVR ", "AVRn", "AVRN", "CJPG", "DJPG", "DMB1", "DMB2", "DPS0", "DPSC", "GPEG", "GPJM", "IJPG", "JFIF", "JPEG", "jpeg", "JPG", "LJPG", "Ljpg", "MC24", "MJPB", "MJPG", "mJPG", "MTX1", "MTX2", "MTX3", "MTX4", "MTX5", "MTX6", "MTX7", "MTX8", "MTX9", "PIM1", "PIM2", "PIMJ", "PIXL", "SJPG", "SLMJ", "SWC1", "VIXL", "VJPG", "WJPG", "XJPG"; kind "V", family "YUV": "2VUY", "AUR2", "AURA", "AYUV", "CC12", "CLJR", "CLPL", "CPLA", "CYUV", "CYUY", "DP16", "DP18", "DP26", "DP28", "DP96", "DP98", "DP9L", "GREY", "IFO9", "IMC1", "IMC2", "IMC3", "IMC4", "IMG ", "IRAW", "IUYV", "IY41", "IYU1", "IYU2", "IYUV", "M101", "MHFY", "NT00", "NV12", "NV21", "NY12", "NYUV", "R210", "S422", "s422", "SP40", "T420", "U<Y ", "UYNV", "UYVP", "UYVU", "UYVY", "V422", "V655", "VDTZ", "VR21", "VYU9", "VYUY", "Y211", "Y216", "Y411", "Y41B", "Y41P", "Y41T", "Y422", "Y42B", "Y42T", "Y444", "YC12", "YCCK", "YU12", "YU92", "YUNV", "YUV2", "YUV8", "YUV9", "YUVP", "YUY2", "YUYP", "YUYV", "YV12", "YV16", "YV92", "YVU9", "YVYU"; kind "V", family "MPEG-4V": "3IV0", "3IV1", "3IV2", "3IVD", "3IVX", "3VID", "AP41", "AP42", "ATM4", "BLZ0", "COL0", "COL1", "DIV1", "DIV2", "DIV3", "DIV4", "DIV5", "DIV6", "DIVX", "divx", "DM4V", "DP02", "DX50", "FMP4", "M4CC", "MP4S", "MP4V", "mp4v", "MPG3", "MPG4", "NAVI", "NDIG", "PVMM", "RMP4", "SAN3", "SEDG", "UMP4", "VIDM", "XVID", "XVIX", "V_MPEG4/ISO/SP", "V_MPEG4/ISO/ASP", "V_MPEG4/ISO/AP", "V_MPEG4/MS/V2", "V_MPEG4/MS/V3", "mp4v", "MPEG-4V"; kind "V", family empty: "ABYR", "ACTL", "AEIK", "AFLC", "AFLI", "ALPH", "AMR ", "ANIM", "ASLC", "ASV1", "ASV2", "ASVX", "AUVX", "AV1X", "AVDN", "AVIS", "AVMP", "AVUI", "AVUP", "AZPR", "AZRP", "BHIV", "BINK", "BITM", "BLOX", "BT20", "BTCV", "BTVC", "BXBG", "BXRG", "BXY2", "BXYV", "CFCC", "CFHD", "CGDI", "CHAM", "CLLC", "CM10", "CMYK", "CRAM", "CSCD", "CT10", "CTRX", "CUVC", "CVID", "cvid", "CWLT", "D261", "D263", "DCL1", "DCT0", "DFSC", "DMK2", "DTMT", "DTNT", "DUCK", "DV10", "DVNM", "DVOR", "DVR1", "DVX1", "DVX2", "DVX3", "DXGM", "DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "DXTC", "DXTn", "DXTN", "EKQ0", "ELK0", "EM2V", "EQK0", "ESCP", "ETV1", "ETV2", "ETVC", "FFDS", "FFV1", "FFVH", "FLIC", "FLJP", "FLV1", "FLV4", "FMJP", "FPS1", "FRLE", "FRWA", "FRWD", "FRWT", "FRWU", "FVF1", "FVFW", "FXT1", "G2M2", "G2M3", "GEPJ", "GJPG", "GLCC", "GLZW", "GWLT", "GXVE", "H260", "H261", "H262", "H263", "H265", "H266", "H267", "H268", "H269", "HD10", "HDX4", "HFYU", "HMCR", "HMRR", "i263", "I420", "IAN ", "ICLB", "IDM0", "IF09", "IGOR", "ILVC", "ILVR", "IMAC", "IMJG", "IPDV", "IPJ2", "IR21", "ISME", "IV30", "IV31", "IV32", "IV33", "IV34", "IV35", "IV36", "IV37", "IV38", "IV39", "IV40", "IV41", "IV42", "IV43", "IV44", "IV45", "IV46", "IV47", "IV48", "IV49", "IV50", "JBYR", "JPGL", "KMVC", "kpcd", "L261", "L263", "LAGS", "LBYR", "LCMW", "LCW2", "LEAD", "LGRY", "LIA1", "LJ2K", "LMP2", "LOCO", "LSCR", "LSV0", "LSVC", "LSVM", "LSVW", "LSVX", "LZO1", "M261", "M263", "M4S2", "MC12", "MCAM", "MDVD", "MJ2C", "MJPA", "MJPX", "ML20", "MNVD", "MP41", "MP42", "MP43", "MRCA", "MSS1", "MSS2", "MSUC", "MSUD", "MSV1", "MSVC", "MSZH", "MV10", "MV11", "MV12", "MV99", "MVC1", "MVC2", "MVC9", "MVI1", "MVI2", "MWV1", "NHVU", "NTN1", "NTN2", "NUV1", "NVDS", "NVHS", "NVHU", "NVS0", "NVS1", "NVS2", "NVS3", "NVS4", "NVS5", "NVS6", "NVS7", "NVS8", "NVS9", "NVT0", "NVT1", "NVT2", "NVT3", "NVT4", "NVT5", "NVT6", "NVT7", "NVT8", "NVT9", "ONYX", "PCLE", "PGVV", "PHMO", "PVEZ", "PVW2", "PVWV", "PXLT", "Q1.0", "Q1.1", "QDGX", "QDRW", "QPEG", "QPEQ", "RIVA", "RLND", "ROQV", "rpza", "RT21", "RTV0", "RUD0", "RV10", "rv10", "RV13", "rv20", "RV20", "rv30", "RV30", "rv40", "RV40", "RVX ", "S263", "SANM", "SCCD", "SEG4", "SEGA", "SFMC", "SHR0", "SHR1", "SHR2", "SHR3", "SHR4", "SHR5", "SHR6", "SHR7", "SL25", "SL50", "SLDV", "smc ", "SMSC", "SMSD", "SMSV", "smsv", "SNOW", "SP44", "SP53", "SP54", "SP55", "SP56", "SP57", "SP58", "SP61", "SPIG", "SPLC", "SPRK", "SQZ2", "STVA", "STVB", "STVC", "STVX", "STVY", "SV10", "SVQ1", "SVQ2", "SVQ3", "TGA ", "THEO", "TIFF", "TIM2", "TLMS", "TLST", "TM10", "TM20", "TM2A", "TM2X", "TMIC", "TMOT", "TR20", "TRLE", "TSCC", "TV10", "TVJP", "TVMJ", "TY0N", "TY2C", "TY2N", "U<YA", "U263", "UCOD", "ULTI", "V210", "V261", "VBLE", "VCR1", "VCR2", "VCR3", "VCR4", "VCR5", "VCR6", "VCR7", "VCR8", "VCR9", "VCWV", "VDOM", "VDOW", "VDST", "VGPX", "VIDS", "VIFP", "VIV1", "VIV2", "VIVO", "VLV1", "VMNC", "VP30", "VP31", "VP32", "VP40", "VP50", "VP60", "VP61", "VP62", "VP6A", "VP6F", "VP70", "VP71", "VP72", "VQC1", "VQC2", "VQJP", "VQS4", "VSSV", "VTLP", "VX1K", "VX2K", "VXSP", "WBVC", "WHAM", "WINX", "WMV1", "WMV2", "WMVP", "WNIX", "WNV1", "WNVA", "WRPR", "WV1F", "WVLT", "WVP2", "WZCD", "WZDC", "X263", "x263", "XLV0", "XWV0", "XWV1", "XWV2", "XWV3", "XWV4", "XWV5", "XWV6", "XWV7", "XWV8", "XWV9", "XXAN", "XYZP", "Y8  ", "Y800", "ZMBV", "ZYGO", "V_UNCOMPRESSED", "V_DIRAC", "V_REAL/RV10", "V_REAL/RV20", "V_REAL/RV30", "V_REAL/RV40", "V_THEORA", "h263", "s263", "encv", "Vodei"; kind "V", family "Wavelet": "ADV1", "AHDV", "BW00"; kind "V", family "MPEG-V": "AEMI", "MMES", "MMIF", "MP2V", "MP2v", "MPEG", "mpeg", "MPG1", "MPG2", "MPGI", "SLIF", "XMPG", "V_MPEG1", "V_MPEG2", "MPEG-1V", "MPEG-2V"; kind "V", family "MPEG-1": "AMPG", "BW10", "RAV_", "RAVI"; kind "V", family "AVC": "AVC1", "DAVC", "H264", "h264", "VSSH", "VSSW", "X264", "x264", "V_MPEG4/ISO/AVC", "avc1", "AVC"; kind "V", family "DV": "AVD1", "AVDV", "CDV5", "CDVC", "CDVH", "DC25", "DCAP", "DRWX", "DSVD", "DV25", "DV50", "DVAN", "DVC ", "dvc ", "DVCP", "dvcp", "DVCS", "DVE2", "DVH1", "dvhd", "DVIS", "DVL ", "DVLP", "DVMA", "DVPN", "DVPP", "DVRS", "DVSD", "dvsd", "dvsl", "DVSL", "MDVF", "PDVC", "R411", "R420", "SDCC"; kind "A", family "DV": "dvhd", "dvsd", "dvsl"; kind "V", family "MPEG-2": "DVR ", "YMPG"; kind "T", family empty: "DXSB", "subp", "tx3g", "enct", "S_TEXT/UTF8", "S_TEXT/SSA", "S_TEXT/ASS", "S_TEXT/USF", "S_IMAGE/BMP", "S_VOBSUB"; kind "A", family empty: "EMWC", "Qclp", "QDM1", "QDM2", "SAMR", "14_4", "14.4", "lpcJ", "28_8", "28.8", "cook", "sipr", "rtrc", "ralf", "whrl", "atrc", "samr", "sawb", "sevc", "enca", "alac", "APE", "ALS", "LA", "0", "4", "5", "9", "A", "C", "15", "16", "19", "1A", "21", "22", "23", "24", "25", "26", "27", "28", "30", "31", "32", "34", "35", "37", "3A", "3B", "3C", "3D", "41", "42", "42", "42", "52", "53", "59", "60", "61", "62", "63", "66", "67", "69", "70", "71", "72", "73", "74", "75", "76", "77", "78", "79", "7A", "7B", "80", "81", "82", "83", "84", "86", "88", "89", "8A", "8C", "91", "92", "93", "94", "98", "99", "A0", "A1", "A2", "A3", "A4", "101", "102", "103", "111", "112", "120", "121", "123", "130", "131", "132", "133", "134", "135", "135", "140", "140", "150", "151", "155", "160", "161", "162", "163", "163", "173", "174", "176", "177", "180", "190", "202", "203", "215", "216", "220", "230", "240", "241", "250", "251", "260", "270", "271", "272", "273", "280", "281", "300", "350", "351", "400", "401", "402", "450", "500", "501", "680", "681", "700", "8AE", "1000", "1002", "1003", "1004", "1100", "1101", "1102", "1103", "1104", "1400", "1401", "1500", "181C", "181E", "1971", "1C07", "1F03", "1FC4", "2002", "2003", "2004", "2005", "3313", "4201", "43AC", "564C", "5756", "7A21", "7A22", "A100", "A101", "A102", "A103", "A104", "A106", "A109", "DFAC", "F1AC", "FFFF"; kind "A", family "MPEG-A": "MP2A", "A_MPEG/L1", "A_MPEG/L2", "A_MPEG/L3", ".mp3", "MPEG-1A", "MPEG-1A L1", "MPEG-1A L2", "MPEG-1A L3", "MPEG-2A", "MPEG-2A L1", "MPEG-2A L2", "MPEG-2A L3", "MPEG-2.5A", "MPEG-2.5A L1", "MPEG-2.5A L2", "MPEG-2.5A L3"; kind "M", family "MPEG-TS": "MP2T", "mp4s", "MP4T"; kind "A", family "AAC": "mp4a", "MP4A", "A_AAC", "A_AAC/MPEG2/MAIN", "A_AAC/MPEG2/LC", "A_AAC/MPEG2/LC/SBR", "A_AAC/MPEG2/SSR", "A_AAC/MPEG4/MAIN", "A_AAC/MPEG4/MAIN/SBR", "A_AAC/MPEG4/MAIN/SBR/PS", "A_AAC/MPEG4/MAIN/PS", "A_AAC/MPEG4/LC", "A_AAC/MPEG4/LC/SBR", "A_AAC/MPEG4/LC/SBR/PS", "A_AAC/MPEG4/LC/PS", "A_AAC/MPEG4/SSR", "A_AAC/MPEG4/LTP", "raac", "racp", "mp4a", "MPEG-4 AAC main", "MPEG-4 AAC LC", "MPEG-4 AAC SSR", "MPEG-4 AAC LTP", "B0", "FF", "AAC", "2006", "2007", "4143"; the Ut Video rows: "ULRA", "ULRG", "ULY0", "ULY2"; kind "V", family "VC-1": "WMV3", "WMVA", "WVC1", "VC-1"; kind "A", family "PCM": "A_PCM/INT/BIG", "A_PCM/INT/LIT", "A_PCM/FLOAT/IEEE", "raw ", "twos", "sowt", "in24", "in32", "fl32", "fl64", "1", "3", "FFFE"; kind "A", family "AC3": "A_AC3", "A_AC3/BSID9", "A_AC3/BSID10", "dnet", "sac3", "AC3+", "TrueHD", "2000"; kind "A", family "DTS": "A_DTS", "8", "2001"; kind "A", family "EAC3": "A_EAC3"; kind "A", family "Flac": "A_FLAC"; kind empty, family empty: "A_OPUS"; kind "A", family "TTA": "A_TTA1"; kind "A", family "Vorbis": "A_VORBIS", "Vorbis", "566F", "674F", "6750", "6751", "676F", "6770", "6771"; kind "A", family "Real": "A_WAVPACK4", "A_REAL/14_4", "A_REAL/28_8", "A_REAL/COOK", "A_REAL/SIPR", "A_REAL/RALF", "A_REAL/ATRC"; kind "A", family "OPUS": "OPUS"; kind "V", family "Theora": "Theora"; kind "A", family "ADPCM": "ima4", "alaw", "ulaw", "SWF ADPCM", "2", "6", "7", "10", "11", "12", "13", "14", "17", "18", "20", "33", "36", "38", "39", "40", "45", "64", "65", "85", "8B", "97", "100", "125", "140", "170", "171", "172", "175", "178", "200", "210", "285", "1001", "1C03", "1C0C", "4243", "A105", "A107"; kind "A", family "MPEG-1": "50", "51", "55".)~";

// Writes out in full the 24 rows of Codecs whose keys are names, not container ids. Kind and
// family agree with the groups in Codecs, so both texts have to change together: "TrueHD" is in
// the "AC3" family in both, and "APE", "ALS", "LA" and "Vodei" have an empty family in both.
// Twelve rows are regular: three MPEG audio generations, each once without a layer and once for
// each of three layers. "MPEG-2.5A L3" thus stands for "MPEG-2.5 Audio Layer 3". In other rows,
// such as "AC3+", key and name are equal.
const char* const Codecs_Own = R"~(| Key | Name | Kind | Family | Description |
|---|---|---|---|---|
| "AVC" | "AVC" | "V" | "AVC" | "Advanced Video Codec" |
| "MPEG-1V" | "MPEG-1 Video" | "V" | "MPEG-V" | |
| "MPEG-2V" | "MPEG-2 Video" | "V" | "MPEG-V" | |
| "MPEG-4V" | "MPEG-4 Visual" | "V" | "MPEG-4V" | |
| "MPEG-1A" | "MPEG-1 Audio" | "A" | "MPEG-A" | |
| "MPEG-1A L1" | "MPEG-1 Audio Layer 1" | "A" | "MPEG-A" | |
| "MPEG-1A L2" | "MPEG-1 Audio Layer 2" | "A" | "MPEG-A" | |
| "MPEG-1A L3" | "MPEG-1 Audio Layer 3" | "A" | "MPEG-A" | |
| "MPEG-2A" | "MPEG-2 Audio" | "A" | "MPEG-A" | |
| "MPEG-2A L1" | "MPEG-2 Audio Layer 1" | "A" | "MPEG-A" | |
| "MPEG-2A L2" | "MPEG-2 Audio Layer 2" | "A" | "MPEG-A" | |
| "MPEG-2A L3" | "MPEG-2 Audio Layer 3" | "A" | "MPEG-A" | |
| "MPEG-2.5A" | "MPEG-2.5 Audio" | "A" | "MPEG-A" | |
| "MPEG-2.5A L1" | "MPEG-2.5 Audio Layer 1" | "A" | "MPEG-A" | |
| "MPEG-2.5A L2" | "MPEG-2.5 Audio Layer 2" | "A" | "MPEG-A" | |
| "MPEG-2.5A L3" | "MPEG-2.5 Audio Layer 3" | "A" | "MPEG-A" | |
| "APE" | "Monkey's Audio" | "A" | | |
| "ALS" | "ALS" | "A" | | "MPEG-4 Audio Lossless Coding" |
| "Vodei" | "Vodei MP" | "V" | | "Video On Demand Exploration Interface" |
| "SWF ADPCM" | "ADPCM" | "A" | "ADPCM" | "ADPCM found in SWF/FLV files" |
| "AC3+" | "AC3+" | "A" | "AC3" | "Dolby Ehanced AC3" |
| "TrueHD" | "TrueHD" | "A" | "AC3" | "Dolby TrueHD (AC3 based)" |
| "VC-1" | "VC-1" | "V" | "VC-1" | |
| "LA" | "LA" | "A" | | "Lossless Audio Codec" |)~";

// Pairs of a three-letter key and its two-letter code, with a blank inside a pair and a comma
// between pairs. They are sorted by the second code, not by the key, which puts "ces cs" and "cze
// cs" side by side. Where a language has two three-letter codes, both are listed and give the same
// answer. "tib bo", "hrv hr", "nde nd" and "nbl nr" each stand twice, and the test compares row by
// row, so removing a repeat here would make the sizes differ. The full stop after "zul zu" is not
// part of the code.
const char* const Language_Codes_3_To_2 = R"~(aar aa, abk ab, ave ae, afr af, aka ak, amh am, arg an, ara ar, asm as, ava av, aym ay, aze az, bak ba, bel be, bul bg, bih bh, bis bi, bam bm, ben bn, tib bo, tib bo, bre br, bos bs, cat ca, che ce, cha ch, cos co, cre cr, ces cs, cze cs, chu cu, chv cv, cym cy, wel cy, dan da, deu de, ger de, div dv, dzo dz, ewe ee, gre el, ell el, eng en, epo eo, spa es, est et, baq eu, eus eu, fas fa, per fa, ful ff, fin fi, fij fj, fao fo, fra fr, fre fr, fry fy, gle ga, gla gd, glg gl, grn gn, guj gu, glv gv, hau ha, heb he, hin hi, hmo ho, hrv hr, hrv hr, hat ht, hun hu, hye hy, arm hy, her hz, ina ia, ind id, ile ie, ibo ig, iii ii, ipk ik, ido io, ice is, isl is, ita it, iku iu, jpn ja, jav jv, geo ka, kat ka, kon kg, kik ki, kua kj, kaz kk, kal kl, khm km, kan kn, kor ko, kau kr, kas ks, kur ku, kom kv, cor kw, kir ky, lat la, ltz lb, lug lg, lim li, lin ln, lao lo, lit lt, lub lu, lav lv, mlg mg, mah mh, mao mi, mri mi, mac mk, mkd mk, mal ml, mon mn, mol mo, mar mr, may ms, msa ms, mlt mt, bur my, mya my, nau na, nob nb, nde nd, nde nd, nep ne, ndo ng, dut nl, nld nl, nno nn, nor no, nbl nr, nbl nr, nav nv, nya ny, oci oc, oji oj, orm om, ori or, oss os, pan pa, pli pi, pol pl, pus ps, por pt, que qu, roh rm, run rn, ron ro, rum ro, rus ru, kin rw, san sa, srd sc, snd sd, sme se, sag sg, sin si, slk sk, slo sk, slv sl, smo sm, sna sn, som so, alb sq, sqi sq, scc sr, srp sr, ssw ss, sot st, sun su, swe sv, swa sw, tam ta, tel te, tgk tg, tha th, tir ti, tuk tk, tgl tl, tsn tn, ton to, tur tr, tso ts, tat tt, twi tw, tah ty, uig ug, ukr uk, urd ur, uzb uz, ven ve, vie vi, vol vo, wln wa, wol wo, xho xh, yid yi, yor yo, zha za, chi zh, zho zh, zul zu.)~";

// The pairs of Language_Codes_3_To_2 turned round, in the same order. In this direction the order
// within a language matters, because a look-up answers with the first row: "de deu" before "de
// ger" gives "deu", and "el gre" before "el ell" gives "gre". No rule such as alphabetical order
// chooses the first one; "zh chi" comes before "zh zho", but "nl dut" before "nl nld" and "sr scc"
// before "sr srp" are simply the order of the table. For "bo", listed twice with "tib", the order
// has no effect, yet both rows are counted.
const char* const Language_Codes_2_To_3 = R"~(aa aar, ab abk, ae ave, af afr, ak aka, am amh, an arg, ar ara, as asm, av ava, ay aym, az aze, ba bak, be bel, bg bul, bh bih, bi bis, bm bam, bn ben, bo tib, bo tib, br bre, bs bos, ca cat, ce che, ch cha, co cos, cr cre, cs ces, cs cze, cu chu, cv chv, cy cym, cy wel, da dan, de deu, de ger, dv div, dz dzo, ee ewe, el gre, el ell, en eng, eo epo, es spa, et est, eu baq, eu eus, fa fas, fa per, ff ful, fi fin, fj fij, fo fao, fr fra, fr fre, fy fry, ga gle, gd gla, gl glg, gn grn, gu guj, gv glv, ha hau, he heb, hi hin, ho hmo, hr hrv, hr hrv, ht hat, hu hun, hy hye, hy arm, hz her, ia ina, id ind, ie ile, ig ibo, ii iii, ik ipk, io ido, is ice, is isl, it ita, iu iku, ja jpn, jv jav, ka geo, ka kat, kg kon, ki kik, kj kua, kk kaz, kl kal, km khm, kn kan, ko kor, kr kau, ks kas, ku kur, kv kom, kw cor, ky kir, la lat, lb ltz, lg lug, li lim, ln lin, lo lao, lt lit, lu lub, lv lav, mg mlg, mh mah, mi mao, mi mri, mk mac, mk mkd, ml mal, mn mon, mo mol, mr mar, ms may, ms msa, mt mlt, my bur, my mya, na nau, nb nob, nd nde, nd nde, ne nep, ng ndo, nl dut, nl nld, nn nno, no nor, nr nbl, nr nbl, nv nav, ny nya, oc oci, oj oji, om orm, or ori, os oss, pa pan, pi pli, pl pol, ps pus, pt por, qu que, rm roh, rn run, ro ron, ro rum, ru rus, rw kin, sa san, sc srd, sd snd, se sme, sg sag, si sin, sk slk, sk slo, sl slv, sm smo, sn sna, so som, sq alb, sq sqi, sr scc, sr srp, ss ssw, st sot, su sun, sv swe, sw swa, ta tam, te tel, tg tgk, th tha, ti tir, tk tuk, tl tgl, tn tsn, to ton, tr tur, ts tso, tt tat, tw twi, ty tah, ug uig, uk ukr, ur urd, uz uzb, ve ven, vi vie, vo vol, wa wln, wo wol, xh xho, yi yid, yo yor, za zha, zh chi, zh zho, zu zul.)~";

// Each key begins with two blanks, which sorts these rows ahead of terms that start with a letter
// and keeps "  Language_Name" from matching the "Language_" prefix in a search by language name.
// Values keep their blanks as well: the separator is " : " and the thousands separator is a single
// blank, so trimming cells would empty it. The two author rows have unquoted words in place of a
// value. Their texts are not compared; the test asks for the keys only, together with two more
// that no reference text contains. The column size is text, "40", not a number.
const char* const Language_Config = R"~(| Key | Value |
|---|---|
| "  Language_ISO639" | "en" |
| "  Author_Email" | this system's own |
| "  Author_Name" | this system's own |
| "  Author_OldNames" | "Initial translator" |
| "  Language_Name" | "English" |
| "  Config_Text_ColumnSize" | "40" |
| "  Config_Text_Separator" | " : " |
| "  Config_Text_NumberTag" | " #" |
| "  Config_Text_FloatSeparator" | "." |
| "  Config_Text_ThousandsSeparator" | " " |)~";

// Keys and texts start with a blank, so that a text can follow a number directly: "3" and " days"
// make "3 days". Most words have three forms with the digits 1 to 3, where 1 is usually the
// singular and 2 and 3 hold the same plural; abbreviations such as " dB" have three equal forms. "
// warppoint0" is the only key with 0, and its text starts without a blank because it replaces the
// number. Case separates keys: " GB" and " Gb", or " KBps" and " Kbps", would fall together in a
// search that ignores case.
const char* const Language_Units = R"~(| Key | Value |
|---|---|
| " audio stream1" | " audio stream" |
| " audio stream2" | " audio streams" |
| " audio stream3" | " audio streams" |
| " bit1" | " bit" |
| " bit2" | " bits" |
| " bit3" | " bits" |
| " bps" | " bps" |
| " Bps" | " Bps" |
| " Byte1" | " Byte" |
| " Byte2" | " Bytes" |
| " Byte3" | " Bytes" |
| " channel1" | " channel" |
| " channel2" | " channels" |
| " channel3" | " channels" |
| " chapter1" | " chapter" |
| " chapter2" | " chapters" |
| " chapter3" | " chapters" |
| " chapters stream1" | " chapters stream" |
| " chapters stream2" | " chapters streams" |
| " chapters stream3" | " chapters streams" |
| " day1" | " day" |
| " day2" | " days" |
| " day3" | " days" |
| " dB1" | " dB" |
| " dB2" | " dB" |
| " dB3" | " dB" |
| " file1" | " file" |
| " file2" | " files" |
| " file3" | " files" |
| " frame1" | " frame" |
| " frame2" | " frames" |
| " frame3" | " frames" |
| " fps1" | " fps" |
| " fps2" | " fps" |
| " fps3" | " fps" |
| " GB" | " GB" |
| " Gb" | " Gb" |
| " Gbps" | " Gbps" |
| " GBps" | " GBps" |
| " GHz" | " GHz" |
| " GiB" | " GiB" |
| " GibiByte1" | " GibiBytes" |
| " GibiByte2" | " GibiBytes" |
| " GibiByte3" | " GibiBytes" |
| " GiBps" | " GiBps" |
| " GigaBit1" | " GigaBit" |
| " GigaBit2" | " GigaBits" |
| " GigaBit3" | " GigaBits" |
| " GigaByte1" | " GigaByte" |
| " GigaByte2" | " GigaBytes" |
| " GigaByte3" | " GigaBytes" |
| " hour1" | " hour" |
| " hour2" | " hours" |
| " hour3" | " hours" |
| " Hz" | " Hz" |
| " image stream1" | " image stream" |
| " image stream2" | " image streams" |
| " image stream3" | " image streams" |
| " KB" | " KB" |
| " Kb" | " Kb" |
| " KBps" | " KBps" |
| " Kbps" | " Kbps" |
| " KHz" | " KHz" |
| " KiB" | " KiB" |
| " KibiBit1" | " KibiBit" |
| " KibiBit2" | " KibiBits" |
| " KibiBit3" | " KibiBits" |
| " KibiByte1" | " KibiByte" |
| " KibiByte2" | " KibiBytes" |
| " KibiByte3" | " KibiBytes" |
| " KiBps" | " KiBps" |
| " KiloBit1" | " KiloBit" |
| " KiloBit2" | " KiloBits" |
| " KiloBit3" | " KiloBits" |
| " KiloByte1" | " KiloByte" |
| " KiloByte2" | " KiloBytes" |
| " KiloByte3" | " KiloBytes" |
| " MB" | " MB" |
| " Mb" | " Mb" |
| " Mbps" | " Mbps" |
| " MBps" | " MebiBytes" |
| " MebiBit1" | " MebiBit" |
| " MebiBit2" | " MebiBits" |
| " MebiBit3" | " MebiBits" |
| " MebiByte1" | " MebiByte" |
| " MebiByte2" | " MebiBytes" |
| " MebiByte3" | " MebiBytes" |
| " MegaBit1" | " MegaBit" |
| " MegaBit2" | " MegaBits" |
| " MegaBit3" | " MegaBits" |
| " MegaByte1" | " MegaByte" |
| " MegaByte2" | " MegaBytes" |
| " MegaByte3" | " MegaBytes" |
| " MHz" | " MHz" |
| " MiB" | " MiB" |
| " Mib" | " Mib" |
| " MiBps" | " MiBps" |
| " millisecond1" | " millisecond" |
| " millisecond2" | " milliseconds" |
| " millisecond3" | " milliseconds" |
| " minute1" | " minute" |
| " minute2" | " minutes" |
| " minute3" | " minutes" |
| " month1" | " month" |
| " month2" | " months" |
| " month3" | " months" |
| " pixel1" | " pixel" |
| " pixel2" | " pixels" |
| " pixel3" | " pixels" |
| " second1" | " second" |
| " second2" | " seconds" |
| " second3" | " seconds" |
| " text stream1" | " text stream" |
| " text stream2" | " text streams" |
| " text stream3" | " text streams" |
| " video frames1" | " video frame" |
| " video frames2" | " video frames" |
| " video frames3" | " video frames" |
| " video stream1" | " video stream" |
| " video stream2" | " video streams" |
| " video stream3" | " video streams" |
| " warppoint0" | "No warppoints" |
| " warppoint1" | " warppoint" |
| " warppoint2" | " warppoints" |
| " warppoint3" | " warppoints" |
| " week1" | " week" |
| " week2" | " weeks" |
| " week3" | " weeks" |
| " year1" | " year" |
| " year2" | " years" |
| " year3" | " years" |)~";

// Each entry needs exactly three digits, one blank and a quoted name, because the test takes the
// number from the three characters that start four places before the opening quote. With "7" in
// place of "007" it would pick up the wrong characters. The key is built as "Genre_" and the
// number, so 147 becomes "Genre_147". Characters such as "&", "/" and "+" in names need no escape,
// but a double quote inside a name would upset the pairing of quotes. The semicolons and the final
// full stop are never read.
const char* const Language_Genres = R"~(000 "Blues"; 001 "Classic Rock"; 002 "Country"; 003 "Dance"; 004 "Disco"; 005 "Funk"; 006 "Grunge"; 007 "Hip-Hop"; 008 "Jazz"; 009 "Metal"; 010 "New Age"; 011 "Oldies"; 012 "Other"; 013 "Pop"; 014 "R&B"; 015 "Rap"; 016 "Reggae"; 017 "Rock"; 018 "Techno"; 019 "Industrial"; 020 "Alternative"; 021 "Ska"; 022 "Death Metal"; 023 "Pranks"; 024 "Soundtrack"; 025 "Euro-Techno"; 026 "Ambient"; 027 "Trip-Hop"; 028 "Vocal"; 029 "Jazz+Funk"; 030 "Fusion"; 031 "Trance"; 032 "Classical"; 033 "Instrumental"; 034 "Acid"; 035 "House"; 036 "Game"; 037 "Sound Clip"; 038 "Gospel"; 039 "Noise"; 040 "AlternRock"; 041 "Bass"; 042 "Soul"; 043 "Punk"; 044 "Space"; 045 "Meditative"; 046 "Instrumental Pop"; 047 "Instrumental Rock"; 048 "Ethnic"; 049 "Gothic"; 050 "Darkwave"; 051 "Techno-Industrial"; 052 "Electronic"; 053 "Pop-Folk"; 054 "Eurodance"; 055 "Dream"; 056 "Southern Rock"; 057 "Comedy"; 058 "Cult"; 059 "Gangsta"; 060 "Top 40"; 061 "Christian Rap"; 062 "Pop/Funk"; 063 "Jungle"; 064 "Native American"; 065 "Cabaret"; 066 "New Wave"; 067 "Psychadelic"; 068 "Rave"; 069 "Showtunes"; 070 "Trailer"; 071 "Lo-Fi"; 072 "Tribal"; 073 "Acid Punk"; 074 "Acid Jazz"; 075 "Polka"; 076 "Retro"; 077 "Musical"; 078 "Rock & Roll"; 079 "Hard Rock"; 080 "Folk"; 081 "Folk-Rock"; 082 "National Folk"; 083 "Swing"; 084 "Fast Fusion"; 085 "Bebob"; 086 "Latin"; 087 "Revival"; 088 "Celtic"; 089 "Bluegrass"; 090 "Avantgarde"; 091 "Gothic Rock"; 092 "Progressive Rock"; 093 "Psychedelic Rock"; 094 "Symphonic Rock"; 095 "Slow Rock"; 096 "Big Band"; 097 "Chorus"; 098 "Easy Listening"; 099 "Acoustic"; 100 "Humour"; 101 "Speech"; 102 "Chanson"; 103 "Opera"; 104 "Chamber Music"; 105 "Sonata"; 106 "Symphony"; 107 "Booty Bass"; 108 "Primus"; 109 "Porn Groove"; 110 "Satire"; 111 "Slow Jam"; 112 "Club"; 113 "Tango"; 114 "Samba"; 115 "Folklore"; 116 "Ballad"; 117 "Power Ballad"; 118 "Rhythmic Soul"; 119 "Freestyle"; 120 "Duet"; 121 "Punk Rock"; 122 "Drum Solo"; 123 "A capella"; 124 "Euro-House"; 125 "Dance Hall"; 126 "Goa"; 127 "Drum & Bass"; 128 "Club-House"; 129 "Hardcore"; 130 "Terror"; 131 "Indie"; 132 "Britpop"; 133 "Negerpunk"; 134 "Polsk Punk"; 135 "Beat"; 136 "Christian Gangsta Rap"; 137 "Heavy Metal"; 138 "Black Metal"; 139 "Crossover"; 140 "Contemporary Christian"; 141 "Christian Rock"; 142 "Merengue"; 143 "Salsa"; 144 "Trash Metal"; 145 "Anime"; 146 "JPop"; 147 "Synthpop".)~";

// Pairs of key and text with only a blank between them; the part of the key after "Language_" is
// the code. Most codes have two letters, but "mul" has three and five carry a region, such as
// "en-gb" and "zh-tw". Keys are unique and texts are not: "Ndebele" belongs to both "nd" and "nr",
// and a search by name returns "nd" because that key sorts first. Names are written in plain
// ASCII, "Volapuk" for example, which suits a comparison that lower-cases ASCII letters only.
// Adding a language also means raising the count of 191 in the test.
const char* const Language_Names = R"~("Language_aa" "Afar"; "Language_ab" "Abkhazian"; "Language_ae" "Avestan"; "Language_af" "Afrikaans"; "Language_ak" "Akan"; "Language_am" "Amharic"; "Language_an" "Aragonese"; "Language_ar" "Arabic"; "Language_as" "Assamese"; "Language_av" "Avaric"; "Language_ay" "Aymara"; "Language_az" "Azerbaijani"; "Language_ba" "Bashkir"; "Language_be" "Belarusian"; "Language_bg" "Bulgarian"; "Language_bh" "Bihari"; "Language_bi" "Bislama"; "Language_bm" "Bambara"; "Language_bn" "Bengali"; "Language_bo" "Tibetan"; "Language_br" "Breton"; "Language_bs" "Bosnian"; "Language_ca" "Catalan"; "Language_ce" "Chechen"; "Language_ch" "Chamorro"; "Language_co" "Corsican"; "Language_cr" "Cree"; "Language_cs" "Czech"; "Language_cu" "Slave"; "Language_cv" "Chuvash"; "Language_cy" "Welsh"; "Language_da" "Danish"; "Language_de" "German"; "Language_dv" "Divehi"; "Language_dz" "Dzongkha"; "Language_ee" "Ewe"; "Language_el" "Greek"; "Language_en" "English"; "Language_en-gb" "English (Great Britain)"; "Language_en-us" "English (United States)"; "Language_eo" "Esperanto"; "Language_es" "Spanish"; "Language_et" "Estonian"; "Language_eu" "Basque"; "Language_fa" "Persian"; "Language_ff" "Fulah"; "Language_fi" "Finnish"; "Language_fj" "Fijian"; "Language_fo" "Faroese"; "Language_fr" "French"; "Language_fy" "Frisian"; "Language_ga" "Irish"; "Language_gd" "Gaelic"; "Language_gl" "Galician"; "Language_gn" "Guarani"; "Language_gu" "Gujarati"; "Language_gv" "Manx"; "Language_ha" "Hausa"; "Language_he" "Hebrew"; "Language_hi" "Hindi"; "Language_ho" "Hiri Motu"; "Language_hr" "Croatian"; "Language_ht" "Haitian"; "Language_hu" "Hungarian"; "Language_hy" "Armenian"; "Language_hz" "Herero"; "Language_ia" "Auxiliary Language Association"; "Language_id" "Indonesian"; "Language_ie" "Interlingue"; "Language_ig" "Igbo"; "Language_ii" "Sichuan Yi"; "Language_ik" "Inupiaq"; "Language_io" "Ido"; "Language_is" "Icelandic"; "Language_it" "Italian"; "Language_iu" "Inuktitut"; "Language_ja" "Japanese"; "Language_jv" "Javanese"; "Language_ka" "Georgian"; "Language_kg" "Kongo"; "Language_ki" "Kikuyu"; "Language_kj" "Kuanyama"; "Language_kk" "Kazakh"; "Language_kl" "Kalaallisut"; "Language_km" "Khmer"; "Language_kn" "Kannada"; "Language_ko" "Korean"; "Language_kr" "Kanuri"; "Language_ks" "Kashmiri"; "Language_ku" "Kurdish"; "Language_kv" "Komi"; "Language_kw" "Cornish"; "Language_ky" "Kirghiz"; "Language_la" "Latin"; "Language_lb" "Luxembourgish"; "Language_lg" "Ganda"; "Language_li" "Limburgish"; "Language_ln" "Lingala"; "Language_lo" "Lao"; "Language_lt" "Lithuanian"; "Language_lu" "Luba-Katanga"; "Language_lv" "Latvian"; "Language_mg" "Malagasy"; "Language_mh" "Marshallese"; "Language_mi" "Maori"; "Language_mk" "Macedonian"; "Language_ml" "Malayalam"; "Language_mn" "Mongolian"; "Language_mo" "Moldavian"; "Language_mr" "Marathi"; "Language_ms" "Malay"; "Language_mt" "Maltese"; "Language_mul" "Multiple languages"; "Language_my" "Burmese"; "Language_na" "Nauru"; "Language_nb" "Norwegian Bokmal"; "Language_nd" "Ndebele"; "Language_ne" "Nepali"; "Language_ng" "Ndonga"; "Language_nl" "Dutch"; "Language_nn" "Norwegian Nynorsk"; "Language_no" "Norwegian"; "Language_nr" "Ndebele"; "Language_nv" "Navaho"; "Language_ny" "Nyanja"; "Language_oc" "Occitan"; "Language_oj" "Ojibwa"; "Language_om" "Oromo"; "Language_or" "Oriya"; "Language_os" "Ossetic"; "Language_pa" "Panjabi"; "Language_pi" "Pali"; "Language_pl" "Polish"; "Language_ps" "Pushto"; "Language_pt" "Portuguese"; "Language_pt-br" "Portuguese (Brazil)"; "Language_qu" "Quechua"; "Language_rm" "Raeto-Romance"; "Language_rn" "Rundi"; "Language_ro" "Romanian"; "Language_ru" "Russian"; "Language_rw" "Kinyarwanda"; "Language_sa" "Sanskrit"; "Language_sc" "Sardinian"; "Language_sd" "Sindhi"; "Language_se" "Northern Sami"; "Language_sg" "Sango"; "Language_si" "Sinhala"; "Language_sk" "Slovak"; "Language_sl" "Slovenian"; "Language_sm" "Samoan"; "Language_sn" "Shona"; "Language_so" "Somali"; "Language_sq" "Albanian"; "Language_sr" "Serbian"; "Language_ss" "Swati"; "Language_st" "Sotho"; "Language_su" "Sundanese"; "Language_sv" "Swedish"; "Language_sw" "Swahili"; "Language_ta" "Tamil"; "Language_te" "Telugu"; "Language_tg" "Tajik"; "Language_th" "Thai"; "Language_ti" "Tigrinya"; "Language_tk" "Turkmen"; "Language_tl" "Tagalog"; "Language_tn" "Tswana"; "Language_to" "Tonga"; "Language_tr" "Turkish"; "Language_ts" "Tsonga"; "Language_tt" "Tatar"; "Language_tw" "Twi"; "Language_ty" "Tahitian"; "Language_ug" "Uighur"; "Language_uk" "Ukrainian"; "Language_ur" "Urdu"; "Language_uz" "Uzbek"; "Language_ve" "Venda"; "Language_vi" "Vietnamese"; "Language_vo" "Volapuk"; "Language_wa" "Walloon"; "Language_wo" "Wolof"; "Language_xh" "Xhosa"; "Language_yi" "Yiddish"; "Language_yo" "Yoruba"; "Language_za" "Zhuang"; "Language_zh" "Chinese"; "Language_zh-cn" "Chinese (China)"; "Language_zh-tw" "Chinese (Taiwan)"; "Language_zu" "Zulu".)~";

// A label is listed once and serves as both key and text; the test enters it in the map under
// itself. A term whose text differs from its key belongs in Language_Texts: "Video stream(s)" is
// here, but "Audio stream(s)" is there because it reads "Audio streams". A key may not be in both
// lists, as the second entry would be refused. Near twins are separate keys, such as "File size"
// here and "FileSize" there. The first two labels consist of punctuation and a blank, so commas
// cannot be used to split the list.
const char* const Language_Labels = R"~(", ", ": ", "About", "Accompaniment", "Actor", "Address", "Advanced", "Advanced mode", "Album", "Alignment", "All", "Arranger", "ArtDirector", "AssistantDirector", "at", "Audio", "Author", "BarCode", "Basic", "Cancel", "Channel(s)", "Chapter(s)", "Chapters", "Chapters stream(s)", "Choose custom", "Choregrapher", "Chroma", "Close", "Close all before open", "Codec", "Collection", "Colorimetry", "Comment", "Compilation", "Composer", "Conductor", "Container and general information", "ContentType", "Copyright", "Count", "Country", "Cover", "Custom", "Customize", "Date", "Debug", "Decimal point", "Delay", "Delete", "Description", "Dimensions", "Director", "Donate", "Duration", "Edit", "Exit", "Export", "Family", "Fax", "File", "File size", "Folder", "Folder (R)", "Folder (Recursively)", "Format", "General", "Genre", "Grouping", "h", "Height", "Help", "Hint", "How many audio streams?", "How many chapters streams?", "How many text streams?", "How many video streams?", "HTML", "ID", "Image", "Info", "Instruments", "Interlacement", "Interleaved", "IRCA", "ISBN", "ISRC", "Keywords", "Known codecs", "Known formats", "Known parameters", "Label", "Language", "LCCN", "Lightness", "List", "Lyrics", "Lyricist", "Menu", "mn", "Mood", "More", "ms", "MSDI", "Name", "Nationality", "New", "No", "Not yet", "OK", "One output file per input file", "Open", "Options", "Original", "Other", "Output", "Output format", "Part", "Performer", "Period", "Phone", "PlayCounter", "PlayTime", "Position", "Preferences", "Producer", "Publisher", "Quote character", "Rating", "Resolution", "s", "Save", "Season", "see below", "Set", "Setup", "Sharpness", "Sheet", "Sheet (Complete)", "Show menu", "Show toolbar", "Source", "Standard", "Stream", "Subject", "SubTrack", "Summary", "Supported formats", "Supported?", "Synopsis", "Technician", "Text", "Text - Custom", "Text (HTML)", "Text streams", "Thousands separator", "Title", "Total", "Translator", "Tree", "Tree & Text", "Unknown", "Url", "Video", "Video stream(s)", "View", "Web", "Width", "Yes", "Your system".)~";

// Pairs for terms whose text is not simply the key. In a raw literal "\r" is two characters, a
// backslash and an r, while the table's text ends in a real carriage return; the reader must turn
// one into the other for the comparison to hold, and the words after that closing quote are no
// part of the text. Keys may contain blanks, commas, colons and brackets, as in "Shell extension,
// folder", so only quotes mark where they end. Words between percent signs, such as %Version%, are
// kept literally. Two keys may share a text, as both "Commercial name" entries do.
const char* const Language_Texts = R"~("About_Hint" "How to contact me and find last version"; "ActiveFormatDescription" "Active Format Description"; "ActiveFormatDescription_MuxingMode" "Active Format Description, Muxing mode"; "Actor_Character" "Character played"; "Added_Date" "Added date"; "Album_ReplayGain_Gain" "Album replay gain"; "Album_ReplayGain_Peak" "Album replay gain peak"; "Alignment_Aligned" "Aligned on interleaves"; "Alignment_Split" "Split accross interleaves"; "Archival_Location" "Archival location"; "AspectRatio" "Aspect ratio"; "At least one file" "(You must at least open one file)"; "Audio stream(s)" "Audio streams"; "Audio_Codec_List" "Audio codecs"; "Audio_No" "No audio"; "Audio1" "First audio stream"; "Audio2" "Second audio stream"; "AudioCount" "Count of audio streams"; "Basic_Note" "Note : for more information about this file, you must select a different view (Sheet, Tree...)"; "BitDepth" "Bit depth"; "BitRate" "Bit rate"; "BitRate_Maximum" "Maximum bit rate"; "BitRate_Minimum" "Minimum bit rate"; "BitRate_Mode" "Bit rate mode"; "BitRate_Mode_CBR" "Constant"; "BitRate_Mode_VBR" "Variable"; "BitRate_Nominal" "Nominal bit rate"; "BitRate_Encoded" "Encoded bit rate"; "Bits-(Pixel*Frame)" "Bits/(Pixel*Frame)"; "BufferSize" "Buffer size"; "ChannelPositions" "Channel positions"; "Chapters_Codec_List" "Chapters Codecs"; "Chapters_No" "No chapters"; "ChaptersCount" "Count of chapter streams"; "CheckNewVersion" "Check for new version"; "Choose custom sheet" "Choose your desired custom sheet"; "Choose custom text" "Choose your desired custom text"; "Choose export format" "Choose your desired export format"; "Choose file(s)" "Choose the files to open"; "Choose filename" "Choose your desired filename"; "Choose language" "Choose your desired language"; "ChromaSubsampling" "Chroma subsampling"; "Codec_Description" "Codec description"; "Codec_Info" "Details for codec"; "Codec_Settings" "Codec settings"; "Codec_Settings_PacketBitStream" "Codec settings, Packet bitstream"; "Codec_Settings_BVOP" "Codec settings, BVOP"; "Codec_Settings_QPel" "Codec settings, QPel"; "Codec_Settings_GMC" "Codec settings, GMC"; "Codec_Settings_Matrix" "Codec settings, Matrix"; "Codec_Settings_Floor" "Codec settings, Floor"; "Codec_Settings_CABAC" "Codec settings, CABAC"; "Codec_Settings_Firm" "Codec settings, Firm"; "Codec_Settings_Endianness" "Codec settings, Endianness"; "Codec_Settings_Sign" "Codec settings, Sign"; "Codec_Settings_Law" "Codec settings, Law"; "Codec_Settings_ITU" "Codec settings, ITU"; "Codec_Profile" "Codec profile"; "Codec_Url" "Weblink for codec"; "CodecID" "Codec ID"; "CodecID_Description" "Description of the codec"; "ColorSpace" "Color space"; "colour_primaries" "Color primaries"; "CommissionedBy" "Commissioned by"; "CompleteName" "Complete name"; "Compression_Mode" "Compression mode"; "Compression_Mode_Lossless" "Lossless"; "Compression_Mode_Lossy" "Lossy"; "Compression_Ratio" "Compression ratio"; "CoProducer" "Coproducer"; "CostumeDesigner" "Costume designer"; "Cover_Datas" "Cover datas"; "Cover_Description" "Cover description"; "Cover_Mime" "Cover MIME"; "Cover_Type" "Cover type"; "Cropped" "Crop dimensions"; "Delay_Source" "Delay, origin"; "Delay_Source_Container" "Container"; "Delay_Source_Stream" "Raw stream"; "Digitized_Date" "Digitized date"; "DirectorOfPhotography" "Director of photography"; "DisplayAspectRatio" "Display aspect ratio"; "DisplayAspectRatio_Original" "Original display aspect ratio"; "DistributedBy" "Distributed by"; "DotsPerInch" "Dots per inch"; "Duration_End" "End time"; "Duration_Start" "Start time"; "EditedBy" "Edited by"; "EMail" "E-Mail"; "Encoded_Application" "Writing application"; "Encoded_Date" "Encoded date"; "Encoded_Library" "Writing library"; "Encoded_Library_Settings" "Encoding settings"; "Encoded_Original" "Original support"; "EncodedBy" "Encoded by"; "EPG_Positions" "EPG positions (internal)"; "Error_File" "Error while reading file"; "ExecutiveProducer" "Executive producer"; "Exit_Hint" "Quit the program"; "Export_Hint" "Export in a customized format"; "Extensions" "Extensions usually used"; "File_Append" "Append to the existing file (Warning : be careful to have the same parameters)"; "File_Created_Date" "File creation date"; "File_Created_Date_Local" "File creation date (local)"; "File_Hint" "Select a multimedia file to examine"; "File_Modified_Date" "File last modification date"; "File_Modified_Date_Local" "File last modification date (local)"; "FileExtension" "File extension"; "FileName" "File name"; "FileSize" "File size"; "Folder (R)_Hint" "Select a folder to examine (with all folders recursively)"; "Folder_Hint" "Select a folder to examine"; "FolderName" "Folder name"; "Format_Commercial" "Commercial name"; "Format_Commercial_IfAny" "Commercial name"; "Format_Description" "Format description"; "Format_Info" "Details for format"; "Format_Profile" "Format profile"; "Format_Settings" "Format settings"; "Format_Settings_PacketBitStream" "Format settings, Packet bitstream"; "Format_Settings_BVOP" "Format settings, BVOP"; "Format_Settings_QPel" "Format settings, QPel"; "Format_Settings_GMC" "Format settings, GMC"; "Format_Settings_Matrix" "Format settings, Matrix"; "Format_Settings_Matrix_Custom" "Custom"; "Format_Settings_Matrix_Default" "Default"; "Format_Settings_Floor" "Format settings, Floor"; "Format_Settings_CABAC" "Format settings, CABAC"; "Format_Settings_Firm" "Format settings, Firm"; "Format_Settings_Endianness" "Format settings, Endianness"; "Format_Settings_RefFrames" "Format settings, ReFrames"; "Format_Settings_Sign" "Format settings, Sign"; "Format_Settings_Law" "Format settings, Law"; "Format_Settings_ITU" "Format settings, ITU"; "Format_Settings_SBR" "Format settings, SBR"; "Format_Settings_PS" "Format settings, PS"; "Format_Settings_Pulldown" "Format settings, Pulldown"; "Format_Settings_Mode" "Mode"; "Format_Settings_FrameMode" "Frame mode"; "Format_Settings_Emphasis" "Emphasis"; "Format_Settings_ModeExtension" "Mode extension"; "Format_Settings_GOP" "Format settings, GOP"; "Format_Version" "Format version"; "Format_Url" "Weblink for format"; "FrameCount" "Frame count"; "FrameRate" "Frame rate"; "FrameRate_Mode" "Frame rate mode"; "FrameRate_Mode_CFR" "Constant"; "FrameRate_Mode_VFR" "Variable"; "FrameRate_Minimum" "Minimum frame rate"; "FrameRate_Nominal" "Nominal frame rate"; "FrameRate_Maximum" "Maximum frame rate"; "FrameRate_Original" "Original frame rate"; "Go to WebSite" "Go to website"; "Header file" "Create a header file"; "Height_Original" "Original height"; "Image stream(s)" "Image streams"; "Image_Codec_List" "Codecs Image"; "ImageCount" "Count of image streams"; "Interlaced_Interlaced" "Interlaced"; "Interlaced_TFF" "Top Field First"; "Interlaced_BFF" "Bottom Field First"; "Interlaced_PPF" "Progressive"; "Interlaced_Progressive" "Progressive"; "Interleave_Duration" "Interleave, duration"; "Interleave_Preload" "Interleave, preload duration"; "Interleave_VideoFrames" "Interleave, duration"; "InternetMediaType" "Internet media type"; "Language_More" "Language, more info"; "Language_Info" "Language info"; "LawRating" "Law rating"; "Library" "Muxing library"; "Mastered_Date" "Mastered date"; "MasteredBy" "Mastered by"; "matrix_coefficients" "Matrix coefficients"; "Quorvinta_About" "Supply very detailled information\r" followed by a carriage return; "Menu stream(s)" "Menu streams"; "Menu_Codec_List" "Menu codecs"; "Menu_No" "No menu"; "MenuCount" "Count of menu streams"; "Menu_Hint" "More possibilities"; "MenuID" "Menu ID"; "Movie" "Movie name"; "MusicBy" "Music by"; "MuxingMode" "Muxing mode"; "MuxingMode_MoreInfo" "Muxing mode, more info"; "MuxingMode_PackedBitstream" "Packed bitstream"; "NetworkName" "Network name"; "Newest version" "Check for new versions (requires Internet connection)"; "NewVersion_Menu" "A new version is available"; "NewVersion_Question_Title" "A new version was released!"; "NewVersion_Question_Content" "A new version (v%Version%) is available, would you like to download it?"; "NumColors" "Number of colors"; "Options_Hint" "Preferences"; "OriginalNetworkName" "Original network name"; "OriginalSourceForm" "Original source form"; "OriginalSourceMedium" "Original source medium"; "OverallBitRate" "Overall bit rate"; "OverallBitRate_Maximum" "Maximum Overall bit rate"; "OverallBitRate_Minimum" "Minimum Overall bit rate"; "OverallBitRate_Mode" "Overall bit rate mode"; "OverallBitRate_Nominal" "Nominal Overall bit rate"; "Part_Count" "Total count"; "PixelAspectRatio" "Pixel aspect ratio"; "PixelAspectRatio_Original" "Original pixel aspect ratio"; "Played_Count" "Times played"; "Played_First_Date" "First played"; "Played_Last_Date" "Last played"; "Position_Total" "Total"; "ProductionDesigner" "Production designer"; "ProductionStudio" "Production studio"; "Purchased_Date" "purchased date"; "RadioStation" "Radio station"; "Recorded_Date" "Recorded date"; "Recorded_Location" "Recorded location"; "Released_Date" "Released date"; "RemixedBy" "Remixed by"; "ReplayGain_Gain" "Replay gain"; "ReplayGain_Peak" "Replay gain peak"; "SamplingRate" "Sampling rate"; "ScanType" "Scan type"; "ScanOrder" "Scan order"; "ScreenplayBy" "Screenplay by"; "Separator_Columns" "columns separator"; "Separator_Lines" "lines separator"; "ServiceChannel" "Service channel number"; "ServiceName" "Service name"; "ServiceProvider" "Service provider"; "ServiceType" "Service type"; "Set_Count" "Set count"; "Shell extension" "Explorer extension (in Windows Explorer, right click on a file, there will be a Quorvinta option)"; "Shell extension, folder" "For folders too"; "Shell InfoTip" "Explorer Tooltip (in Windows Explorer, move the mouse over the file, info will be displayed)"; "Sort" "Sorted by"; "SamplingCount" "Samples count"; "SoundEngineer" "Sound engineer"; "Source_Duration" "Source duration"; "Source_FrameCount" "Source frame count"; "Source_SamplingCount" "Source sample count"; "Source_StreamSize" "Source stream size"; "Source_StreamSize_Encoded" "Source encoded stream size"; "Stream_MoreInfo" "More information about the stream"; "StreamCount" "Count of stream of this kind"; "StreamID" "Stream ID"; "StreamKind" "Kind of stream"; "StreamKindID" "Stream identifier"; "StreamKindPos" "Stream identifier"; "StreamSize" "Stream size"; "StreamSize_Encoded" "Encoded stream size"; "StreamSize_Proportion" "Proportion of this stream"; "SystemId" "Id"; "Tagged_Application" "Tagging application"; "Tagged_Date" "Tagged date"; "TermsOfUse" "Terms of use"; "Text stream(s)" "Text streams"; "Text_Codec_List" "Text codecs"; "Text_No" "No text"; "Text1" "First text stream"; "Text2" "Second text stream"; "Text3" "Third text stream"; "TextCount" "Count of text streams"; "ThanksTo" "Thanks to"; "Title_More" "Title, more info"; "TimeZone" "Timezone"; "Track" "Track name"; "Track_Count" "Track count"; "transfer_characteristics" "Transfer characteristics"; "UniqueID" "Unique ID"; "Video_Codec_List" "Codecs Video"; "Video_Delay" "Delay relative to video"; "Video_No" "No video"; "Video0_Delay" "Video0 delay"; "Video1" "First video stream"; "VideoCount" "Count of video streams"; "View_Hint" "Change the means of viewing information"; "Warning : more streams in the files" "Warning : there are more streams in the files"; "WebSite_Audio" "Go to the web site of this audio codec"; "WebSite_Audio_More" "Go to the web site (%Url%) to find this audio codec"; "WebSite_General" "Go to the web site of a player for this file"; "WebSite_General_More" "Go to the web site of a player for this file"; "WebSite_Text" "Go to the web site of this text codec"; "WebSite_Text_More" "Go to the web site (%Url%) to find this text codec"; "WebSite_Video" "Go to the web site of this video codec"; "WebSite_Video_More" "Go to the web site (%Url%) to find this video codec"; "Width_Original" "Original width"; "WriteMe" "Write mail to author"; "WriteToTranslator" "Write to translator"; "Written_Date" "Written date"; "Written_Location" "Written location"; "WrittenBy" "Written by"; "ZZ_Automatic_Percent" "100"; "ZZ_AutomaticLanguage_Percent" "100".)~";

// Has 65 rows, so the table must have 66 with its source note. Keys are build numbers in rising
// numeric order; sorted as text, "1009" would come before "413". The version does not always rise
// with the build: "696" is a 5.0.5 beta, and "740" after it is 5.0.3. Several builds can share a
// version, and some have only a range, such as ">5.3.0, <5.9.0". Dates start with "UTC " and may
// stop at the month. Seven rows have no date, "1429", "1438", "2075", "2306", "2309", "2318" and
// "2521", which is the number the look-up test expects.
const char* const DivX_Builds = R"~(| Key | Version | Date |
|---|---|---|
| "413" | "5.0.0" | "UTC 2002-03-04" |
| "450" | "5.0.1" | "UTC 2002-04-09" |
| "481" | "5.0.2" | "UTC 2002-05-16" |
| "484" | "5.0.2" | "UTC 2002-05-16" |
| "487" | "5.0.2" | "UTC 2002-05-16" |
| "696" | "5.0.5 Beta(Tahanea)" | "UTC 2003-01" |
| "740" | "5.0.3" | "UTC 2003-01-24" |
| "795" | "5.0.4 Beta1or2(Schizo)" | "UTC 2003-01" |
| "804" | "5.0.4 Beta3(Schizo)" | "UTC 2003-01" |
| "814" | "5.0.4 Beta4(Schizo)" | "UTC 2003-01" |
| "822" | "5.0.4" | "UTC 2003-04-17" |
| "830" | "5.0.5" | "UTC 2003-04-24" |
| "894" | "5.0.5 Kauehi" | "UTC 2003-07-02" |
| "922" | "5.1.0 Beta1(Manihi)" | "UTC 2003-07-26" |
| "936" | "5.1.0 Beta2(Kaukura)" | "UTC 2003-08-02" |
| "959" | "5.1.0" | "UTC 2003-09-02" |
| "985" | "5.1.0 (HD?)" | "UTC 2003-10" |
| "1009" | "5.1.1 Beta1" | "UTC 2003-10-21" |
| "1025" | "5.1.1 Beta2" | "UTC 2003-11" |
| "1031" | "5.1.1 (Maupiti)" | "UTC 2003-11-19" |
| "1263" | "5.2.0" | "UTC 2004-07-15" |
| "1272" | "5.2.0 (DrDivX 105)" | "UTC 2004-07-17" |
| "1307" | "5.2.1 Alpha" | "UTC 2004-09-08" |
| "1314" | "5.2.1 Beta" | "UTC 2004-09-08" |
| "1328" | "5.2.1 (WaffleDay)" | "UTC 2004-09-08" |
| "1338" | "5.2.1 (DrDivX 106)" | "UTC 2004-09-08" |
| "1394" | "5.3.0 Plasma Alpha (Tritium)" | "UTC 2004-09-08" |
| "1408" | "5.3.0 Plasma Alpha (CoreBurn)" | "UTC 2004-10" |
| "1429" | ">5.3.0, <5.9.0" |  |
| "1438" | ">5.3.0, <5.9.0" |  |
| "1453" | "5.9.0 Fusion (InertialConfinement)" | "UTC 2005-01" |
| "1461" | "5.9.0 Fusion (HiggsBoson)" | "UTC 2005-01" |
| "1528" | "5.9.0 Fusion (HiggsBoson)" | "UTC 2005-03-05" |
| "1571" | "6.0.0" | "UTC 2005-06-15" |
| "1594" | "6.0.0 (DivX Converter1.0)" | "UTC 2005-06" |
| "1599" | "6.0.0 Helium" | "UTC 2005-06" |
| "1612" | "6.0.0 Helium (GodFatherOfSoul)" | "UTC 2005-06-15" |
| "1697" | "6.0.3 Fusion (ThermonuclearFusion)" | "UTC 2005-10-18" |
| "1737" | "He-3 (TwinTurbocharger)" | "UTC 2005-12" |
| "1786" | "6.1.0" | "UTC 2005-12-12" |
| "1828" | "6.1.1" | "UTC 2006-02-01" |
| "1893" | "6.2.0 Beta1" | "UTC 2006-03-25" |
| "1910" | "6.2.0" | "UTC 2006-04-11" |
| "1913" | "6.2.1" | "UTC 2006-04" |
| "1915" | "6.2.1 Patch1Beta" | "UTC 2006-04" |
| "1920" | "6.2.2" | "UTC 2006-04-26" |
| "1977" | "6.2.5" | "UTC 2006-06-16" |
| "1988" | "6.2.5" | "UTC 2006-07" |
| "2075" | ">6.2.5, <6.4.0" |  |
| "2081" | "6.4.0 Beta1" | "UTC 2006-09-27" |
| "2086" | "6.4.0" | "UTC 2006-10-03" |
| "2201" | "6.5.0" | "UTC 2006-12" |
| "2207" | "6.5.1" | "UTC 2007-03" |
| "2292" | "6.6.0" | "UTC 2007-05-04" |
| "2306" | "6.6.1" |  |
| "2309" | "6.6.1" |  |
| "2318" | "6.6.1.4" |  |
| "2396" | "6.7 Beta" | "UTC 2007-08-26" |
| "2432" | "6.7.0" | "UTC 2007-09-20" |
| "2510" | "6.8.0" | "UTC 2007-12-04" |
| "2521" | "6.8.0 Converter 6.6" |  |
| "2559" | "6.8.2" | "UTC 2008-05-17" |
| "2676" | "6.8.3-6.8.4" | "UTC 2008-06-07" |
| "2816" | "6.8.5" | "UTC 2009-08-20" |
| "2851" | "6.8.5" | "UTC 2009-08-20" |)~";

// Builds 1 to 50 without a gap and then 55, so 51 rows, or 52 in the table with the source note.
// Builds 51 to 54 have no row, which means that a build number cannot be used as an index. For the
// first twenty the version is the build number with two digits after "0.0.", so "7" gives
// "0.0.07"; from "21" on there is no such rule, and "44" is 1.1.1 although "43" is 1.2.0SMP. The
// rows without a date are "48", "49" and "55", the three that the test counts.
const char* const XviD_Builds = R"~(| Key | Version | Date |
|---|---|---|
| "1" | "0.0.01" | "UTC 2002-10-17" |
| "2" | "0.0.02" | "UTC 2002-10-30" |
| "3" | "0.0.03" | "UTC 2002-12-09" |
| "4" | "0.0.04" | "UTC 2003-01" |
| "5" | "0.0.05" | "UTC 2003-01-11" |
| "6" | "0.0.06" | "UTC 2003-01-12" |
| "7" | "0.0.07" | "UTC 2003-01-13" |
| "8" | "0.0.08" | "UTC 2003-01-14" |
| "9" | "0.0.09" | "UTC 2003-03-25" |
| "10" | "0.0.10" | "UTC 2003-06-09" |
| "11" | "0.0.11" | "UTC 2003-06-09" |
| "12" | "0.0.12" | "UTC 2003-06-11" |
| "13" | "0.0.13" | "UTC 2003-06-11" |
| "14" | "0.0.14" | "UTC 2003-06-28" |
| "15" | "0.0.15" | "UTC 2003-07-28" |
| "16" | "0.0.16" | "UTC 2003-07-28" |
| "17" | "0.0.17" | "UTC 2003-08-06" |
| "18" | "0.0.18" | "UTC 2003-09-04" |
| "19" | "0.0.19" | "UTC 2003-09-28" |
| "20" | "0.0.20" | "UTC 2003-10-09" |
| "21" | "1.0.0 Beta1 (Aloha)" | "UTC 2003-11-29" |
| "22" | "1.0.0 Beta1.5" | "UTC 2003-12-03" |
| "23" | "1.0.0 Beta2 (Ciao)" | "UTC 2003-12-06" |
| "24" | "1.0.0 Beta2.5" | "UTC 2003-12-18" |
| "25" | "1.0.0 Beta3 (Selam)" | "UTC 2003-12-27" |
| "26" | "1.0.0 RC1 (Niltze)" | "UTC 2004-01-26" |
| "27" | "1.0.0 RC1b" | "UTC 2004-01-30" |
| "28" | "1.0.0 RC2 (Jambo)" | "UTC 2004-02-01" |
| "29" | "1.0.0 RC3 (Nihao)" | "UTC 2004-03-22" |
| "30" | "1.0.0 RC4 (Hola)" | "UTC 2004-04-05" |
| "31" | "1.0.0 RC4b" | "UTC 2004-04-15" |
| "32" | "1.0.0 RC4c" | "UTC 2004-05-02" |
| "33" | "1.0.0 RC4d" | "UTC 2004-05-03" |
| "34" | "1.0.0" | "UTC 2004-05-09" |
| "35" | "1.0.1" | "UTC 2004-06-05" |
| "36" | "1.0.2" | "UTC 2004-08-29" |
| "37" | "1.0.3" | "UTC 2004-12-20" |
| "38" | "1.1.0 Beta1" | "UTC 2005-01-16" |
| "39" | "1.1.0 Beta2" | "UTC 2005-04-04" |
| "40" | "1.1.0 RC" | "UTC 2005-11-22" |
| "41" | "1.1.0" | "UTC 2005-11-22" |
| "42" | "1.2.0.dev42" | "UTC 2005-12" |
| "43" | "1.2.0SMP" | "UTC 2006-01-08" |
| "44" | "1.1.1" | "UTC 2006-07-10" |
| "45" | "1.2.0.dev45" | "UTC 2006-07-10" |
| "46" | "1.1.2" | "UTC 2006-11-01" |
| "47" | "1.2.0.dev47" | "UTC 2006-11-01" |
| "48" | "1.2.0.dev48" |  |
| "49" | "1.2.0.dev49" |  |
| "50" | "1.2.1" | "UTC 2008-12-04" |
| "55" | "1.3.0.dev55" |  |)~";

// The key is the complete vendor text, with brackets, dates and remarks, and it has to match in
// full: two keys contain 20020717 and differ only in the builder's name and the remark. Case is
// kept, so "gtune 1" in one key and "GTune 2" in the next are both right as written. The date cell
// repeats the first date in the key: 20010615 becomes "UTC 2001-06-15". Where a key has two dates,
// as in "[20050709] (based on aoTuV b4 [20050617])", the first one counts and the second belongs
// to the base. All 29 rows have a date.
const char* const Vorbis_Vendors = R"~(| Key | Version | Date |
|---|---|---|
| "Xiphophorus libVorbis I 20000508" | "1.0 Beta 1/2" | "UTC 2000-05-08" |
| "Xiphophorus libVorbis I 20001031" | "1.0 Beta 3" | "UTC 2000-10-31" |
| "Xiphophorus libVorbis I 20010225" | "1.0 Beta 4" | "UTC 2001-02-25" |
| "Xiphophorus libVorbis I 20010615" | "1.0 RC1" | "UTC 2001-06-15" |
| "Xiphophorus libVorbis I 20010813" | "1.0 RC2" | "UTC 2001-08-13" |
| "Xiphophorus libVorbis I 20010816 (gtune 1)" | "1.0 RC2 (GTune 1)" | "UTC 2001-08-16" |
| "Xiphophorus libVorbis I 20011014 (GTune 2)" | "1.0 RC2 (GTune 2)" | "UTC 2001-10-14" |
| "Xiphophorus libVorbis I 20011217" | "1.0 RC3" | "UTC 2001-12-17" |
| "Xiphophorus libVorbis I 20011231" | "1.0 RC3" | "UTC 2001-12-31" |
| "Xiph.Org libVorbis I 20020717" | "1.0" | "UTC 2002-07-17" |
| "Xiph.Org/Sjeng.Org libVorbis I 20020717 (GTune 3, beta 1)" | "1.0 (GTune 3 Beta 1)" | "UTC 2002-07-17" |
| "Xiph.Org libVorbis I 20030308" | "1.0.1 (CVS)" | "UTC 2003-03-08" |
| "Xiph.Org libVorbis I 20030909" | "1.0.1" | "UTC 2003-09-09" |
| "Xiph.Org/Sjeng.Org libVorbis I 20030909 (GTune 3, beta 2) EXPERIMENTAL" | "1.0 (GTune 3 Beta 2)" | "UTC 2003-09-09" |
| "Xiph.Org libVorbis I 20031230 (1.0.1)" | "1.0.1 (CVS)" | "UTC 2003-12-30" |
| "Xiph.Org/Sjeng.Org libVorbis I 20031230 (GTune 3, beta 2)" | "1.0.1 (GTune 3 Beta 2)" | "UTC 2003-12-30" |
| "AO aoTuV b2 [20040420] (based on Xiph.Org's 1.0.1)" | "Beta 2" | "UTC 2004-04-20" |
| "Xiph.Org libVorbis I 20040629" | "1.1" | "UTC 2004-06-29" |
| "Xiph.Org libVorbis I 20040920" | "1.1 (with impulse_trigger_profile)" | "UTC 2004-09-20" |
| "AO aoTuV b3 [20041120] (based on Xiph.Org's libVorbis)" | "Beta 3" | "UTC 2004-11-20" |
| "Xiph.Org libVorbis I 20050304" | "1.1.1/1.1.2" | "UTC 2005-03-04" |
| "AO aoTuV b4 [20050617] (based on Xiph.Org's libVorbis)" | "Beta 4" | "UTC 2005-06-17" |
| "BS Lancer [20050709] (based on aoTuV b4 [20050617])" | "(aoTuV Beta 4)" | "UTC 2005-07-09" |
| "AO aoTuV b4a [20051105] (based on Xiph.Org's libVorbis)" | "Beta 4.5" | "UTC 2005-11-05" |
| "AO aoTuV b4b [20051117] (based on Xiph.Org's libVorbis)" | "Beta 4.51" | "UTC 2005-11-17" |
| "BS Lancer [20051121] (based on aoTuV b4b [20051117])" | "(aoTuV Beta 4.51)" | "UTC 2005-11-21" |
| "AO aoTuV pre-beta5 [20060321] (based on Xiph.Org's libVorbis)" | "Beta 5 (preBeta)" | "UTC 2006-03-21" |
| "AO aoTuV b5 [20061024] (based on Xiph.Org's libVorbis)" | "Beta 5" | "UTC 2006-10-24" |
| "Xiph.Org libVorbis I 20070622" | "1.2" | "UTC 2007-06-22" |)~";

} // namespace Builtin_Table_Expected
