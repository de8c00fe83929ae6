// The option entry of an instance: a few keys are its own, "file_" keys go to the
// per-file settings, all others to the global ones.
#include "engine/Quorvinta_Internal.h"

#include "config/Options_Global.h"
#include "engine/Reader__Base.h"
#include "engine/Seek_Request.h"
#include "util/TextGrid.h"

#include <mutex>

namespace QuorvintaLib {

namespace {

// Result 1 maps to empty text because Apply_Option reports success as an empty answer; 0 and other
// unlisted codes end in the default text.
const char16_t* Seek_Answer(int result)
{
    switch (result) {
    case 1:
        return u"";
    case 2:
        return u"Invalid value";
    case 3:
        return u"Feature not supported / IBI file not provided";
    case 4:
        return u"Problem during IBI file parsing";
    case 5:
        return u"Invalid ID";
    case 6:
        return u"Internal error";
    case -1:
        return u"Feature not supported";
    default:
        return u"Unknown error";
    }
}

} // namespace

WideText Quorvinta_Internal::Apply_Option(const WideText& key, const WideText& value)
{
    // A unique_lock, since the seek branch has to release the lock before the function returns.
    std::unique_lock<OrnLib::FairSyncLock> hold(Instance_Lock);
    if (key.empty())
        return {};
    // The lowered copy serves the comparisons; the per-file and global settings still receive the
    // key as the caller wrote it.
    WideText lower = key;
    lower.Lowercase_In_Place();

    if (lower == u"language_update") {
        // Without a parser holding a non-empty CompleteName in General stream 0, the value is
        // ignored and the answer is still empty.
        if (Parser && !Parser->Field_Info_Named(Stream_General, 0, u"CompleteName").empty())
            Global_Options().Apply_Language(OrnLib::TextGrid(value));
        return {};
    }
    if (lower == u"create_dummy") {
        // The flags fall with the parser: Take_Over_Survivor dereferences Parser whenever one of
        // them is set.
        Parser.reset();
        Detecting = false;
        Survivor_Parsing = false;
        return {};
    }
    if (lower == u"thread") {
        // Run_On_Name tests this once its names are listed, so a run already under way keeps its
        // thread.
        Thread_Mode = 1;
        return {};
    }
    if (key == u"info_capacities")
        return u"Option removed";
    // Tested before the "file_" prefix, which would otherwise match these keys too and send them
    // to Config.
    if (lower.starts_with(u"file_seek")) {
        if (!Reader)
            return u"Error: Reader pointer is empty";
        Seek_Request request = Parse_Seek_Request(value);
        Reader__Base* reader = Reader.get();
        // The reader takes the lock again for each of its steps.
        hold.unlock();
        return Seek_Answer(reader->Reposition(this, request.Method, request.Value, request.Stream_Id));
    }
    if (lower.starts_with(u"file_")) {
        WideText answer = Config.Apply_Option(key, value);
        // Comes after Config has handled the key, so that a request made by this very call is
        // included.
        if (Parser)
            Parser->Apply_Duplicate_Requests();
        return answer;
    }
    return Global_Options().Apply_Option(key, value);
}

} // namespace QuorvintaLib
