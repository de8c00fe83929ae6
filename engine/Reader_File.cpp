#include "engine/Reader_File.h"

#include "config/Event_Records.h"
#include "config/Instance_Settings.h"
#include "config/Options_Global.h"
#include "engine/Quorvinta_Internal.h"
#include "util/ByteOrder.h"
#include "util/FilePath.h"
#include "util/Keyed_Rows.h"

#include <cerrno>
#include <cstring>
#include <chrono>
#include <new>
#include <string>
#include <thread>

namespace QuorvintaLib {

using OrnLib::DiskFile;
using OrnLib::WideText;

namespace {

constexpr std::uint32_t Initial_Block_Size = 65536;

std::uint64_t Sat_Add(std::uint64_t a, std::uint64_t b)
{
    return File__Analyze::Sat_Add(a, b);
}

// A partial-range setting: a byte offset, or a percentage of the total when its first
// "%" is its last character. Texts that do not begin with a digit give `absent`.
std::uint64_t Partial_Position(const WideText& text, std::uint64_t total, std::uint64_t absent)
{
    if (text.empty() || text[0] < u'0' || text[0] > u'9')
        return absent;
    std::size_t percent = text.find(u'%');
    if (percent != WideText::npos && percent + 1 == text.size()) {
        double share = text.Parse_F64() * static_cast<double>(total) / 100;
        std::int64_t rounded = OrnLib::Round_F64_To_S64(share);
        return rounded > 0 ? static_cast<std::uint64_t>(rounded) : 0;
    }
    return text.Parse_U64();
}

WideText Decimal(std::uint64_t value)
{
    return WideText::Text_Of_U64(value);
}

// The first row of the format table, in key order, whose extensions hold the
// extension: of the rows that list it, the one of the smallest key, the first of that
// key in text order. Only the rows whose line holds the extension are split (an
// extension with a quote, which a split may unquote, tries every row).
const OrnLib::TextList* Format_Row_Of_Extension(const OrnLib::Keyed_Rows& formats, const WideText& extension)
{
    const WideText followed = extension + u" ";
    const WideText preceded = u" " + extension;
    const bool every_row = extension.find(u'"') != WideText::npos;
    const OrnLib::Line_Index& lines = formats.Lines();
    const OrnLib::TextList* found = nullptr;
    std::u16string_view found_key;
    for (std::uint32_t line = 0; line < lines.Size(); ++line) {
        const std::u16string_view key = lines.Key(line);
        if ((found && key >= found_key) || (!every_row && lines.Line(line).find(extension) == std::u16string_view::npos))
            continue;
        const OrnLib::TextList& cells = formats.Row(line);
        const WideText& listed = cells.size() > 6 ? cells[6] : OrnLib::Empty_Text();
        if (listed == extension || listed.find(followed) != WideText::npos || listed.find(preceded) != WideText::npos) {
            found = &cells;
            found_key = key;
        }
    }
    return found;
}

} // namespace

int Reader_File::Try_Open(Quorvinta_Internal* instance, const WideText& name)
{
    Start_Event start{};
    start.Event_Word = Start_Event_Word;
    start.Total_Size = DiskFile::Size_Of_Path(name);
    instance->Config.Deliver_Event(&start, sizeof start);

    WideText extension = OrnLib::FilePath::Extension_Part(name);
    extension.Lowercase_In_Place();

    // Column 4 of the format table is the parser name, column 6 the format's
    // extensions, lower case, separated by blanks.
    const OrnLib::Keyed_Rows& formats = Global_Options().Format_Rows();
    const OrnLib::TextList* row = nullptr;
    WideText forced = instance->Config.Read_ForceParser();
    if (!forced.empty())
        row = formats.Row_Of(forced);
    if (!row)
        row = Format_Row_Of_Extension(formats, extension);

    // Every class tried reads the same first file from its first byte: it is opened once
    // for all of them, and closed (as each refusal closed it) when none recognised it.
    Trying_Classes = true;
    const int answer = Try_Classes(instance, name, forced, row);
    Trying_Classes = false;
    Hint_Location_Given = false;
    std::vector<std::uint8_t>().swap(Head);
    if (answer == 0 && !instance->Config.Read_KeepInfo())
        Release_File();
    return answer;
}

int Reader_File::Try_Classes(Quorvinta_Internal* instance, const WideText& name, const WideText& forced,
                             const OrnLib::TextList* row)
{
    if (!row && !forced.empty()) {
        // A parser's own name, as pushed input takes it ("Aes3" for bursts the trial
        // order would give to another parser): that parser first.
        if (instance->Make_Parser_Named(forced) && Run_Parser(name, instance))
            return 1;
        if (Open_Failed)
            return 0;
    }
    if (row) {
        const WideText parser_name = row->size() > 4 ? (*row)[4] : WideText();
        if (instance->Make_Parser_Named(parser_name) && Run_Parser(name, instance))
            return 1;
        if (Open_Failed)
            return 0;
    }
    return instance->Try_Each_Parser(*this, name);
}

int Reader_File::Run_Parser(const WideText& name, Quorvinta_Internal* instance)
{
    Options_PerFile& config = instance->Config;
    // The first file a class refused during the trial stays open for the next class,
    // which reads it again from its first byte (given from the head when one is kept).
    bool reopen = !First_File_Kept || !File.Is_Open();
    First_File_Kept = false;
    if (!reopen) {
        if (!Head.empty())
            Pending_Position = 0; // the head gives the first block again
        else
            reopen = !Seek_File(0);
    }
    if (reopen)
        Pending_Position = None;
    Open_Failed = reopen && (config.File_Names.empty() || !File.Open_Path(config.File_Names[0], DiskFile::Mode_Read));
    if (Open_Failed)
        return 0;

    Last_Status = 0;
    // A run starts with nothing pending from the class tried before it.
    config.Refeed_Buffer = false;
    config.Frame_Pending = false;
    config.Growth_Seen = false;
    config.Header_Closed_Seen = false;
    config.Size_Announce = false;

    // Measured again for a kept file too: it may have grown since the class before.
    const std::uint64_t first_size = File.Query_Size();
    config.Names_Offset = 0;
    config.Next_Name_Index = 1;
    config.Total_Size = config.Open_File_End = first_size;
    config.File_Sizes.assign(1, first_size);
    for (std::size_t i = 1; i < config.File_Names.size(); ++i) {
        std::uint64_t size = DiskFile::Size_Of_Path(config.File_Names[i]);
        config.File_Sizes.push_back(size);
        config.Total_Size = Sat_Add(config.Total_Size, size);
    }

    std::uint64_t begin = Partial_Position(config.Read_Partial_Begin(), config.Total_Size, 0);
    std::uint64_t end = Partial_Position(config.Read_Partial_End(), config.Total_Size, None);
    if (begin > config.Total_Size || begin > end)
        begin = 0;
    Partial_Begin = begin;
    Partial_End = end;
    if (begin != 0) {
        // The begin counts in the whole input: it may lie in a later file.
        std::uint64_t inside = begin;
        bool switched = false;
        if (!Locate_In_Names(instance, inside, switched) || !Seek_File(inside))
            Release_File();
    }

    instance->Input_Start(std::min(end, config.Total_Size) - begin, name);

    // Every class starts with the first block size; the parser may ask for another
    // through this location.
    config.Buffer_Size_Hint = Initial_Block_Size;
    if (Hint_Location_Given) {
        // Set for a class before it in this trial: the location stays, and the option's
        // setting is only what it does for the new parser.
        instance->Parser_Takes_Duplicate_Requests();
    } else {
        instance->Apply_Option(u"File_Buffer_Size_Hint_Pointer",
                               Decimal(reinterpret_cast<std::uintptr_t>(&config.Buffer_Size_Hint)));
        Hint_Location_Given = Trying_Classes;
    }

    config.Buffer_Refeedable = true;
    return Keep_Reading(instance);
}

std::uint64_t Reader_File::Whole_Position(Quorvinta_Internal* instance)
{
    if (!File.Is_Open())
        return instance->Config.Open_File_End;
    std::uint64_t inside = Open_Position();
    if (inside == DiskFile::Unset)
        return instance->Config.Open_File_End;
    return Sat_Add(instance->Config.Names_Offset, inside);
}

bool Reader_File::Locate_In_Names(Quorvinta_Internal* instance, std::uint64_t& position, bool& switched)
{
    Options_PerFile& config = instance->Config;
    switched = false;
    config.Names_Offset = 0;
    if (config.File_Names.size() <= 1)
        return true;
    std::size_t i = 0;
    while (i < config.File_Sizes.size() && position >= config.File_Sizes[i]) {
        position -= config.File_Sizes[i];
        config.Names_Offset = Sat_Add(config.Names_Offset, config.File_Sizes[i]);
        ++i;
    }
    if (i == config.File_Sizes.size())
        return false; // beyond every file
    if (i + 1 != config.Next_Name_Index || !File.Is_Open()) {
        Pending_Position = None;
        File.Open_Path(config.File_Names[i], DiskFile::Mode_Read);
        config.Next_Name_Index = static_cast<std::uint32_t>(i + 1);
        config.Open_File_End = Sat_Add(config.Names_Offset, config.File_Sizes[i]);
        switched = true;
    }
    return true;
}

bool Reader_File::Go_To_Wanted(Quorvinta_Internal* instance, std::uint64_t target)
{
    bool switched;
    if (!Locate_In_Names(instance, target, switched))
        return false;
    if (!File.Is_Open() || target >= File.Size())
        return false;
    // In the same file a near target is read through: the parser skips the bytes
    // itself. A newly opened file is always positioned.
    const std::uint64_t window = switched ? 0 : Read_Through_Window;
    const std::uint64_t position = Open_Position();
    if (position != DiskFile::Unset && target > position && target - position < window)
        return true;
    if (!Seek_File(target))
        return false;
    instance->Input_Start_At(None, File__Analyze::Sat_Sub(Sat_Add(File.Position(), instance->Config.Names_Offset),
                                                           Partial_Begin));
    return true;
}

void Reader_File::Open_Next_Names(Quorvinta_Internal* instance)
{
    Options_PerFile& config = instance->Config;
    while (config.Next_Name_Index < config.File_Names.size()) {
        if (File.Is_Open()) {
            std::uint64_t position = Open_Position();
            if (position != DiskFile::Unset && position < File.Size())
                return; // bytes left in the open file
        }
        // The offsets follow the sizes measured at the start, so that positions in
        // the whole input stay those the parser was told.
        const std::uint32_t closed = config.Next_Name_Index - 1;
        config.Names_Offset = Sat_Add(config.Names_Offset, config.File_Sizes[closed]);
        Release_File();
        const std::uint32_t next = config.Next_Name_Index;
        File.Open_Path(config.File_Names[next], DiskFile::Mode_Read);
        ++config.Next_Name_Index;
        config.Open_File_End = Sat_Add(config.Open_File_End, config.File_Sizes[next]);
    }
}

void Reader_File::Follow_Growth(Quorvinta_Internal* instance)
{
    Options_PerFile& config = instance->Config;
    if (!File.Is_Open())
        return;
    const std::uint64_t position = Whole_Position(instance);
    const std::uint64_t block_start = File__Analyze::Sat_Sub(File__Analyze::Sat_Sub(position, config.Read_Buffer_Filled),
                                                             Partial_Begin);

    if (!config.Growth_Seen && position >= config.Total_Size && Effective_Parse_Speed() >= 1.0f) {
        if (Sat_Add(config.Names_Offset, File.Query_Size()) != config.Total_Size)
            config.Growth_Seen = true;
    }

    // The parser is told the size of the analysed range, as at the start.
    auto range_size = [&] { return File__Analyze::Sat_Sub(std::min(Partial_End, config.Total_Size), Partial_Begin); };

    if (config.Size_Announce) {
        config.Total_Size = config.Open_File_End = Sat_Add(config.Names_Offset, File.Query_Size());
        instance->Input_Start_At(range_size(), block_start);
        config.Growth_Seen = false;
        config.Size_Announce = false;
    }

    if (config.Growth_Seen && position >= config.Total_Size) {
        // Polled once a second for at most the delay, in whole seconds.
        for (std::uint64_t waited = 0;; ++waited) {
            const double delay = config.Read_GrowingFile_Delay();
            const std::uint64_t seconds = !(delay >= 1) ? 0 : delay >= 1e18 ? std::uint64_t(1e18) : std::uint64_t(delay);
            if (waited >= seconds)
                break;
            const std::uint64_t size = Sat_Add(config.Names_Offset, File.Query_Size());
            if (size != config.Total_Size) {
                config.Total_Size = config.Open_File_End = size;
                instance->Input_Start_At(range_size(), block_start);
                break;
            }
            if (instance->Worker_Stop_Asked())
                break;
            if (waited == 0)
                Report_Growth_Wait(config, seconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
    }
}

int Reader_File::Keep_Reading(Quorvinta_Internal* instance)
{
    Options_PerFile& config = instance->Config;
    const bool stop_after_filled = config.Read_StopAfterFilled();
    auto done = [&] {
        return (Last_Status & Status_Done) || (stop_after_filled && (Last_Status & Status_Populated));
    };

    // Resuming after a pause: the block is given again when the parser used none of
    // it, else the parser goes on with the bytes it holds.
    if (config.Refeed_Buffer || config.Frame_Pending) {
        const bool refeed = config.Refeed_Buffer;
        config.Refeed_Buffer = false;
        config.Frame_Pending = false;
        Last_Status = refeed ? instance->Input_Bytes(config.Read_Buffer.get(), config.Read_Buffer_Filled)
                             : instance->Input_Bytes(nullptr, 0);
        if (config.Frame_Pending)
            return 2;
        if (instance->Worker_Stop_Asked())
            return 1;
        if (done())
            return End_Step(instance);
    }

    while (!done()) {
        const std::uint64_t wanted = instance->Input_Wanted_Position();
        if (wanted != None && !Go_To_Wanted(instance, Sat_Add(wanted, Partial_Begin)))
            break;

        const std::uint32_t hint = config.Buffer_Size_Hint;
        if (hint == 0)
            break;
        if (hint > config.Read_Buffer_Capacity) {
            std::uint64_t capacity = config.Read_Buffer_Capacity ? config.Read_Buffer_Capacity : 1;
            while (capacity < hint)
                capacity *= 2;
            if (capacity > 0xFFFFFFFFu)
                capacity = hint;
            config.Read_Buffer.reset();
            config.Read_Buffer_Capacity = 0;
            config.Read_Buffer.reset(new (std::nothrow) std::uint8_t[capacity]);
            if (!config.Read_Buffer)
                break; // no memory for such a block: the parser gets its end of input
            config.Read_Buffer_Capacity = static_cast<std::uint32_t>(capacity);
        }

        // An empty file in a list is passed over before reading.
        Open_Next_Names(instance);

        // The end limit counts in the whole input, whichever file is open.
        const std::uint64_t limit = std::min(Partial_End, config.Total_Size);
        const std::uint64_t position = Whole_Position(instance);
        const std::uint32_t count = position >= limit ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(hint, limit - position));

        // Straight after the bytes the parser holds, when it holds some: it then parses
        // the block where it was read instead of copying it there. Not on a worker: the
        // block is read without the instance lock, and a seek or a dropped parser asked
        // meanwhile from another thread frees the parser's buffer.
        std::uint8_t* target = count && File.Is_Open() && instance->Thread_Mode != 1
                                   ? instance->Input_Bytes_Space(count)
                                   : nullptr;
        if (!target)
            target = config.Read_Buffer.get();
        int read_error = 0;
        config.Read_Buffer_Filled = 0;
        if (count && File.Is_Open()) {
            errno = 0;
            config.Read_Buffer_Filled = Read_Block(instance, target, count);
            if (config.Read_Buffer_Filled == 0)
                read_error = errno; // 0 at the end of the data
        }

        Follow_Growth(instance);

        Last_Status = instance->Input_Bytes(target, config.Read_Buffer_Filled);

        Open_Next_Names(instance);

        if (config.Read_Buffer_Filled == 0) {
            // The end of the data is no failure; a read the system refused is.
            if (read_error != 0)
                Report_Read_Failure();
            break;
        }
        if (config.Frame_Pending)
            return 2; // the file stays open for the next call
        if (instance->Worker_Stop_Asked())
            break;
    }
    return End_Step(instance);
}

int Reader_File::End_Step(Quorvinta_Internal* instance)
{
    // A refusal during the trial keeps the first file for the next class.
    First_File_Kept = Trying_Classes && !(Last_Status & Status_Recognised) && File.Is_Open()
                      && instance->Config.Next_Name_Index == 1;
    if (!First_File_Kept && !instance->Config.Read_KeepInfo())
        Release_File();
    if (Last_Status & Status_Recognised) {
        instance->Input_End();
        return instance->Config.Frame_Pending ? 2 : 1;
    }
    return 0;
}

std::uint64_t Reader_File::Open_Position()
{
    return Pending_Position != None && File.Is_Open() ? Pending_Position : File.Position();
}

bool Reader_File::Seek_File(std::uint64_t position)
{
    Pending_Position = None;
    return File.Seek_To(static_cast<std::int64_t>(position), DiskFile::From_Begin);
}

void Reader_File::Release_File()
{
    Pending_Position = None;
    File.Release_Handle();
}

std::uint32_t Reader_File::Read_Block(Quorvinta_Internal* instance, std::uint8_t* target, std::uint32_t count)
{
    const bool first_block = Trying_Classes && instance->Config.Next_Name_Index == 1 && Open_Position() == 0;
    if (first_block && count == Head.size() && File.Size() == Head_File_Size
        && File.Queried_Write_Time() == Head_File_Time) {
        std::memcpy(target, Head.data(), count);
        Pending_Position = count;
        return count;
    }
    if (Pending_Position != None && !Seek_File(Pending_Position))
        return 0;
    const std::uint32_t filled = File.Read_Bytes(target, count);
    if (first_block && filled == count && File.Queried_Write_Time() != DiskFile::Unset) {
        Head.assign(target, target + count);
        Head_File_Size = File.Size();
        Head_File_Time = File.Queried_Write_Time();
    }
    return filled;
}

int Reader_File::Reposition(Quorvinta_Internal* instance, int method, std::uint64_t value, std::uint64_t stream_id)
{
    int result = instance->Input_Jump(method, value, stream_id);
    // A parser that was done reads again from the new position.
    if (result == 0 || result == 1)
        Last_Status = 0;
    return result;
}

void Reader_File::Report_Growth_Wait(const Options_PerFile& config, std::uint64_t seconds)
{
    // A wait with nothing to show looks like a hang: the caller is told, once per wait,
    // what is waited for and how to skip it.
    const std::uint32_t open = config.Next_Name_Index;
    const WideText name = open >= 1 && open - 1 < config.File_Names.size() ? config.File_Names[open - 1] : WideText();
    Global_Options().Deliver_Log_Text(name + u": waiting up to " + WideText::Text_Of_U64(seconds)
                                          + u" s for the file to grow (File_GrowingFile_Delay=0 skips this)",
                                      Log_Code_Growing_File_Wait);
}

void Reader_File::Report_Read_Failure()
{
    // Receivers match this text and code exactly.
    Global_Options().Deliver_Log_Text(u"File read error", Log_Code_File_Read_Error);
}

} // namespace QuorvintaLib
