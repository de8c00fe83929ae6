#include "parsers/image_archive/File_Zip.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Local_File_Header = 0x04034B50;
constexpr std::uint32_t Archive_Extra_Data = 0x08064B50;
constexpr std::uint32_t Digital_Signature = 0x05054B50;
constexpr std::uint32_t Central_Directory_Header = 0x02014B50;
constexpr std::uint32_t End_Of_Central_Directory = 0x06054B50;
constexpr std::uint32_t Zip64_End_Record = 0x06064B50;
constexpr std::uint32_t Zip64_End_Locator = 0x07064B50;

constexpr std::uint64_t End_Record_Bytes = 22;  // without its comment
constexpr std::uint64_t Zip64_Record_Fixed = 44; // the record's fields after its size

} // namespace

std::uint16_t File_Zip::U16_At(std::uint64_t offset) const
{
    const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor + offset;
    return std::uint16_t(p[0] | p[1] << 8);
}

std::uint32_t File_Zip::U32_At(std::uint64_t offset) const
{
    return U16_At(offset) | std::uint32_t(U16_At(offset + 2)) << 16;
}

std::uint64_t File_Zip::U64_At(std::uint64_t offset) const
{
    return U32_At(offset) | std::uint64_t(U32_At(offset + 4)) << 32;
}

bool File_Zip::Check_File_Header()
{
    if (Element_Length < 4)
        return false;
    if (U32_At(0) != Local_File_Header) {
        Refuse_Format();
        return false;
    }
    Confirm_Format();
    // Named at once: the jump below skips every local file header.
    Put_Field_Named(Stream_General, 0, "Format", u"ZIP");
    Current_Signature = 0;
    Local_File_Step = 0;
    End_Record_Seen = false;
    // The place of an end-of-central-directory record without comment.
    if (Input_Size != All_Ones && Input_Size >= End_Record_Bytes)
        Jump_To_Offset(Input_Size - End_Record_Bytes);
    return true;
}

void File_Zip::End_Walk()
{
    Walk_Ended = true;
    Pass_Rest_Of_Element();
    Enough_Seen();
}

void File_Zip::On_Raw_Buffer()
{
    if (Walk_Ended) {
        Pass_Rest_Of_Element();
        return;
    }
    while (!Is_Done() && !Walk_Ended) {
        if (Current_Signature == 0) {
            if (Held() < 4)
                return;
            Current_Signature = U32_At(0);
        }
        const std::uint64_t record_start = Element_Cursor;
        bool complete;
        switch (Current_Signature) {
        case Local_File_Header: complete = Read_Local_File(); break;
        case Archive_Extra_Data: complete = Read_Archive_Extra_Data(); break;
        case Digital_Signature: complete = Read_Digital_Signature(); break;
        case Central_Directory_Header: complete = Read_Central_Directory_Header(); break;
        case End_Of_Central_Directory: complete = Read_End_Of_Central_Directory(); break;
        case Zip64_End_Record: complete = Read_Zip64_End_Record(); break;
        case Zip64_End_Locator: complete = Read_Zip64_End_Locator(); break;
        default:
            End_Walk();
            return;
        }
        if (Current_Entry().Waiting) {
            // Cut by the buffer end after all: read again from its start.
            Current_Entry().Waiting = false;
            Element_Cursor = record_start;
            return;
        }
        if (!complete || Jump_Pending() || Walk_Ended)
            return;
        Current_Signature = 0;
    }
}

bool File_Zip::Read_Local_File()
{
    if (Local_File_Step == 0) {
        if (Held() < 30 || Held() < 30 + std::uint64_t(U16_At(26)) + U16_At(28))
            return false;
        std::uint16_t flags, method, name_length, extra_length;
        Push_Element();
        Pass_Bytes(4); // signature
        Pass_Bytes(2); // version needed
        Take_U16_LE(flags);
        Take_U16_LE(method);
        Pass_Bytes(2); // time
        Pass_Bytes(2); // date
        Pass_Bytes(4); // CRC-32
        Take_U32_LE(Compressed_Size);
        Pass_Bytes(4); // uncompressed size
        Take_U16_LE(name_length);
        Take_U16_LE(extra_length);
        Pass_Bytes_Strict(name_length);
        Pass_Bytes_Strict(extra_length);
        const bool sound = Current_Element_Is_Sound();
        Pop_Element();
        if (!sound)
            return false;
        Has_Data_Descriptor = (flags & 0x0008) != 0;
        // The format was named at recognition; the header adds nothing.
        Local_File_Step = 2;
        // The data, which may lie past the buffer.
        if (Compressed_Size > Held()) {
            Jump_To_Offset(Sat_Add(Sat_Add(Input_Position(), Element_Cursor), Compressed_Size));
            return false;
        }
        Element_Cursor += Compressed_Size;
    }
    if (Has_Data_Descriptor) {
        if (Held() < 12)
            return false;
        Element_Cursor += 12; // CRC-32, compressed and uncompressed sizes
    }
    Local_File_Step = 0;
    return true;
}

bool File_Zip::Read_Archive_Extra_Data()
{
    if (Held() < 8 || Held() - 8 < U32_At(4))
        return false;
    std::uint32_t length;
    Push_Element();
    Pass_Bytes(4);
    Take_U32_LE(length);
    Pass_Bytes_Strict(length);
    Pop_Element();
    return true;
}

bool File_Zip::Read_Digital_Signature()
{
    if (Held() < 6 || Held() - 6 < U16_At(4))
        return false;
    std::uint16_t length;
    Push_Element();
    Pass_Bytes(4);
    Take_U16_LE(length);
    Pass_Bytes_Strict(length);
    Pop_Element();
    return true;
}

bool File_Zip::Read_Central_Directory_Header()
{
    if (Held() < 46 || Held() - 46 < std::uint64_t(U16_At(28)) + U16_At(30) + U16_At(32))
        return false;
    std::uint16_t made_by, flags, method, name_length, extra_length, comment_length;
    Push_Element();
    Pass_Bytes(4);
    Take_U16_LE(made_by);
    Pass_Bytes(2); // version needed
    Take_U16_LE(flags);
    Take_U16_LE(method);
    Pass_Bytes(2); // time
    Pass_Bytes(2); // date
    Pass_Bytes(4); // CRC-32
    Pass_Bytes(4); // compressed size
    Pass_Bytes(4); // uncompressed size
    Take_U16_LE(name_length);
    Take_U16_LE(extra_length);
    Take_U16_LE(comment_length);
    Pass_Bytes(2); // disk number
    Pass_Bytes(2); // internal attributes
    Pass_Bytes(4); // external attributes
    Pass_Bytes(4); // local header offset
    Pass_Bytes_Strict(name_length);
    Pass_Bytes_Strict(extra_length);
    Pass_Bytes_Strict(comment_length);
    Pop_Element();
    return true;
}

bool File_Zip::Read_End_Of_Central_Directory()
{
    if (Held() < End_Record_Bytes || Held() - End_Record_Bytes < U16_At(20))
        return false;
    std::uint32_t directory_offset;
    std::uint16_t comment_length;
    Push_Element();
    Pass_Bytes(4);
    Pass_Bytes(8); // disk numbers and entry counts
    Pass_Bytes(4); // central directory size
    Take_U32_LE(directory_offset);
    Take_U16_LE(comment_length);
    Pass_Bytes_Strict(comment_length);
    Pop_Element();
    if (!End_Record_Seen) {
        End_Record_Seen = true;
        Jump_To_Offset(directory_offset);
    }
    return true;
}

bool File_Zip::Read_Zip64_End_Record()
{
    if (Held() < 12)
        return false;
    const std::uint64_t record_size = U64_At(4);
    if (record_size < Zip64_Record_Fixed) {
        // Smaller than its own fields: the record is not trusted, and nothing after it
        // can be placed.
        End_Walk();
        return false;
    }
    if (Held() - 12 < record_size)
        return false;
    std::uint16_t made_by;
    Push_Element();
    Pass_Bytes(4);
    Pass_Bytes(8); // record size
    Take_U16_LE(made_by);
    Pass_Bytes(2);  // version needed
    Pass_Bytes(4);  // disk number
    Pass_Bytes(4);  // disk of the central directory
    Pass_Bytes(32); // entry counts, directory size and offset
    Pass_Bytes_Strict(record_size - Zip64_Record_Fixed); // extensible data
    Pop_Element();
    return true;
}

bool File_Zip::Read_Zip64_End_Locator()
{
    if (Held() < 20)
        return false;
    Element_Cursor += 20; // signature, disk, end record offset, disk count
    return true;
}

} // namespace QuorvintaLib
