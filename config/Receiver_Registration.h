// The registration text of an event receiver, shared by the per-file receiver
// ("file_event_callbackfunction") and the global one ("event_callbackfunction").
//
// Items separated by ";": "CallBack=memory://" followed by the receiver's address,
// "UserHandle=memory://" or "UserHandler=memory://" followed by the user value, both
// in unsigned decimal of full pointer width. Prefixes are compared exactly.
#pragma once

#include "config/Event_Records.h"
#include "util/WideText.h"

namespace QuorvintaLib {

// The answer to a registration text with an item that cannot be understood.
extern const char16_t Registration_Problem_Text[];

// Applies the registration Text to Receiver and User, item by item. An empty text
// removes the receiver (null, user 0). An item of another form, or an address that
// is not a decimal number of at most 64 bits, stops at that item: the items before
// it stay applied and the answer is false. An empty number stands for 0.
bool Apply_Registration_Text(const OrnLib::WideText& Text, Event_Receiver& Receiver, void*& User);

// "CallBack=memory://" address ";UserHandler=memory://" user value, in decimal.
OrnLib::WideText Registration_Text_Of(Event_Receiver Receiver, void* User);

// Reads a decimal number of at most 64 bits: digits only, no sign, no blank. An
// empty text reads as 0. False for anything else, Value unchanged.
bool Parse_Address(std::u16string_view Text, std::uint64_t& Value);

} // namespace QuorvintaLib
