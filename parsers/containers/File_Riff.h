// File_Riff: the chunk-structured files built on four-character codes: RIFF (AVI, WAVE and
// the other forms) with little-endian 32-bit sizes, RF64 (64-bit sizes from a ds64
// chunk), FORM files (AIFF, AIFC) and standard MIDI files with big-endian sizes, Wave64
// (GUID chunk ids, 64-bit sizes, 8-byte alignment), and the SMV and W3DI trailers.
//
// Every chunk header is read here; each body is dispatched by the path of chunk ids on
// the element stack (File_Riff_Dispatch.cpp). Raw audio payloads (WAVE data, AIFF sound
// data) are not buffered: their chunk is an element of its header alone, and the
// payload is cut in place into demux units before the next header, fed to the stream's
// candidate parsers, and can be seeked into.
//
// Files: File_Riff.cpp (construction, chunk headers, payload cutting, seeking),
// File_Riff_Dispatch.cpp (the dispatch table), File_Riff_Forms.cpp and
// File_Riff_Media_Forms.cpp (the smaller forms: CDDA, CMJP, CMP4, INDX, menu, MIDI,
// QLCM, rcrd, RMP3, SMV, W3DI and those named by their type alone),
// File_Riff_Wave.cpp (WAVE, RF64, Wave64), File_Riff_Aiff.cpp (AIFF, AIFC),
// File_Riff_Audio.cpp (the audio stream format), File_Riff_Video.cpp (the video, DV,
// MIDI and text stream formats), File_Riff_Avi.cpp (the AVI form and its header
// chunks), File_Riff_Avi_Index.cpp (idx1 and the OpenDML indexes),
// File_Riff_Avi_Side.cpp (stream headers, INFO items and the side chunks),
// File_Riff_Movi.cpp (movi chunks and payload units to the stream's parsers, and the
// steering through the movi lists), File_Riff_Finish.cpp (the streams at the end).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/File__Analyze.h"
#include "util/TextList.h"

namespace QuorvintaLib {

class File_DvDif;

// A four-character code as a 32-bit number, first character in the top byte.
constexpr std::uint32_t Riff_Code(const char (&c)[5])
{
    return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16
           | std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
}

// What the file says of one stream, and the parsers that may read its payload.
struct Riff_StreamRecord {
    Riff_StreamRecord() = default;
    Riff_StreamRecord(const Riff_StreamRecord&) = delete;
    Riff_StreamRecord& operator=(const Riff_StreamRecord&) = delete;
    Riff_StreamRecord(Riff_StreamRecord&&) = default;
    Riff_StreamRecord& operator=(Riff_StreamRecord&&) = default;
    ~Riff_StreamRecord() { Delete_Parsers(); }

    void Delete_Parsers() { Parsers.clear(); }

    std::vector<std::unique_ptr<File__Analyze>> Parsers; // candidates; an entry may be null
    std::uint32_t Stream_Type = 0;   // "auds", "vids", "txts", "mids", "iavs"
    std::uint32_t Handler = 0;
    std::uint32_t Scale = 0;
    std::uint32_t Rate = 0;          // a chunk's time is its number x Scale x 1e9 / Rate ns
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;
    std::uint32_t Compression = 0;   // video four-character code or audio format tag
    StreamCategory Stream_Kind = Stream_None;
    std::uint32_t Stream_Position = 0;
    std::uint32_t Avg_Bytes_Per_Sec = 0;
    std::uint32_t Packets_Seen = 0;  // frame number of the next chunk
    std::uint32_t Sample_Size = 0;   // strh sample size: not 0, a chunk holds many units
    std::uint64_t Bytes_Seen = 0;    // bytes of the stream's chunks met so far
    std::uint32_t Index_Chunk_Count = 0;
    std::uint64_t Index_Stream_Size = 0;
    std::uint64_t Index_Duration = 0;
    bool Searching_Payload = true;
    bool Chunks_Aligned = true;
    // WAVE PCM described by File_Pcm while its DTS or AES3 candidates look at the
    // samples: the values the PCM description replaced, given back when one of them
    // takes the stream over (name, value before).
    std::vector<std::pair<const char*, WideText>> Pcm_Replaced;
};

class File_Riff : public File__Analyze {
public:
    // File_Kind values.
    static constexpr std::uint32_t Kind_None = 0;
    static constexpr std::uint32_t Kind_Avi = 1;
    static constexpr std::uint32_t Kind_Wave = 2;
    static constexpr std::uint32_t Kind_Aiff = 3;
    static constexpr std::uint32_t Kind_Rmp3 = 4;

    // The stream id of a WAVE file's only stream, "00", and the element code its
    // payload units carry, "00wb".
    static constexpr std::uint32_t Wave_Stream_Id = 0x30300000;
    static constexpr std::uint32_t Wave_Unit_Code = 0x30307762;

    File_Riff();
    ~File_Riff() override;

    // ---- Framework operations ------------------------------------------------------------
    void On_Input_Start() override;
    void On_Position_Reset() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    bool Check_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    bool Return_After_End() override;
    void On_Conclude() override;

    // The record of a stream id, inserted with its defaults when missing.
    Riff_StreamRecord& Stream_At(std::uint32_t id);

    // ---- Handlers of the dispatch table ----------------------------------------------------
    // AIFF and AIFC (File_Riff_Aiff.cpp).
    void Aifc_Form();
    void Aiff_Form();
    void Aiff_Comm();
    void Aiff_Comt();
    void Aiff_Ssnd();
    void Aiff_Text_Chunk();
    // WAVE, RF64 and Wave64 (File_Riff_Wave.cpp).
    void Wave_Form();
    void Wave64_Form();
    void Wave_Fmt();
    void Wave_Ds64();
    void Wave_Fact();
    void Wave_Bext();
    void Wave_Cue();
    void Wave_Id3();
    void Wave_Data();
    // The stream format: dispatched by stream type (File_Riff_Avi.cpp), audio
    // (File_Riff_Audio.cpp), the other types (File_Riff_Video.cpp).
    void Avi_Strf();
    void Avi_Strf_Auds();
    void Avi_Strf_Auds_Mp3();
    void Avi_Strf_Auds_Aac();
    void Avi_Strf_Auds_Vorbis_Packets();
    void Avi_Strf_Auds_Vorbis_Pages();
    void Avi_Strf_Auds_Extensible(std::uint16_t channels);
    void Wave_Pcm_Byte_Order(std::uint32_t audio);
    // The payload parsers of an audio format, by its name in the RIFF codec table.
    void Add_Audio_Candidates(Riff_StreamRecord& record, const WideText& format, bool wave_pcm,
                              std::uint16_t channels);
    void Avi_Strf_Iavs();
    void Avi_Strf_Mids();
    void Avi_Strf_Txts();
    void Avi_Strf_Vids();
    void Avi_Strf_Vids_Avc();
    // Movi chunks and payload units to the stream's parsers (File_Riff_Movi.cpp).
    void Movi_Chunk();
    void Movi_Video_Chunk(Riff_StreamRecord& record);
    void Movi_Audio_Chunk(Riff_StreamRecord& record);
    void Movi_Text_Chunk(Riff_StreamRecord& record);
    // Where parsing goes on after a movi chunk, or at the start of a movi list
    // (`at_list`).
    void Movi_Next(bool at_list = false);
    void Movi_Rec_List();
    // The AVI form (File_Riff_Avi.cpp, File_Riff_Avi_Index.cpp, File_Riff_Avi_Side.cpp)
    // and the other forms (File_Riff_Forms.cpp, File_Riff_Media_Forms.cpp).
    void Avi_Form();
    void Avi_Avih();
    void Avi_Cr8r();
    void Avi_Cset();
    void Avi_Dmlh();
    void Avi_Exif_Item();
    void Avi_Gmet();
    void Avi_Goog();
    void Avi_Idx1();
    void Avi_Indx();
    void Avi_Indx_Chunks(std::uint32_t entries, std::uint32_t chunk_id);
    void Avi_Indx_Fields(std::uint32_t entries);
    void Avi_Indx_Indexes(std::uint32_t entries, std::uint32_t chunk_id);
    void Avi_Junk();
    void Avi_Md5();
    void Avi_Movi();
    void Avi_Other_Chunk();
    void Avi_Prma();
    void Avi_Strh();
    void Avi_Strl();
    void Avi_Strn();
    void Avi_Vprp();
    void Avix_Form();
    void Info_Iid3();
    void Info_Item();
    void Tdat_Tc_A();
    void Tdat_Tc_O();
    void Cadp_Form();
    void Cdda_Form();
    void Cdda_Fmt();
    void Cmjp_Form();
    void Cmp4_Form();
    void Indx_Form_Item();
    void Menu_Form();
    void Midi_Header();
    void Midi_Track();
    void Pal_Form();
    void Qlcm_Form();
    void Qlcm_Fmt();
    void Rcrd_Desc();
    void Rcrd_Form();
    void Rcrd_Pyld();
    void Rdib_Form();
    void Rmid_Form();
    void Rmmp_Form();
    void Rmp3_Data();
    void Rmp3_Form();
    void Smv_Block();
    void Smv_Header();
    void W3di_Trailer();

    // The finishing (File_Riff_Finish.cpp): a time code "hh:mm:ss:ff" as the delay of
    // every stream, under the source name given.
    void Put_Time_Code_Fields(const char* name, const WideText& text);

    // The id of AVI stream `number`: its two decimal digits as characters in the upper
    // 16 bits; from 100 on the tens character runs past '9' (':' for 10 tens...), which
    // no stream below 100 has. No_Stream_Id for a number past what a byte holds.
    static std::uint32_t Avi_Stream_Id(std::uint32_t number);
    // The number of a stream id, tens character x 10 + units character.
    static std::uint32_t Avi_Stream_Number(std::uint32_t id);
    static constexpr std::uint32_t No_Stream_Id = 0xFFFFFFFF;
    static constexpr std::uint32_t Last_Stream_Number = 2079;

    // ---- Members ---------------------------------------------------------------------------
    // Where the creating container (GXF) keeps its ancillary-data parser, which the rcrd
    // form feeds; the container owns it and may replace it.
    std::shared_ptr<File__Analyze>* Ancillary_Slot = nullptr;
    std::map<std::uint32_t, Riff_StreamRecord> Streams;
    std::uint32_t Current_Stream_Id = 0;
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> Chunk_Index; // offset: (stream id, size)
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>>::iterator Chunk_Index_Cursor;
    std::map<std::uint64_t, std::uint64_t> Index_Positions; // standard-index chunk offset: chunk id
    std::uint64_t Video_First_Offset = 0;
    std::uint64_t Video_Later_Offset = 0;
    std::uint64_t Audio_First_Offset = 0;
    std::uint64_t Audio_Later_Offset = 0;
    WideText Time_Code_Ismp;
    WideText Time_Code_A;
    WideText Time_Code_O;
    OrnLib::TextList Md5_Texts;
    std::uint64_t Ds64_Data_Size = 0xFFFFFFFF;
    std::uint64_t Ds64_Sample_Count = 0xFFFFFFFF;
    std::uint64_t Pad_Size = 0;                    // pad bytes after the body of the current chunk
    std::uint64_t Data_Start = All_Ones;           // first payload byte of data or SSND
    std::uint64_t Data_End = 0;                    // just past the payload still to be cut
    std::uint32_t Byte_Rate = 0;
    std::uint16_t Block_Align = 0;
    // Samples in a block of MS or IMA ADPCM, from the format's extension; 0 otherwise.
    std::uint16_t Samples_Per_Block = 0;
    double Demux_Rate = 25;                        // demux units per second
    double Avih_Frame_Rate = 0;
    std::uint32_t Avih_Total_Frames = 0;
    std::uint32_t Dmlh_Total_Frames = 0;
    std::uint64_t Movi_Start = All_Ones;
    std::uint64_t Movi_Size = 0;
    std::uint64_t Bext_Time_Reference = All_Ones;
    std::uint32_t Smv_Block_Size = 0;
    std::uint32_t Smv_Block_Count = 0;
    std::uint32_t Sampling_Rate = 0;
    std::uint16_t Bits_Per_Sample = 0;             // cleared by every audio format read
    // The strl lists met while the header is read; from movi on, the streams whose
    // parsers still want payload. 32 bits: a file may hold more lists than a byte counts.
    std::uint32_t Streams_Searching = 0;
    bool Has_Rec_Lists = false;
    // The index entry under Chunk_Index_Cursor lies in a later movi list, whose end the
    // parser jumped to: it is the first visited there, not passed by.
    bool Index_Entry_Ahead = false;
    bool Wants_Legacy_Index = true;
    bool Big_Endian_Sizes = false;
    bool Is_Wave64 = false;
    bool Is_Rf64 = false;
    bool Sizes_To_File_End = false;
    bool Odd_Sizes_Unpadded = false;
    bool Odd_Size_Tested = false;
    bool Resumed_After_End = false;
    std::unique_ptr<File_DvDif> Dvinfo_Parser;
    std::uint32_t File_Kind = Kind_None;

    // Kept by the chunk headers for the handlers.
    std::uint32_t Data_Size_Field = 0;             // the 32-bit size of the last data chunk header
    std::uint64_t Wave64_Data_Size = 0;            // payload bytes of the last Wave64 data chunk, within the file
    bool Aifc_Little_Endian = false;               // the AIFC compression type is "sowt"
    bool Movi_Steering = true;                     // Movi_Chunk chooses where parsing goes on
    bool Streams_Finished = false;                 // On_Conclude ran
    // Index chunks already counted: a pass that comes by one again does not count it twice.
    std::set<std::uint64_t> Indexes_Read;

private:
    bool Read_Wave64_Header(std::uint32_t id);
    void Test_Odd_Size_Padding(std::uint64_t chunk_start, std::uint64_t size);
    // One payload unit at the parse offset: its size, frame number and times; false when
    // the unit is not wholly buffered yet.
    bool Next_Unit(std::uint64_t position, std::uint64_t& size);
    void Deliver_Unit(std::uint64_t size);
    // Where the cutting starts unit `n`, and the start of the unit holding a payload byte
    // (both as Next_Unit cuts: units of a rate, else of a fixed size).
    std::uint64_t Unit_Start(std::uint64_t n) const;
    std::uint64_t Unit_Holding(std::uint64_t offset, std::uint64_t* n = nullptr) const;
    // Dispatch actions.
    void Skip_Chunk();
    void Pass_Body();
    // True when the current chunk is wholly buffered; otherwise false, and the chunk is
    // waited for when the buffer may come to hold it.
    bool Whole_Or_Wait();
    // The forms that only name their format.
    void Plain_Form();
    // The temporary parser run of the audio format: `parser` is fed nothing, concluded,
    // and its Audio stream 0 replaces the container's values in `audio`.
    void Run_Temporary_Parser(File__Analyze* parser, std::uint32_t audio);
    void Frame_Delivered_If_Pulled();
    // Every movi chunk is visited and delivered, whatever the streams still want: frame
    // delivery is asked for at parse speed 1.
    bool Delivers_Every_Chunk() const;
    // The standard index chunk met in movi or at the form level (ids "ix##" or "##ix").
    void Movi_Index_Chunk(std::uint32_t id);
    void Stop_Searching(Riff_StreamRecord& record);
    // The finishing of one stream record (File_Riff_Finish.cpp).
    void Finish_Stream(std::uint32_t id, Riff_StreamRecord& record);
    void Finish_Sub_Parser(std::uint32_t id, Riff_StreamRecord& record);
    void Finish_Index_Counts(Riff_StreamRecord& record);
    void Finish_Interleave(std::uint32_t id, Riff_StreamRecord& record);
    void Finish_Dv_Audio(File__Analyze& parser, std::uint32_t video);
    void Finish_Commercial_Names();
};

} // namespace QuorvintaLib
