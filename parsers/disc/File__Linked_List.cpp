#include "parsers/disc/File__Linked_List.h"

#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

File__Linked_List::File__Linked_List()
{
    // The list is read whole by the header test: no pause after acceptance, the pause
    // of next-packet mode comes from the entries' packets.
    No_Pause_On_Accept = true;
}

// The nested analyses go with the list, before the framework part.
File__Linked_List::~File__Linked_List() { Linked.reset(); }

void File__Linked_List::On_Conclude()
{
    if (Linked)
        Linked->Process_References();
}

int File__Linked_List::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    return Linked ? Linked->Seek(method, value, stream_id) : 0;
}

void File__Linked_List::Accept_List(const char16_t* format)
{
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", WideText(format));
    if (Config && !Linked)
        Linked = std::make_unique<File__Linked_Files>(*this, *Config);
}

void File__Linked_List::Add_Entry(Linked_File_Entry& entry)
{
    if (!Linked)
        return;
    Linked->Entry_List.push_back(std::move(entry));
}

std::size_t File__Linked_List::Entry_Count() const { return Linked ? Linked->Entry_List.size() : 0; }

} // namespace QuorvintaLib
