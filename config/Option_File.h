// Reading the file named by a "file://" option value or template cell, and
// appending to a demux spill file.
#pragma once

#include "util/WideText.h"

#include <cstddef>
#include <string>

namespace QuorvintaLib {

// Largest file an option value is taken from.
constexpr std::size_t Option_File_Limit = 16u << 20;

enum class Option_File_Result {
    Read,          // Bytes holds the whole file
    Not_Readable,  // missing, not a regular file, or a read error
    Too_Large,     // larger than Option_File_Limit
};

// Reads the whole regular file Name (UTF-8 on the file system) into Bytes. Never
// blocks on special files: only regular files are read.
Option_File_Result Read_Option_File(const OrnLib::WideText& Name, std::string& Bytes);

// Appends Count bytes to the file Name, created when missing. One attempt, no
// waiting: a demux spill that cannot be written must not stall the parse. False
// when the file cannot be opened or not every byte is written.
bool Append_File_Bytes(const OrnLib::WideText& Name, const void* Bytes, std::size_t Count);

// The answer given for a "file://" value that could not be used.
OrnLib::WideText Option_File_Problem(Option_File_Result Result, const OrnLib::WideText& Name);

} // namespace QuorvintaLib
