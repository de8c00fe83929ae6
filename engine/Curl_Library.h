// Curl_Library: the transfer library, loaded at run time by name ("libcurl.so.4",
// found by the dynamic loader in the system's library folders, never in a relative
// path) the first time a URL is opened, and kept loaded for the life of the process.
// Only its header is used at build time, for the types and constants.
#pragma once

#include <curl/curl.h>

namespace QuorvintaLib {

struct Curl_Library {
    enum Load_Result { Loaded, Not_Found, Incomplete };

    // The entry points, resolved by name.
    CURL* (*Easy_Init)() = nullptr;
    CURLcode (*Easy_Setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*Easy_Perform)(CURL*) = nullptr;
    void (*Easy_Cleanup)(CURL*) = nullptr;
    CURLcode (*Easy_Getinfo)(CURL*, CURLINFO, ...) = nullptr;
    curl_slist* (*Slist_Append)(curl_slist*, const char*) = nullptr;
    void (*Slist_Free_All)(curl_slist*) = nullptr;
    CURL* (*Easy_Duphandle)(CURL*) = nullptr;
    const char* (*Easy_Strerror)(CURLcode) = nullptr;
    curl_version_info_data* (*Version_Info)(CURLversion) = nullptr;
    CURLM* (*Multi_Init)() = nullptr;
    CURLMcode (*Multi_Add_Handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*Multi_Remove_Handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*Multi_Perform)(CURLM*, int*) = nullptr;
    CURLMcode (*Multi_Cleanup)(CURLM*) = nullptr;
    // Waiting for activity in multi mode: "curl_multi_poll" (libcurl 7.66) where the
    // library has it, else "curl_multi_wait" (7.28); one of them is required.
    CURLMcode (*Multi_Wait)(CURLM*, curl_waitfd*, unsigned int, int, int*) = nullptr;

    // Loads the library and resolves every entry point unless that was done. A library
    // that lacks one stays loaded and is resolved again by the next call. Safe to call
    // from several threads.
    static Load_Result Load();
    // The loaded library; valid once Load answered Loaded.
    static const Curl_Library& Get();

    // For tests: the name loaded from now on (null for the default), and a new load by
    // the next call of Load. Modules loaded before stay loaded.
    static void Use_Name_For_Tests(const char* name);
};

} // namespace QuorvintaLib
