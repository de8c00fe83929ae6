// Duplicate outputs: the request hand-over of the hosts and the two kinds of targets.
#include "framework/File__Duplicate.h"

#include <cstring>
#include <string_view>

#include "config/Options_PerFile.h"

namespace QuorvintaLib {

bool File__Duplicate::Poll_Duplicate_Requests()
{
    // The list is read anew after each request, so that requests added meanwhile are
    // handed over too.
    while (Config && Handled_Count < Config->Copy_Request_Count()) {
        const WideText request = Config->Copy_Request_At(Handled_Count);
        if (Take_Duplicate_Request(request))
            Outputs_Changed = 1;
        ++Handled_Count;
    }
    const bool changed = Outputs_Changed != 0;
    Outputs_Changed = 0;
    return changed;
}

namespace {

constexpr std::u16string_view Memory_Prefix = u"memory://";
constexpr std::u16string_view File_Prefix = u"file://";

} // namespace

Duplicate_Target::~Duplicate_Target() { Drop_File(); }

void Duplicate_Target::Set_Destination(const WideText& text)
{
    const std::u16string_view view(text);
    if (view.substr(0, Memory_Prefix.size()) == Memory_Prefix) {
        const std::size_t colon = view.find(u':', Memory_Prefix.size());
        if (colon != std::u16string_view::npos) {
            const WideText address(view.substr(Memory_Prefix.size(), colon - Memory_Prefix.size()));
            const WideText size(view.substr(colon + 1));
            Kind = Kind_Memory;
            Area_Address = std::uintptr_t(address.Parse_U64());
            Area_Size = size.Parse_U64();
            return;
        }
    }
    if (view.substr(0, File_Prefix.size()) == File_Prefix) {
        const WideText name(view.substr(File_Prefix.size()));
        // A target pointed at another file no longer writes to the one opened before.
        if (File && name != File_Name)
            Drop_File();
        Kind = Kind_File;
        File_Name = name;
    }
}

void Duplicate_Target::Emit_Bytes(const std::uint8_t* data, std::size_t count)
{
    if (!data || count == 0)
        return;
    switch (Kind) {
    case Kind_Memory: {
        if (Area_Address == 0)
            return;
        std::uint64_t length = count;
        if (Write_Offset > Area_Size || length > Area_Size - Write_Offset) {
            Write_Offset = 0;
            if (length > Area_Size)
                length = 0; // larger than the whole area: dropped
        }
        if (length)
            std::memcpy(reinterpret_cast<std::uint8_t*>(Area_Address) + Write_Offset, data, std::size_t(length));
        Write_Offset += length;
        return;
    }
    case Kind_File: {
        if (!File) {
            File = std::make_unique<OrnLib::DiskFile>();
            if (Append_Existing)
                File->Open_Path(File_Name, OrnLib::DiskFile::Mode_Append);
            else
                File->Create_New(File_Name);
        }
        // A file that could not be opened stays closed and takes nothing. Blocks are
        // written in pieces the file layer takes whole.
        while (count > 0 && File->Is_Open()) {
            const std::uint32_t piece = count > 0x40000000 ? 0x40000000u : std::uint32_t(count);
            if (File->Write_Bytes(data, piece) != piece)
                return;
            data += piece;
            count -= piece;
        }
        return;
    }
    default:
        return;
    }
}

void Duplicate_Target::Drop_File() { File.reset(); }

} // namespace QuorvintaLib
