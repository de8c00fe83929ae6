// Reader_File: the reader of local files. It chooses the parser (by the file's
// extension through the built-in format table, else by trying every class), opens the
// file or the list of files named in the instance (read as one continuous input),
// applies the partial range, and runs the read loop: it follows the parser's wanted
// positions, reads blocks of the size the parser asks for straight into the buffer
// the parser parses in place, waits for growing files, and stops when the parser is
// done, has enough, has a frame pending in next-packet mode, or the worker is asked to
// stop.
#pragma once

#include "engine/Reader__Base.h"
#include "util/DiskFile.h"
#include "util/TextList.h"
#include "util/WideText.h"

#include <cstdint>
#include <vector>

namespace QuorvintaLib {

class Options_PerFile;

class Reader_File : public Reader__Base {
public:
    static constexpr std::uint64_t None = ~std::uint64_t(0);

    Reader_File() = default;
    ~Reader_File() override = default;

    // 1 when a parser recognised the input (or stopped for a pending frame); else the
    // answer of the trial of every class.
    int Try_Open(Quorvinta_Internal* instance, const OrnLib::WideText& name) override;
    // 0 read without recognition (or nothing read), 1 recognised and ended (or the
    // worker's stop seen), 2 a frame is pending and reading goes on at the next call.
    int Keep_Reading(Quorvinta_Internal* instance) override;
    // The instance's seek; a done parser reads again from the new position.
    int Reposition(Quorvinta_Internal* instance, int method, std::uint64_t value, std::uint64_t stream_id) override;

    // Opens the input, starts the parser the instance holds and reads; 0 when the
    // first file cannot be opened.
    int Run_Parser(const OrnLib::WideText& name, Quorvinta_Internal* instance);
    // Logs a read the system refused.
    static void Report_Read_Failure();
    // Logs the start of a wait of up to `seconds` for the open file to grow.
    static void Report_Growth_Wait(const Options_PerFile& config, std::uint64_t seconds);

    OrnLib::DiskFile File;
    std::uint32_t Last_Status = 0;       // the parser's status after the last feed
    std::uint64_t Partial_Begin = 0;     // first analysed byte of the whole input
    std::uint64_t Partial_End = None;    // end of the analysed bytes; None: no limit
    bool Open_Failed = false;            // the last Run_Parser could not open the first file

private:
    bool Trying_Classes = false;         // Try_Open is choosing the parser
    bool First_File_Kept = false;        // the first file, refused, is open for the next class
    bool Hint_Location_Given = false;    // the block size hint's location is set for this trial

    // The first block of the first file as a class of the trial read it from the first
    // byte: a later class whose first read asks for the same count gets these bytes
    // again while the file keeps the size and the write time measured at that read.
    // The kept file then stands at the position the class would have read it to
    // (Pending_Position), and is moved there only when a read or a seek needs it.
    std::vector<std::uint8_t> Head;      // empty: no head kept
    std::uint64_t Head_File_Size = 0;
    std::uint64_t Head_File_Time = 0;
    std::uint64_t Pending_Position = None; // None: the file stands where it says
    // The position of the next byte in the open file.
    std::uint64_t Open_Position();
    // The open file moved to `position`; the file closed. Neither leaves a position
    // pending.
    bool Seek_File(std::uint64_t position);
    void Release_File();
    // `count` bytes of the open file from its position into `target`: from the head
    // when they are its bytes, else read (and kept as the head when they are the first
    // block of the first file during the trial).
    std::uint32_t Read_Block(Quorvinta_Internal* instance, std::uint8_t* target, std::uint32_t count);

    // The forced parser, the parser of the extension's format, then every class.
    int Try_Classes(Quorvinta_Internal* instance, const OrnLib::WideText& name, const OrnLib::WideText& forced,
                    const OrnLib::TextList* row);
    int End_Step(Quorvinta_Internal* instance);
    // Makes the file holding the whole-input position T the open one (when it is not)
    // and leaves T as the position inside it; false when T lies beyond every file.
    bool Locate_In_Names(Quorvinta_Internal* instance, std::uint64_t& position, bool& switched);
    // Serves a wanted position of the parser (whole-input position); false when
    // reading has to stop.
    bool Go_To_Wanted(Quorvinta_Internal* instance, std::uint64_t target);
    // Opens the next names while the open file has been read to its end.
    void Open_Next_Names(Quorvinta_Internal* instance);
    // Position of the next read in the whole input.
    std::uint64_t Whole_Position(Quorvinta_Internal* instance);
    // The growing-file rules after a read.
    void Follow_Growth(Quorvinta_Internal* instance);
};

} // namespace QuorvintaLib
