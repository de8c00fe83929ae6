/*
 * Turns registration text into a receiver address with its user value, and back again. Applying
 * splits the text into items, matches each against a fixed prefix and hands the rest to the
 * decimal reader, whose result is cast to a pointer. No state or lock is kept here: the caller
 * passes its own variables by reference and has to guard them itself.
 */
#include "config/Receiver_Registration.h"

#include "util/TextList.h"

#include <cstdint>
#include <string_view>

namespace QuorvintaLib {

const char16_t Registration_Problem_Text[] = u"Problem during Event_CallBackFunction value parsing";

namespace {
constexpr std::u16string_view CallBack_Prefix = u"CallBack=memory://";
constexpr std::u16string_view UserHandle_Prefix = u"UserHandle=memory://";
constexpr std::u16string_view UserHandler_Prefix = u"UserHandler=memory://";
} // namespace

bool Parse_Address(std::u16string_view Text, std::uint64_t& Value)
{
    std::uint64_t v = 0;
    for (char16_t c : Text) {
        if (c < u'0' || c > u'9')
            return false;
        unsigned digit = unsigned(c - u'0');
        // Tests for overflow before multiplying. With v at 1844674407370955161 a digit 5 still
        // fits and gives the largest 64-bit value, while for a digit 6 the limit drops to
        // 1844674407370955160 and the text is refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    Value = v;
    return true;
}

bool Apply_Registration_Text(const OrnLib::WideText& Text, Event_Receiver& Receiver, void*& User)
{
    OrnLib::TextList items(Text);
    if (items.empty()) {
        Receiver = nullptr;
        User = nullptr;
        return true;
    }
    for (const OrnLib::WideText& item : items) {
        std::u16string_view view(item);
        std::uint64_t value = 0;
        // substr clamps its length, so an item shorter than the prefix simply compares unequal.
        // After a match the rest may be empty, which reads as 0 and sets a null receiver.
        if (view.substr(0, CallBack_Prefix.size()) == CallBack_Prefix) {
            if (!Parse_Address(view.substr(CallBack_Prefix.size()), value))
                return false;
            Receiver = reinterpret_cast<Event_Receiver>(static_cast<std::uintptr_t>(value));
        } else if (view.substr(0, UserHandle_Prefix.size()) == UserHandle_Prefix) {
            if (!Parse_Address(view.substr(UserHandle_Prefix.size()), value))
                return false;
            User = reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
        } else if (view.substr(0, UserHandler_Prefix.size()) == UserHandler_Prefix) {
            if (!Parse_Address(view.substr(UserHandler_Prefix.size()), value))
                return false;
            User = reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
        } else {
            return false;
        }
    }
    return true;
}

OrnLib::WideText Registration_Text_Of(Event_Receiver Receiver, void* User)
{
    OrnLib::WideText text(CallBack_Prefix);
    text += OrnLib::WideText::Text_Of_U64(reinterpret_cast<std::uintptr_t>(Receiver));
    text += u";";
    text += UserHandler_Prefix;
    text += OrnLib::WideText::Text_Of_U64(reinterpret_cast<std::uintptr_t>(User));
    return text;
}

} // namespace QuorvintaLib
