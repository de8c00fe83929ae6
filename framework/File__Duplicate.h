// Duplicate outputs: while a file is analysed, a caller can have part of what a parser
// reads copied to outputs of its choice (per-file option "file_duplicate"). The hosts
// (the transport-stream and AVC parsers) derive from File__Duplicate, which hands them
// the request texts one by one, and write through Duplicate_Target, which puts blocks
// into a memory area of the caller or into a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/File__Analyze.h"
#include "util/DiskFile.h"
#include "util/WideText.h"

namespace QuorvintaLib {

class File__Duplicate : public File__Analyze {
public:
    File__Duplicate() = default;
    ~File__Duplicate() override = default;

    // Provided by each host: parses one request (its targets, beginning "file:" or
    // "memory:", and its selection keys); true when its set of outputs changed.
    virtual bool Take_Duplicate_Request(const WideText& request) = 0;

    // Hands every request added to the per-file list since the last call to
    // Take_Duplicate_Request; true when any of them changed the outputs.
    bool Poll_Duplicate_Requests();

    std::uint32_t Handled_Count = 0;  // requests of the per-file list already handed over
    std::uint8_t Outputs_Changed = 0; // a handed request changed the outputs; cleared when reported
};

// One output of duplicated bytes.
struct Duplicate_Target {
    enum Target_Kind : std::uint32_t { Kind_None = 0, Kind_Memory = 1, Kind_File = 2 };

    Duplicate_Target() = default;
    ~Duplicate_Target();
    Duplicate_Target(const Duplicate_Target&) = delete;
    Duplicate_Target& operator=(const Duplicate_Target&) = delete;

    // "memory://ADDRESS:SIZE" (decimal, full pointer width) or "file://NAME"; any other
    // text leaves the target as it is. The text must come from the caller's own option
    // call (the per-file request list, whose values are never taken from files): an
    // address is written to as it stands.
    void Set_Destination(const WideText& text);
    // Writes one block. A memory area is filled from its start; a block that does not
    // fit behind the previous ones goes to the start again, and one larger than the
    // whole area is dropped. A file is created on the first block (it must not exist
    // beforehand unless Append_Existing is set, in which case the blocks go after what
    // it holds) and every block is appended.
    void Emit_Bytes(const std::uint8_t* data, std::size_t count);
    // Closes and forgets the file.
    void Drop_File();

    std::uint32_t Host_Value = 0;
    Target_Kind Kind = Kind_None;
    std::uintptr_t Area_Address = 0;
    std::uint64_t Write_Offset = 0;
    std::uint64_t Area_Size = 0;
    WideText File_Name;
    std::unique_ptr<OrnLib::DiskFile> File; // absent until the first block for a file
    // The caller allowed writing behind an existing file of that name; when clear, a
    // file target is only ever a new file, and an existing one is left untouched.
    bool Append_Existing = false;
};

} // namespace QuorvintaLib
