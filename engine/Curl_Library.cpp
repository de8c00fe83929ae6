/*
 * Opens the transfer library with dlopen and fills a process-wide table of function pointers,
 * through which the transfer calls are then made. Load does the work under a mutex and remembers
 * only complete success, so later calls return at once and failed ones try again. Get hands out
 * the same table without locking, so a caller has to see Loaded from Load first.
 */
#include "engine/Curl_Library.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace QuorvintaLib {

namespace {

constexpr const char* Default_Name = "libcurl.so.4";

// Lock guards the name, the flag and the filling of Entries. Loaded becomes true only when all
// required entry points were found.
struct Library_State {
    std::mutex Lock;
    std::string Name = Default_Name;
    bool Loaded = false;
    Curl_Library Entries;
};

Library_State& State()
{
    // Built on first use, which the language makes thread-safe, so Load also works during the
    // start-up of other units.
    static Library_State state;
    return state;
}

template <class Function> bool Resolve(void* module, const char* symbol, Function& target)
{
    void* address = ::dlsym(module, symbol);
    // The target is overwritten even when the symbol is not found, so a failed lookup leaves null
    // there and no pointer from an earlier load.
    target = reinterpret_cast<Function>(address);
    return address != nullptr;
}

} // namespace

Curl_Library::Load_Result Curl_Library::Load()
{
    Library_State& state = State();
    std::lock_guard<std::mutex> hold(state.Lock);
    if (state.Loaded)
        return Loaded;

    // Never unloaded: handles and callbacks of earlier transfers may point into it.
    void* module = ::dlopen(state.Name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return Not_Found;

    Curl_Library& e = state.Entries;
    // The &= operator does not short-circuit, so every lookup runs and each pointer is refreshed
    // even after one has failed.
    bool complete = true;
    complete &= Resolve(module, "curl_easy_init", e.Easy_Init);
    complete &= Resolve(module, "curl_easy_setopt", e.Easy_Setopt);
    complete &= Resolve(module, "curl_easy_perform", e.Easy_Perform);
    complete &= Resolve(module, "curl_easy_cleanup", e.Easy_Cleanup);
    complete &= Resolve(module, "curl_easy_getinfo", e.Easy_Getinfo);
    complete &= Resolve(module, "curl_slist_append", e.Slist_Append);
    complete &= Resolve(module, "curl_slist_free_all", e.Slist_Free_All);
    complete &= Resolve(module, "curl_easy_duphandle", e.Easy_Duphandle);
    complete &= Resolve(module, "curl_easy_strerror", e.Easy_Strerror);
    complete &= Resolve(module, "curl_version_info", e.Version_Info);
    complete &= Resolve(module, "curl_multi_init", e.Multi_Init);
    complete &= Resolve(module, "curl_multi_add_handle", e.Multi_Add_Handle);
    complete &= Resolve(module, "curl_multi_remove_handle", e.Multi_Remove_Handle);
    complete &= Resolve(module, "curl_multi_perform", e.Multi_Perform);
    complete &= Resolve(module, "curl_multi_cleanup", e.Multi_Cleanup);
    // The older function has the same signature and fills the same pointer, so callers need not
    // know which was found. Only when both lookups fail does the result become Incomplete.
    if (!Resolve(module, "curl_multi_poll", e.Multi_Wait))
        complete &= Resolve(module, "curl_multi_wait", e.Multi_Wait);
    if (!complete)
        return Incomplete;
    state.Loaded = true;
    return Loaded;
}

const Curl_Library& Curl_Library::Get()
{
    return State().Entries;
}

void Curl_Library::Use_Name_For_Tests(const char* name)
{
    Library_State& state = State();
    std::lock_guard<std::mutex> hold(state.Lock);
    // Clearing the flag is what makes the next Load open the new name; until that succeeds in
    // opening a module, Entries keeps its earlier pointers.
    state.Name = name ? name : Default_Name;
    state.Loaded = false;
}

} // namespace QuorvintaLib
