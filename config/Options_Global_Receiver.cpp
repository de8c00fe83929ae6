// The global receiver and log records.
#include "config/Options_Global.h"
#include "config/Receiver_Registration.h"

#include <string>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

// Keeps one receiver function with its user value and hands log records to it, with Global_Lock
// guarding the pair in registration and delivery alike. Deliver_Log_Text builds a record from a
// text and passes it through Deliver_Log.
WideText Options_Global::Register_Receiver(const WideText& Text)
{
    SyncLockHolder hold(Global_Lock);
    if (!Apply_Registration_Text(Text, Global_Receiver, Global_Receiver_User))
        return Registration_Problem_Text;
    return {};
}

bool Options_Global::Has_Global_Receiver() const
{
    SyncLockHolder hold(Global_Lock);
    return Global_Receiver != nullptr;
}

void Options_Global::Deliver_Log(const Log_Event* Record)
{
    if (!Record)
        return;
    // The lock is held during the call as well, so no other thread can change the receiver or its
    // user value halfway.
    SyncLockHolder hold(Global_Lock);
    if (Global_Receiver)
        Global_Receiver(reinterpret_cast<const unsigned char*>(Record), sizeof(Log_Event), Global_Receiver_User);
}

void Options_Global::Deliver_Log_Text(const WideText& Text, std::uint32_t Code)
{
    std::u16string wide = Text.Copy_As_Wide();
    std::string local = Text.Encode_Local();
    Log_Event record{};
    record.Event_Word = Log_Event_Word;
    record.Log_Type = -64;
    record.Reserved_1 = 0xFFFF;
    record.Message_Code = Code;
    record.Reserved_2 = 0xFFFFFFFF;
    record.Reserved_3 = 0;
    record.Padding_1 = 0;
    // These point into the two local strings, so a receiver that needs the text later must copy it
    // before it returns.
    record.Text_Wide = wide.c_str();
    record.Text_Local = local.c_str();
    Deliver_Log(&record);
}

} // namespace QuorvintaLib
