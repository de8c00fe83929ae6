// Options_PerFile: the settings of one analysis instance, reached by text key
// (Apply_Option, keys beginning "file_") or by typed accessors, the reading state
// that the instance, its reader and its parser share, the duplicate-output
// requests, and the instance's event receiver with the delivery of events.
//
// Settings are guarded by the per-file lock, each accessor holding it only for its
// own read or write. The reading state is used by the analysis instance, its reader
// and its parser under the instance's lock and is not locked here. Lock order:
// instance lock, then the per-file lock, then the global lock.
#pragma once

#include "config/Event_Records.h"
#include "util/SyncLock.h"
#include "util/TextList.h"
#include "util/WideText.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace QuorvintaLib {

// Forward targets closer than this to the file reader's read position in the same file
// are read through rather than seeked to (parsers that size their reads count on it).
constexpr std::uint64_t Read_Through_Window = 0x20000;

class Options_Global;

class Options_PerFile {
public:
    // Global: the process-wide options read by the spill rule and told about spill
    // failures; null stands for Global_Options().
    explicit Options_PerFile(Options_Global* Global = nullptr);
    ~Options_PerFile();
    Options_PerFile(const Options_PerFile&) = delete;
    Options_PerFile& operator=(const Options_PerFile&) = delete;

    // The reading state, owned here and set up again for every input opened.
    OrnLib::TextList File_Names;                    // all read as one continuous input
    std::vector<std::uint64_t> File_Sizes;
    std::uint32_t Next_Name_Index = 0;              // the open file is the one before it
    std::uint32_t Read_Buffer_Capacity = 0;
    std::uint32_t Buffer_Size_Hint = 65536;
    std::uint32_t Read_Buffer_Filled = 0;
    std::unique_ptr<std::uint8_t[]> Read_Buffer;
    bool Refeed_Buffer = false;
    bool Buffer_Refeedable = false;
    bool Growth_Seen = false;
    bool Header_Closed_Seen = false;                // the start of a growing file shows a closed header
    bool Size_Announce = false;
    std::uint64_t Names_Offset = 0;
    std::uint64_t Open_File_End = 0;
    std::uint64_t Total_Size = ~std::uint64_t(0);
    bool Frame_Pending = false;                     // a frame was delivered in next-packet mode
    bool Demux_Held = false;                        // no frame is delivered while set

    // The text dispatcher; the answer is empty on success. Values are used as given
    // ("file://" is not substituted here).
    OrnLib::WideText Apply_Option(const OrnLib::WideText& Key, const OrnLib::WideText& Value);

    // Typed accessors, each under the per-file lock.
    bool Read_IsSeekable() const;
    void Write_IsSeekable(bool Value);
    bool Read_IsSub() const;
    bool Read_IsDetectingDuration() const;
    bool Read_IsReferenced() const;
    bool Read_KeepInfo() const;
    void Write_KeepInfo(bool Value);
    void Set_KeepInfo(bool Value) { Write_KeepInfo(Value); }
    bool Read_StopAfterFilled() const;
    bool Read_StopSubStreamAfterFilled() const;
    bool Read_Audio_MergeMonoStreams() const;
    bool Read_Demux_Interleave() const;
    bool Read_ID_OnlyRoot() const;
    // "file_linkedfiles_allowurl": the media files that this input references may be
    // URLs (and the references of an input read from a URL are followed); off by
    // default, so that no name in a file makes the analysis reach out to the network.
    bool Read_LinkedFiles_AllowUrl() const;
    OrnLib::WideText Read_FileName() const;
    void Write_FileName(const OrnLib::WideText& Value);
    OrnLib::WideText Read_FileNameFormat() const;
    void Write_FileNameFormat(const OrnLib::WideText& Value);
    double Read_TimeToLive() const;
    OrnLib::WideText Read_Partial_Begin() const;
    void Write_Partial_Begin(const OrnLib::WideText& Value);
    OrnLib::WideText Read_Partial_End() const;
    void Write_Partial_End(const OrnLib::WideText& Value);
    OrnLib::WideText Read_ForceParser() const;
    void Write_ForceParser(const OrnLib::WideText& Value);
    // Where parsers write the block size they want; null when none was given.
    std::uint32_t* Read_Buffer_Size_Hint_Pointer() const;
    bool Read_Demux_ForceIds() const;
    void Write_Demux_ForceIds(bool Value);
    bool Read_Demux_PCM_20bitTo16bit() const;
    void Write_Demux_PCM_20bitTo16bit(bool Value);
    bool Read_Demux_Unpacketize() const;
    void Write_Demux_Unpacketize(bool Value);
    double Read_Demux_Rate() const;
    std::uint64_t Read_Demux_FirstDts() const;
    std::uint64_t Read_Demux_FirstFrameNumber() const;
    bool Read_Demux_InitData() const;                   // false "event", true "field"
    void Write_Demux_InitData(bool Value);
    std::string Read_Ibi() const;                       // the index bytes
    void Write_Ibi(const OrnLib::WideText& Value);      // Base64 text
    bool Read_Ibi_Create() const;
    void Write_Ibi_Create(bool Value);
    bool Read_NextPacket() const;
    void Write_NextPacket(bool Value);
    std::uint64_t Read_SubFile_StreamID() const;
    OrnLib::WideText Read_SubFile_IDs() const;
    void Write_SubFile_IDs(const OrnLib::WideText& Value);
    bool Read_ParseUndecodableFrames() const;
    bool Read_MpegTs_ForceMenu() const;
    bool Read_MpegTs_Stream_Type_Trust() const;
    bool Read_MpegTs_Atsc_Transport_Stream_Id_Trust() const;
    bool Read_MpegTs_RealTime() const;
    bool Read_Bdmv_ParseTargetedFile() const;
    bool Read_DvDif_DisableAudioIfIsInContainer() const;
    bool Read_DvDif_IgnoreTransmittingFlags() const;
    bool Read_Macroblocks_Parse() const;
    double Read_GrowingFile_Delay() const;
    void Write_GrowingFile_Delay(double Value);
    // The value stored under the lower-cased name; empty when absent.
    OrnLib::WideText Read_Curl_Option(const OrnLib::WideText& Name) const;
    std::map<OrnLib::WideText, OrnLib::WideText> Read_Curl_Options() const;
    void Write_Curl_Pair(const OrnLib::WideText& Text);
    void Write_Curl_Option(const OrnLib::WideText& Name, const OrnLib::WideText& Value);
    bool Read_Eia608_DisplayEmptyStream() const;
    void Write_Eia608_DisplayEmptyStream(bool Value);
    bool Read_Eia708_DisplayEmptyStream() const;
    void Write_Eia708_DisplayEmptyStream(bool Value);
    float Read_Progress() const;
    void Write_Progress(float Value);

    // Program filter ("file_filter").
    void Add_Filter(std::uint16_t Id);
    bool Filter_Contains(std::uint16_t Id) const;
    std::size_t Filter_Size() const;
    bool Read_Filter_Active() const;
    void Clear_Filter_Active();

    // Duplicate-output requests ("file_duplicate").
    OrnLib::WideText Add_Copy_Requests(const OrnLib::WideText& Value);
    OrnLib::WideText Copy_Request_At(std::size_t Index) const;
    std::size_t Copy_Request_Count() const;
    std::ptrdiff_t Find_Copy_Target(const OrnLib::WideText& Target) const;
    OrnLib::WideText Copy_Target_At(std::size_t Index) const;

    // Event receiver ("file_event_callbackfunction") and delivery.
    OrnLib::WideText Register_Receiver(const OrnLib::WideText& Text);
    OrnLib::WideText Receiver_Text() const;
    bool Has_Event_Receiver() const;
    // Calls the receiver, if any, with the record in place.
    void Deliver_Event(const void* Record, std::uint32_t Size);
    // Calls the receiver, if any; without one, appends the payload of a version-3
    // payload record to its spill file when the global "demux" option is on.
    void Deliver_Event_Or_Spill(const OrnLib::WideText& File_Name, const void* Record, std::uint32_t Size);
    // Sends a payload record four times, as layout versions 3, 2, 1 and 0 with their
    // sizes, through Deliver_Event_Or_Spill. The version byte of Event's word is
    // rewritten for each copy and left at 3.
    void Deliver_Payload_Event(const OrnLib::WideText& File_Name, Payload_Event& Event);

    // The spill-file name of a payload: the input name, then per level "." and the
    // level's id (hexadecimal of the level's digit count, or a four-character code
    // with "/", "\" and non-printable units made "_"), ".raw" for a level without
    // id, or ".demux" for a payload without levels.
    static OrnLib::WideText Spill_File_Name(const OrnLib::WideText& File_Name, const Payload_Event& Event);

private:
    void Spill_Payload(const OrnLib::WideText& File_Name, const Payload_Event& Event);

    Options_Global* Global;
    mutable OrnLib::SyncLock Lock;

    bool IsSeekable = true;
    bool IsSub = false;
    bool IsDetectingDuration = false;
    bool IsReferenced = false;
    bool KeepInfo = false;
    bool StopAfterFilled = false;
    bool StopSubStreamAfterFilled = false;
    bool Audio_MergeMonoStreams = false;
    bool Demux_Interleave = false;
    bool ID_OnlyRoot = false;
    bool LinkedFiles_AllowUrl = false;
    OrnLib::WideText FileName;
    OrnLib::WideText FileNameFormat;
    double TimeToLive = 0;
    OrnLib::WideText Partial_Begin;
    OrnLib::WideText Partial_End;
    OrnLib::WideText ForceParser;
    std::uintptr_t Buffer_Size_Hint_Pointer = 0;
    std::set<std::uint16_t> Filter_Ids;
    bool Filter_Active = false;
    std::vector<OrnLib::WideText> Copy_Requests;
    OrnLib::TextList Copy_Targets;
    bool Demux_ForceIds = false;
    bool Demux_PCM_20bitTo16bit = false;
    bool Demux_Unpacketize = false;
    double Demux_Rate = 0;
    std::uint64_t Demux_FirstDts = ~std::uint64_t(0);
    std::uint64_t Demux_FirstFrameNumber = ~std::uint64_t(0);
    bool Demux_InitData = false;
    std::string Index_Bytes;
    bool Ibi_Create = false;
    bool NextPacket = false;
    std::uint64_t SubFile_StreamID = ~std::uint64_t(0);
    OrnLib::WideText SubFile_IDs;
    bool ParseUndecodableFrames = false;
    bool MpegTs_ForceMenu = false;
    bool MpegTs_Stream_Type_Trust = true;
    bool MpegTs_Atsc_Transport_Stream_Id_Trust = true;
    bool MpegTs_RealTime = false;
    bool Bdmv_ParseTargetedFile = true;
    bool DvDif_DisableAudioIfIsInContainer = false;
    bool DvDif_IgnoreTransmittingFlags = false;
    bool Macroblocks_Parse = false;
    double GrowingFile_Delay = 10.0;
    std::map<OrnLib::WideText, OrnLib::WideText> Curl_Options;
    bool Eia608_DisplayEmptyStream = false;
    bool Eia708_DisplayEmptyStream = false;
    Event_Receiver Receiver = nullptr;
    void* Receiver_User = nullptr;
    float Progress = 0;
};

// The nanoseconds of a "file_demux_firstdts" value: a decimal count of nanoseconds,
// or hours:minutes:seconds with an optional fraction of at most nine digits taken
// (further digits are dropped). False when the time does not fit 64 bits.
bool Parse_First_Dts(const OrnLib::WideText& Value, std::uint64_t& Nanoseconds);

} // namespace QuorvintaLib
