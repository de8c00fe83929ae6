// The per-file event receiver: registration, delivery and the demux spill files.
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "config/Receiver_Registration.h"
#include "config/Option_File.h"

#include <cstring>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;
using OrnLib::WideText;

// Receiver and Receiver_User change under the same lock that delivery holds, so a record cannot go
// out halfway through a registration. An empty answer means success; otherwise the fixed problem
// text comes back, and the items before the bad one stay in force.
WideText Options_PerFile::Register_Receiver(const WideText& Text)
{
    SyncLockHolder hold(Lock);
    if (!Apply_Registration_Text(Text, Receiver, Receiver_User))
        return Registration_Problem_Text;
    return {};
}

WideText Options_PerFile::Receiver_Text() const
{
    SyncLockHolder hold(Lock);
    return Registration_Text_Of(Receiver, Receiver_User);
}

bool Options_PerFile::Has_Event_Receiver() const
{
    SyncLockHolder hold(Lock);
    return Receiver != nullptr;
}

// The receiver runs with Lock held, so a registration from another thread waits until it returns.
// Without a receiver the record is dropped here, while Deliver_Event_Or_Spill may still write it
// to a file.
void Options_PerFile::Deliver_Event(const void* Record, std::uint32_t Size)
{
    SyncLockHolder hold(Lock);
    if (Receiver)
        Receiver(static_cast<const unsigned char*>(Record), Size, Receiver_User);
}

void Options_PerFile::Deliver_Event_Or_Spill(const WideText& File_Name, const void* Record, std::uint32_t Size)
{
    SyncLockHolder hold(Lock);
    if (Receiver) {
        Receiver(static_cast<const unsigned char*>(Record), Size, Receiver_User);
        return;
    }
    // Without a receiver only version-3 payload records go on, so that each frame
    // is written once.
    if (!Record || Size < sizeof(std::uint32_t))
        return;
    // Record is untyped, so its first word is copied out instead of being read through a cast; the
    // size test above guarantees the four bytes.
    std::uint32_t word;
    std::memcpy(&word, Record, sizeof word);
    // The size test has to pass before the cast to Payload_Event below, because a shorter record
    // would not hold the fields that the spill reads.
    if ((word & Payload_Event_Match_Mask) != Payload_Event_Word_V3 || Size < Payload_Event_Size_V3)
        return;
    if (Global->Read_Demux() == 0 || File_Name.empty())
        return;
    Spill_Payload(File_Name, *static_cast<const Payload_Event*>(Record));
}

void Options_PerFile::Deliver_Payload_Event(const WideText& File_Name, Payload_Event& Event)
{
    // One frame, four layouts: receivers written for an older layout keep working.
    SyncLockHolder hold(Lock);
    // The low byte of Event_Word carries the version, so a word ending in 03 goes out as 03, 02,
    // 01 and 00, each time with the size of that layout. Deliver_Event_Or_Spill takes Lock again
    // in this thread, so the lock has to be re-entrant.
    for (int version = 3; version >= 0; --version) {
        Event.Event_Word = (Event.Event_Word & ~std::uint32_t(0xFF)) | std::uint32_t(version);
        Deliver_Event_Or_Spill(File_Name, &Event, Payload_Event_Size(std::uint32_t(version)));
    }
    // The last pass left version 0 in the low byte; the caller gets its event back marked as
    // version 3.
    Event.Event_Word = (Event.Event_Word & ~std::uint32_t(0xFF)) | 3;
}

namespace {

// A level's text comes from the media: nothing in it may name another folder or
// carry a control character into a file name.
void Append_Safe(WideText& Name, const WideText& Level_Text)
{
    for (char16_t unit : Level_Text) {
        // Units are judged one at a time, so a surrogate pair becomes two underscores and the
        // length of the text is kept.
        bool unsafe = unit == u'/' || unit == u'\\' || unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)
                   || unit == 0xFFFD || (unit >= 0xD800 && unit <= 0xDFFF);
        Name += unsafe ? u'_' : unit;
    }
}

} // namespace

// Adds one suffix per level: "a.ts" with the ids 0x100 and 0x1234 and the digit counts 4 and 2
// becomes "a.ts.0100.34".
WideText Options_PerFile::Spill_File_Name(const WideText& File_Name, const Payload_Event& Event)
{
    WideText name = File_Name;
    std::uint32_t count = Event.Level_Count;
    // A count above 16, or one without both arrays, is treated as no levels, so the loop below
    // never reads through a null array.
    if (count > 16 || (count && (!Event.Level_Ids || !Event.Level_Id_Digits)))
        count = 0;
    if (count == 0) {
        name += u".demux";
        return name;
    }
    for (std::uint32_t level = 0; level < count; ++level) {
        std::uint8_t digits = Event.Level_Id_Digits[level];
        std::uint64_t id = Event.Level_Ids[level];
        if (digits == 0) {
            name += u".raw";
            continue;
        }
        WideText text;
        // A 64-bit id needs at most 16 hexadecimal digits, so 17 is free to select the code text,
        // which is built from the low 32 bits.
        if (digits == 17) {
            text.Format_Code4(static_cast<std::uint32_t>(id));
        } else {
            text = WideText::Text_Of_U64(id, 16);
            // Padding and cutting both happen on the left, so the lowest digits of the id are the
            // ones that survive.
            if (text.size() < digits)
                text.insert(0, digits - text.size(), u'0');
            else if (text.size() > digits)
                text.erase(0, text.size() - digits);
        }
        name += u'.';
        Append_Safe(name, text);
    }
    return name;
}

void Options_PerFile::Spill_Payload(const WideText& File_Name, const Payload_Event& Event)
{
    WideText name = Spill_File_Name(File_Name, Event);
    // A null Payload skips the append and is logged in the same way as a failed write.
    bool written = Event.Payload && Append_File_Bytes(name, Event.Payload, Event.Payload_Length);
    if (!written)
        Global->Deliver_Log_Text(WideText(u"Demux file cannot be written: ") + name, Log_Code_Demux_Write_Error);
}

} // namespace QuorvintaLib
