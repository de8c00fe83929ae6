/*
 * Runs a complete analysis inside a parser of another one. The constructor works out the depth and
 * creates the inner instance only within the limit; the operations forward to it and answer with a
 * neutral value when there is none. Calls that can run parsers first put this object's Settings in
 * force for the thread through a scope object, so analyses started further down see the right
 * depth and referencing files. Plain queries go through without that scope.
 */
#include "engine/Nested_Instance.h"

#include "config/Event_Records.h"
#include "config/Option_Key.h"
#include "config/Options_Global.h"
#include "engine/Instance_Stream_Source.h"
#include "engine/Reader__Base.h"

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

namespace {

std::unique_ptr<Nested_Analysis> Make() { return std::make_unique<Nested_Instance>(); }

// The initialiser is run for its side effect: it registers the maker before any instance has been
// constructed.
[[maybe_unused]] const bool Installed_At_Start = (Install_Nested_Analysis_Maker(), true);

} // namespace

void Install_Nested_Analysis_Maker() { Register_Nested_Analysis_Maker_Once(&Make); }

Nested_Instance::Nested_Instance()
{
    // The depth comes from the settings in force in this thread, so the object has to be
    // constructed in the thread of the parser that uses it.
    Settings.Nesting_Depth = Current_Nesting_Depth() + 1;
    // Starts from the outer analysis's chain of referencing files, so that files further up the
    // chain remain known at this level.
    if (const Instance_Settings* outer = Current_Instance_Settings()) {
        Settings.Referencing_Files = outer->Referencing_Files;
        Settings.Referencing_Depth = outer->Referencing_Depth;
    }
    // A depth equal to Max_Depth is still accepted; one more leaves Instance null, which every
    // operation below has to allow for.
    if (Settings.Nesting_Depth <= Max_Depth)
        Instance = std::make_unique<Quorvinta_Internal>();
}

Nested_Instance::~Nested_Instance()
{
    // The parsers a nested analysis holds may hold nested analyses of their own.
    if (Instance) {
        // The explicit reset destroys the instance while the scope is alive. Left to the member's
        // own destruction, it would happen after the scope had ended.
        Instance_Settings_Scope scope(Settings);
        Instance.reset();
    }
}

bool Nested_Instance::Refused()
{
    if (Instance)
        return false;
    // The flag limits the log to one message per object, although a caller may try several ways of
    // starting.
    if (!Refusal_Said) {
        Refusal_Said = true;
        Global_Options().Deliver_Log_Text(WideText(u"Nested analysis refused: more than ") +
                                              WideText::Text_Of_U64(Max_Depth) + u" analyses deep",
                                          Log_Code_Nesting_Limit);
    }
    return true;
}

WideText Nested_Instance::Apply_Option(const WideText& key, const WideText& value)
{
    const WideText lower = Normalised_Key(key);
    WideText answer;
    // Settings gets the first chance, with the normalised key. What it does not claim goes on to
    // the instance with the key as the caller wrote it.
    if (Settings.Apply_Option(lower, value, answer))
        return answer;
    // A nested analysis runs in the thread of the parser that drives it.
    if (lower == u"thread" || !Instance)
        return {};
    Instance_Settings_Scope scope(Settings);
    return Instance->Apply_Option(key, value);
}

void Nested_Instance::Add_Referencing_Files(const std::vector<OrnLib::File_Identity>& files)
{
    Settings.Referencing_Files.insert(Settings.Referencing_Files.end(), files.begin(), files.end());
    // One call adds one level however many files it brings: three files at depth 2 lead to depth
    // 3.
    ++Settings.Referencing_Depth;
}

std::uint32_t Nested_Instance::Run_On_Name(const WideText& name)
{
    if (Refused())
        return 0;
    Instance_Settings_Scope scope(Settings);
    return Instance->Run_On_Name(name);
}

// This and the other start calls go through Refused, which logs the refusal. The calls that
// continue an input test Instance alone and stay silent.
int Nested_Instance::Input_Start(std::uint64_t size, const WideText& name)
{
    if (Refused())
        return 0;
    Instance_Settings_Scope scope(Settings);
    return Instance->Input_Start(size, name);
}

int Nested_Instance::Input_Start_At(std::uint64_t size, std::uint64_t offset)
{
    if (Refused())
        return 0;
    Instance_Settings_Scope scope(Settings);
    return Instance->Input_Start_At(size, offset);
}

std::uint32_t Nested_Instance::Input_Bytes(const std::uint8_t* bytes, std::size_t count)
{
    if (!Instance)
        return 0;
    Instance_Settings_Scope scope(Settings);
    return Instance->Input_Bytes(bytes, count);
}

std::uint64_t Nested_Instance::Input_Wanted_Position()
{
    // Without an instance the answer is All_Ones and not 0, since 0 would be a real position in
    // the input.
    return Instance ? Instance->Input_Wanted_Position() : All_Ones;
}

bool Nested_Instance::Input_Position_Note(std::uint64_t position)
{
    return Instance && Instance->Input_Position_Note(position);
}

int Nested_Instance::Input_Jump(int method, std::uint64_t value, std::uint64_t stream_id)
{
    if (!Instance)
        return 0;
    Instance_Settings_Scope scope(Settings);
    return Instance->Input_Jump(method, value, stream_id);
}

int Nested_Instance::Input_End()
{
    if (!Instance)
        return 0;
    Instance_Settings_Scope scope(Settings);
    return Instance->Input_End();
}

std::uint32_t Nested_Instance::Input_Pull_Packet()
{
    // Status_Done is among the bits, so a caller that pulls packets until the analysis is done
    // stops after the first call.
    if (!Instance)
        return Status_Recognised | Status_Populated | Status_Changed | Status_Done; // as without parser
    Instance_Settings_Scope scope(Settings);
    return Instance->Input_Pull_Packet();
}

int Nested_Instance::Seek(int method, std::uint64_t value, std::uint64_t stream_id)
{
    if (!Instance)
        return 0;
    Reader__Base* reader;
    {
        // The lock covers only the reading of the pointer and is released before Reposition, which
        // therefore runs without it. The reader has to stay in place until Reposition returns.
        SyncLockHolder hold(Instance->Instance_Lock);
        reader = Instance->Reader.get();
    }
    if (!reader)
        return 0;
    Instance_Settings_Scope scope(Settings);
    return reader->Reposition(Instance.get(), method, value, stream_id);
}

std::uint32_t Nested_Instance::Tally(StreamCategory kind, std::uint32_t stream)
{
    return Instance ? Instance->Tally(kind, stream) : 0;
}

WideText Nested_Instance::Field_By_Index(StreamCategory kind, std::uint32_t stream, std::uint32_t field,
                                         std::uint32_t info)
{
    return Instance ? Instance->Field_By_Index(kind, stream, field, info) : WideText();
}

WideText Nested_Instance::Field_By_Name(StreamCategory kind, std::uint32_t stream, const WideText& name,
                                        std::uint32_t info, std::uint32_t search)
{
    return Instance ? Instance->Field_By_Name(kind, stream, name, info, search) : WideText();
}

int Nested_Instance::Progress_Permyriad() { return Instance ? Instance->Progress_Permyriad() : 0; }

std::uint64_t Nested_Instance::Total_Size()
{
    if (!Instance)
        return All_Ones;
    // The size is read under the instance's lock because the thread feeding the input may be
    // changing it.
    SyncLockHolder hold(Instance->Instance_Lock);
    return Instance->Config.Total_Size;
}

std::unique_ptr<Stream_Source> Nested_Instance::Streams()
{
    // A refused analysis gives a null source, so the caller has to test the result before reading
    // streams.
    return Make_Instance_Stream_Source(Instance.get());
}

// The callback runs with the instance's lock held and these settings in force, so it should be
// brief. The parser is guaranteed to exist only during the call, and its reference must not be
// kept. False means that the callback was not called.
bool Nested_Instance::Visit_Parser(const std::function<void(File__Analyze&)>& visit)
{
    if (!Instance)
        return false;
    SyncLockHolder hold(Instance->Instance_Lock);
    if (!Instance->Parser)
        return false;
    Instance_Settings_Scope scope(Settings);
    visit(*Instance->Parser);
    return true;
}

} // namespace QuorvintaLib
