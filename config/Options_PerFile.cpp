/*
 * Keeps the settings of one analysis instance and hands out copies of them under Lock, so these
 * accessors give out no reference into the object. Two macros stamp out the plain accessors; the
 * curl options, program filter and duplicate-output requests have their own methods.
 * Add_Copy_Requests turns request text into numbered slots of Copy_Targets, which Find_Copy_Target
 * and Copy_Target_At then read. Parse_First_Dts stands apart: it touches no setting and turns time
 * text into nanoseconds. Lock covers one call at a time, so a read followed by a write is not one
 * atomic step.
 */
#include "config/Options_PerFile.h"

#include "config/Base64.h"
#include "config/Options_Global.h"

#include <string_view>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;
using OrnLib::TextList;
using OrnLib::WideText;

// Global is a plain pointer that the destructor leaves alone, so an object passed in stays owned
// by the caller and must outlive this one.
Options_PerFile::Options_PerFile(Options_Global* Global_)
    : Global(Global_ ? Global_ : &Global_Options())
{
}

Options_PerFile::~Options_PerFile() = default;

// The return value is copied while hold is still alive, so a text setting cannot change halfway
// through the copy. The macro only defines the method: a new setting also needs a field of the
// same name and a declaration in the header.
#define QUORVINTA_READ(Type, Name)                \
    Type Options_PerFile::Read_##Name() const     \
    {                                             \
        SyncLockHolder hold(Lock);                \
        return Name;                              \
    }
// Settings that have a read line below but no write line are set through Apply_Option.
#define QUORVINTA_WRITE(Type, Name)               \
    void Options_PerFile::Write_##Name(Type Value) \
    {                                             \
        SyncLockHolder hold(Lock);                \
        Name = Value;                             \
    }

QUORVINTA_READ(bool, IsSeekable)
QUORVINTA_WRITE(bool, IsSeekable)
QUORVINTA_READ(bool, IsSub)
QUORVINTA_READ(bool, IsDetectingDuration)
QUORVINTA_READ(bool, IsReferenced)
QUORVINTA_READ(bool, KeepInfo)
QUORVINTA_WRITE(bool, KeepInfo)
QUORVINTA_READ(bool, StopAfterFilled)
QUORVINTA_READ(bool, StopSubStreamAfterFilled)
QUORVINTA_READ(bool, Audio_MergeMonoStreams)
QUORVINTA_READ(bool, Demux_Interleave)
QUORVINTA_READ(bool, ID_OnlyRoot)
QUORVINTA_READ(bool, LinkedFiles_AllowUrl)
QUORVINTA_READ(WideText, FileName)
QUORVINTA_WRITE(const WideText&, FileName)
QUORVINTA_READ(WideText, FileNameFormat)
QUORVINTA_WRITE(const WideText&, FileNameFormat)
QUORVINTA_READ(double, TimeToLive)
QUORVINTA_READ(WideText, Partial_Begin)
QUORVINTA_WRITE(const WideText&, Partial_Begin)
QUORVINTA_READ(WideText, Partial_End)
QUORVINTA_WRITE(const WideText&, Partial_End)
QUORVINTA_READ(WideText, ForceParser)
QUORVINTA_WRITE(const WideText&, ForceParser)
QUORVINTA_READ(bool, Demux_ForceIds)
QUORVINTA_WRITE(bool, Demux_ForceIds)
QUORVINTA_READ(bool, Demux_PCM_20bitTo16bit)
QUORVINTA_WRITE(bool, Demux_PCM_20bitTo16bit)
QUORVINTA_READ(bool, Demux_Unpacketize)
QUORVINTA_WRITE(bool, Demux_Unpacketize)
QUORVINTA_READ(double, Demux_Rate)
QUORVINTA_READ(std::uint64_t, Demux_FirstDts)
QUORVINTA_READ(std::uint64_t, Demux_FirstFrameNumber)
QUORVINTA_READ(bool, Demux_InitData)
QUORVINTA_WRITE(bool, Demux_InitData)
QUORVINTA_READ(bool, Ibi_Create)
QUORVINTA_WRITE(bool, Ibi_Create)
QUORVINTA_READ(bool, NextPacket)
QUORVINTA_WRITE(bool, NextPacket)
QUORVINTA_READ(std::uint64_t, SubFile_StreamID)
QUORVINTA_READ(WideText, SubFile_IDs)
QUORVINTA_WRITE(const WideText&, SubFile_IDs)
QUORVINTA_READ(bool, ParseUndecodableFrames)
QUORVINTA_READ(bool, MpegTs_ForceMenu)
QUORVINTA_READ(bool, MpegTs_Stream_Type_Trust)
QUORVINTA_READ(bool, MpegTs_Atsc_Transport_Stream_Id_Trust)
QUORVINTA_READ(bool, MpegTs_RealTime)
QUORVINTA_READ(bool, Bdmv_ParseTargetedFile)
QUORVINTA_READ(bool, DvDif_DisableAudioIfIsInContainer)
QUORVINTA_READ(bool, DvDif_IgnoreTransmittingFlags)
QUORVINTA_READ(bool, Macroblocks_Parse)
QUORVINTA_READ(double, GrowingFile_Delay)
QUORVINTA_WRITE(double, GrowingFile_Delay)
QUORVINTA_READ(bool, Eia608_DisplayEmptyStream)
QUORVINTA_WRITE(bool, Eia608_DisplayEmptyStream)
QUORVINTA_READ(bool, Eia708_DisplayEmptyStream)
QUORVINTA_WRITE(bool, Eia708_DisplayEmptyStream)
QUORVINTA_READ(float, Progress)
QUORVINTA_WRITE(float, Progress)

#undef QUORVINTA_WRITE
#undef QUORVINTA_READ

std::uint32_t* Options_PerFile::Read_Buffer_Size_Hint_Pointer() const
{
    SyncLockHolder hold(Lock);
    // The field holds an address as an integer, 0 until one is given, which becomes the null
    // pointer. Lock covers fetching the address, not later writes through it.
    return reinterpret_cast<std::uint32_t*>(Buffer_Size_Hint_Pointer);
}

std::string Options_PerFile::Read_Ibi() const
{
    SyncLockHolder hold(Lock);
    return Index_Bytes;
}

void Options_PerFile::Write_Ibi(const WideText& Value)
{
    // Decoding comes before the lock, so other threads wait only for the move. The result replaces
    // the earlier index whatever its length.
    std::string bytes = Decode_Base64(Value.Encode_Utf8());
    SyncLockHolder hold(Lock);
    Index_Bytes = std::move(bytes);
}

// Curl options.

WideText Options_PerFile::Read_Curl_Option(const WideText& Name) const
{
    // Names are stored in lower case by Write_Curl_Option, so the lookup must fold a copy of the
    // name the same way.
    WideText name = Name;
    name.Lowercase_In_Place();
    SyncLockHolder hold(Lock);
    auto found = Curl_Options.find(name);
    return found == Curl_Options.end() ? WideText() : found->second;
}

std::map<WideText, WideText> Options_PerFile::Read_Curl_Options() const
{
    SyncLockHolder hold(Lock);
    return Curl_Options;
}

void Options_PerFile::Write_Curl_Pair(const WideText& Text)
{
    // "name,value", or "name;value" when the text holds no ",".
    std::size_t separator = Text.find(u',');
    // The first separator wins and the rest stays in the value: "a,b,c" gives name "a" and value
    // "b,c", while "a;b" gives "a" and "b".
    if (separator == WideText::npos)
        separator = Text.find(u';');
    // Text without a separator is dropped and no error is reported.
    if (separator == WideText::npos)
        return;
    Write_Curl_Option(Text.substr(0, separator), Text.substr(separator + 1));
}

void Options_PerFile::Write_Curl_Option(const WideText& Name, const WideText& Value)
{
    WideText name = Name;
    name.Lowercase_In_Place();
    SyncLockHolder hold(Lock);
    // A second write under the same name, in any letter case, replaces the first.
    Curl_Options[name] = Value;
}

// Program filter.

void Options_PerFile::Add_Filter(std::uint16_t Id)
{
    SyncLockHolder hold(Lock);
    Filter_Ids.insert(Id);
    // Adding a program also switches the filter on again after Clear_Filter_Active.
    Filter_Active = true;
}

bool Options_PerFile::Filter_Contains(std::uint16_t Id) const
{
    SyncLockHolder hold(Lock);
    return Filter_Ids.count(Id) != 0;
}

std::size_t Options_PerFile::Filter_Size() const
{
    SyncLockHolder hold(Lock);
    return Filter_Ids.size();
}

bool Options_PerFile::Read_Filter_Active() const
{
    SyncLockHolder hold(Lock);
    return Filter_Active;
}

void Options_PerFile::Clear_Filter_Active()
{
    SyncLockHolder hold(Lock);
    // Only the flag is reset. Filter_Ids keeps its entries, so Filter_Contains and Filter_Size
    // answer as before.
    Filter_Active = false;
}

// Duplicate-output requests.

WideText Options_PerFile::Add_Copy_Requests(const WideText& Value)
{
    SyncLockHolder hold(Lock);
    // The whole text is kept before its items are checked, so Copy_Request_Count counts calls, not
    // accepted targets.
    Copy_Requests.push_back(Value);

    WideText answer;
    TextList items(Value);
    for (std::size_t i = 0; i < items.size(); ++i) {
        WideText item = items[i];
        bool removal = !item.empty() && item[0] == u'-';
        if (removal)
            item.erase(0, 1);
        std::u16string_view view(item);
        // A skipped item adds no number to the answer, so the numbers line up with the accepted
        // items and not with the whole list.
        if (view.substr(0, 7) != u"memory:" && view.substr(0, 5) != u"file:")
            continue;
        // Find_Copy_Target locks again while hold is alive, so this loop depends on SyncLock
        // letting its owning thread re-enter.
        std::ptrdiff_t index = Find_Copy_Target(item);
        // A removal empties the slot instead of erasing it, since erasing would shift later
        // targets and change numbers already given out. Its own answer is -1, found or not, which
        // the cast below prints as 4294967295.
        if (removal) {
            if (index >= 0)
                Copy_Targets[std::size_t(index)].clear();
            index = -1;
        } else if (index < 0) {
            // A new target takes the first freed slot. With slots A, empty, C, adding D answers 1
            // and adding E next appends and answers 3. A target already held keeps its number.
            for (std::size_t slot = 0; slot < Copy_Targets.size(); ++slot)
                if (Copy_Targets[slot].empty()) {
                    index = std::ptrdiff_t(slot);
                    break;
                }
            if (index >= 0) {
                Copy_Targets[std::size_t(index)] = item;
            } else {
                Copy_Targets.push_back(item);
                index = std::ptrdiff_t(Copy_Targets.size() - 1);
            }
        }
        answer += WideText::Text_Of_U32(static_cast<std::uint32_t>(index), 10);
        answer += u';';
    }
    // Drops the last ";", so slots 0 and 2 answer "0;2".
    if (!answer.empty())
        answer.pop_back();
    // Duplicating reads the input straight through.
    IsSeekable = false;
    return answer;
}

WideText Options_PerFile::Copy_Request_At(std::size_t Index) const
{
    SyncLockHolder hold(Lock);
    return Index < Copy_Requests.size() ? Copy_Requests[Index] : WideText();
}

std::size_t Options_PerFile::Copy_Request_Count() const
{
    SyncLockHolder hold(Lock);
    return Copy_Requests.size();
}

std::ptrdiff_t Options_PerFile::Find_Copy_Target(const WideText& Target) const
{
    SyncLockHolder hold(Lock);
    for (std::size_t slot = 0; slot < Copy_Targets.size(); ++slot)
        if (Copy_Targets[slot].Test_Relation(u"==", Target))
            return std::ptrdiff_t(slot);
    return -1;
}

WideText Options_PerFile::Copy_Target_At(std::size_t Index) const
{
    SyncLockHolder hold(Lock);
    // An empty answer means either an index past the end or a slot freed by a removal.
    return Index < Copy_Targets.size() ? Copy_Targets[Index] : WideText();
}

// "file_demux_firstdts".

namespace {

// Leading decimal digits of Text as a number; false on 64-bit overflow.
bool Leading_Number(std::u16string_view Text, std::uint64_t& Value)
{
    std::uint64_t v = 0;
    for (char16_t c : Text) {
        if (c < u'0' || c > u'9')
            break;
        unsigned digit = unsigned(c - u'0');
        // Tests before multiplying, so v never wraps: 18446744073709551615 is accepted and
        // 18446744073709551616 is refused. Value is written only on success.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    Value = v;
    return true;
}

// Adds Value * Factor to Sum. After a false return Sum may hold a wrapped total, so the caller
// must discard it.
bool Add_Product(std::uint64_t& Sum, std::uint64_t Value, std::uint64_t Factor)
{
    std::uint64_t product;
    if (__builtin_mul_overflow(Value, Factor, &product))
        return false;
    return !__builtin_add_overflow(Sum, product, &Sum);
}

} // namespace

bool Parse_First_Dts(const WideText& Value, std::uint64_t& Nanoseconds)
{
    if (Value.find(u':') == WideText::npos) {
        Nanoseconds = Value.Parse_U64();
        return true;
    }
    std::u16string_view rest(Value);
    // Cuts the next part off rest. When the separator is absent the part is all that remains and
    // rest becomes empty, so later parts count as 0: "1:30" is one hour and thirty minutes.
    auto take = [&rest](char16_t separator) {
        std::size_t end = rest.find(separator);
        std::u16string_view part = rest.substr(0, end);
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
        return part;
    };
    std::uint64_t hours = 0, minutes = 0, seconds = 0;
    // The calls must run in this order, since each one consumes text from rest; || guarantees it.
    if (!Leading_Number(take(u':'), hours) || !Leading_Number(take(u':'), minutes)
        || !Leading_Number(take(u'.'), seconds))
        return false;
    // The fraction: at most nine digits, scaled to nanoseconds.
    std::uint64_t fraction = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 9 && rest[digits] >= u'0' && rest[digits] <= u'9') {
        fraction = fraction * 10 + unsigned(rest[digits] - u'0');
        ++digits;
    }
    // Pads to nine digits, so ".5" becomes 500000000 and ".05" becomes 50000000.
    for (std::size_t i = digits; i < 9; ++i)
        fraction *= 10;
    std::uint64_t total = fraction;
    // Minutes and seconds have no upper limit of 59. "1:2:3.5" adds up to 3723500000000, and
    // 5124096 hours already overflow.
    if (!Add_Product(total, hours, 3600000000000ULL) || !Add_Product(total, minutes, 60000000000ULL)
        || !Add_Product(total, seconds, 1000000000ULL))
        return false;
    Nanoseconds = total;
    return true;
}

} // namespace QuorvintaLib
