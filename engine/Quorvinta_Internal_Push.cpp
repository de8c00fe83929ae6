// The push interface: a reader, or any caller that has the bytes itself, starts the
// input, gives it block by block, asks where the parser wants to continue, seeks,
// ends the input and pulls the next packet in next-packet mode.
#include "engine/Quorvinta_Internal.h"

#include "config/Event_Records.h"
#include "engine/Detector_Hook.h"
#include "engine/Reader__Base.h"
#include "framework/File_Unknown.h"

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

namespace {

// Forward jumps shorter than this are made by the parser itself while the reader
// reads on: skipping inside data that arrives anyway is cheaper than a seek.
constexpr std::uint64_t Short_Jump = 0x10000;

} // namespace

int Quorvinta_Internal::Input_Start(std::uint64_t size, const WideText& name)
{
    SyncLockHolder hold(Instance_Lock);
    // A new input owes nothing to the one before: no frame of it waits, and no block
    // of it is to be given again. Only a reader that keeps its block and gives it again
    // on request (the local-file reader) says so, after this start; left over from an
    // earlier input, the flag would have the parser drop a pushed block or a network
    // block that nobody gives again.
    Config.Frame_Pending = false;
    Config.Refeed_Buffer = false;
    Config.Buffer_Refeedable = false;
    if (!Parser) {
        WideText forced = Config.Read_ForceParser();
        if (!forced.empty())
            Make_Parser_Named(forced);
    }
    Survivor_Parsing = false;
    if (!Parser) {
        Parser.reset(Make_Detector());
        Detecting = Parser != nullptr;
        // Without a detector the input is described by the null parser: a General
        // stream with what the framework knows of the input.
        if (!Parser)
            Parser = std::make_unique<File_Unknown>();
    }
    Parser->Attach_Stream_Tables(&Stream_Values, &Config, &Stream_Extras);
    if (!name.empty())
        Parser->File_Name = name;
    Parser->Feed_Start(size);
    return 1;
}

int Quorvinta_Internal::Input_Start_At(std::uint64_t size, std::uint64_t offset)
{
    bool recognised;
    {
        SyncLockHolder hold(Instance_Lock);
        if (Parser && Parser->Input_Started && size != All_Ones) {
            // A new size for an input under way (a growing file): only the size moves.
            // Starting again would start the parser's state, its index and its stream
            // levels afresh in the middle of the input.
            Parser->Update_Input_Size(size);
        } else if (!Parser || size != All_Ones) {
            Input_Start(size, WideText());
        }
        if (offset != All_Ones && Parser) {
            Parser->Buffer_Start = File__Analyze::Sat_Sub(offset, Parser->Held_Count);
            Parser->Wanted_Position = All_Ones;
        }
        recognised = Parser && Parser->Is_Recognised();
    }
    // Receivers run with the per-file lock only.
    if (recognised) {
        Moved_Event record{};
        record.Event_Word = Moved_Event_Word;
        record.New_Position = offset;
        Config.Deliver_Event(&record, sizeof record);
    } else {
        Start_Event record{};
        record.Event_Word = Start_Event_Word;
        record.Total_Size = size;
        Config.Deliver_Event(&record, sizeof record);
    }
    return 1;
}

std::uint32_t Quorvinta_Internal::Input_Bytes(const std::uint8_t* bytes, std::size_t count)
{
    SyncLockHolder hold(Instance_Lock);
    if (!Parser)
        return 0;
    Parser->Feed_Bytes(bytes, count);

    Take_Over_Survivor();

    // An input that cannot seek cannot serve the jump: the parser describes what it
    // has seen and the request is dropped.
    if (Parser->Jump_Pending() && !Config.Read_IsSeekable()) {
        Parser->Populate_Streams();
        Parser->Wanted_Position = All_Ones;
    }
    return Parser->Status;
}

void Quorvinta_Internal::Take_Over_Survivor()
{
    // The detector sets its recognised bit only when exactly one candidate is left;
    // that candidate has seen every byte so far and goes on from here.
    if (Detecting && Parser->Is_Recognised()) {
        if (File__Analyze* survivor = Take_Detector_Survivor(Parser.get())) {
            Parser.reset(survivor);
            Detecting = false;
            Survivor_Parsing = true;
        }
    }
    // A survivor that refuses after all (a format recognised at its signature, then
    // found unsound) leaves the input to the null parser, as the detector leaves it
    // when every candidate refused: the bytes given so far cannot be offered to the
    // other candidates again.
    if (Survivor_Parsing && Parser->Is_Done() && !Parser->Is_Recognised()) {
        Survivor_Parsing = false;
        auto fallback = std::make_unique<File_Unknown>();
        fallback->Attach_Stream_Tables(&Stream_Values, &Config, &Stream_Extras);
        fallback->File_Name = Parser->File_Name;
        fallback->Buffer_Start = Parser->Buffer_Start;
        const std::uint64_t size = Parser->Input_Size;
        Parser = std::move(fallback);
        Parser->Feed_Start(size);
    }
}

std::uint8_t* Quorvinta_Internal::Input_Bytes_Space(std::size_t count)
{
    SyncLockHolder hold(Instance_Lock);
    return Parser ? Parser->Feed_Bytes_Space(count) : nullptr;
}

std::uint64_t Quorvinta_Internal::Input_Wanted_Position()
{
    SyncLockHolder hold(Instance_Lock);
    if (!Parser || !Parser->Jump_Pending())
        return All_Ones;
    std::uint64_t wanted = Parser->Wanted_Position;
    std::uint64_t start = Parser->Buffer_Start;
    if (wanted >= start && wanted - start < Short_Jump)
        return All_Ones;
    return wanted;
}

bool Quorvinta_Internal::Input_Position_Note(std::uint64_t position)
{
    SyncLockHolder hold(Instance_Lock);
    if (!Parser)
        return false;
    if (position != All_Ones) {
        Parser->Buffer_Start = File__Analyze::Sat_Sub(position, Parser->Held_Count);
        Parser->Wanted_Position = All_Ones;
    }
    return true;
}

int Quorvinta_Internal::Input_Jump(int method, std::uint64_t value, std::uint64_t stream_id)
{
    SyncLockHolder hold(Instance_Lock);
    if (!Parser)
        return 0;
    // A seek the parser refuses changes nothing: a frame still to be taken stays so.
    const bool frame_pending = Config.Frame_Pending;
    Config.Frame_Pending = false;
    int result = Parser->Serve_Seek_Request(static_cast<std::uint64_t>(static_cast<std::int64_t>(method)), value,
                                            stream_id);
    if (result != 1 && !Parser->Jump_Pending())
        Config.Frame_Pending = frame_pending;
    // The bytes in hand belong to the old position.
    if (Parser->Jump_Pending())
        Parser->Discard_Buffer();
    return result;
}

int Quorvinta_Internal::Input_End()
{
    {
        SyncLockHolder hold(Instance_Lock);
        Refresh_If_Changed();
    }
    SyncLockHolder hold(Instance_Lock);
    if (!Parser)
        return 0;
    if (Detecting)
        End_Detector_Input(Parser.get());
    Take_Over_Survivor();
    Parser->Feed_End();
    // The survivor refused at the end of its input: the null parser describes it.
    if (Survivor_Parsing && Parser->Is_Done() && !Parser->Is_Recognised()) {
        Take_Over_Survivor();
        Parser->Feed_End();
    }
    if (Config.Frame_Pending)
        return 0; // the caller comes back for the pending frame
    if (!Config.Read_IsSub() && !Config.Read_KeepInfo()) {
        Parser.reset();
        Detecting = false;
        Survivor_Parsing = false;
    }
    if (Config.Next_Name_Index >= Config.File_Names.size()) {
        Config.Read_Buffer.reset();
        Config.Read_Buffer_Capacity = 0;
        Config.Read_Buffer_Filled = 0;
    }
    return 1;
}

std::uint32_t Quorvinta_Internal::Input_Pull_Packet()
{
    Reader__Base* reader = nullptr;
    {
        SyncLockHolder hold(Instance_Lock);
        if (Reader && (!Parser || !Parser->Is_Done()))
            reader = Reader.get();
    }
    // Queries may run between two blocks while the reader reads.
    bool paused = reader && reader->Keep_Reading(this) == 2;

    SyncLockHolder hold(Instance_Lock);
    std::uint32_t status = Parser ? Parser->Status : 15;
    if (paused)
        status |= 0x100;
    return status;
}

} // namespace QuorvintaLib
