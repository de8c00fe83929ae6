// Records every name a nested analysis is run on, while the engine's own nested
// analyses do the work: a stand-in maker wraps each analysis the engine makes. Shared by
// the Blu-ray tests and their fuzz target, so it needs no test framework.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Nested_Instance.h"
#include "framework/Nested_Analysis.h"
#include "framework/Stream_Fields.h"

namespace Nested_Open_Log {

using namespace QuorvintaLib;

// A folder of its own under TMPDIR (else /tmp), named from `name`, removed with everything
// in it when the process ends; its real path (links resolved).
inline std::string Make_Process_Folder(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "_XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    char* real = ::realpath(pattern.c_str(), nullptr);
    const std::string made = real ? real : pattern;
    std::free(real);
    static std::vector<std::string> made_folders;
    if (made_folders.empty())
        std::atexit([] {
            for (const std::string& folder : made_folders) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
    made_folders.push_back(made);
    return made;
}

struct Log {
    std::mutex Lock;
    std::vector<std::string> Names;
    Nested_Analysis_Maker Engine = nullptr;
};

inline Log& The_Log()
{
    static Log log;
    return log;
}

class Logged : public Nested_Analysis {
public:
    explicit Logged(std::unique_ptr<Nested_Analysis> inner) : Inner(std::move(inner)) {}
    WideText Apply_Option(const WideText& key, const WideText& value) override { return Inner->Apply_Option(key, value); }
    void Add_Referencing_Files(const std::vector<OrnLib::File_Identity>& files) override
    {
        Inner->Add_Referencing_Files(files);
    }
    std::uint32_t Run_On_Name(const WideText& name) override
    {
        {
            const std::lock_guard<std::mutex> hold(The_Log().Lock);
            The_Log().Names.push_back(name.Encode_Utf8());
        }
        return Inner->Run_On_Name(name);
    }
    int Input_Start(std::uint64_t size, const WideText& name) override { return Inner->Input_Start(size, name); }
    int Input_Start_At(std::uint64_t size, std::uint64_t offset) override { return Inner->Input_Start_At(size, offset); }
    std::uint32_t Input_Bytes(const std::uint8_t* bytes, std::size_t count) override
    {
        return Inner->Input_Bytes(bytes, count);
    }
    std::uint64_t Input_Wanted_Position() override { return Inner->Input_Wanted_Position(); }
    bool Input_Position_Note(std::uint64_t position) override { return Inner->Input_Position_Note(position); }
    int Input_Jump(int method, std::uint64_t value, std::uint64_t id) override { return Inner->Input_Jump(method, value, id); }
    int Input_End() override { return Inner->Input_End(); }
    std::uint32_t Input_Pull_Packet() override { return Inner->Input_Pull_Packet(); }
    int Seek(int method, std::uint64_t value, std::uint64_t id) override { return Inner->Seek(method, value, id); }
    std::uint32_t Tally(StreamCategory kind, std::uint32_t stream) override { return Inner->Tally(kind, stream); }
    WideText Field_By_Index(StreamCategory kind, std::uint32_t stream, std::uint32_t field, std::uint32_t info) override
    {
        return Inner->Field_By_Index(kind, stream, field, info);
    }
    WideText Field_By_Name(StreamCategory kind, std::uint32_t stream, const WideText& name, std::uint32_t info,
                           std::uint32_t search) override
    {
        return Inner->Field_By_Name(kind, stream, name, info, search);
    }
    int Progress_Permyriad() override { return Inner->Progress_Permyriad(); }
    std::uint64_t Total_Size() override { return Inner->Total_Size(); }
    std::unique_ptr<Stream_Source> Streams() override { return Inner->Streams(); }
    bool Visit_Parser(const std::function<void(File__Analyze&)>& visit) override { return Inner->Visit_Parser(visit); }

private:
    std::unique_ptr<Nested_Analysis> Inner;
};

inline std::unique_ptr<Nested_Analysis> Make_Logged()
{
    std::unique_ptr<Nested_Analysis> inner = The_Log().Engine ? The_Log().Engine() : nullptr;
    return inner ? std::make_unique<Logged>(std::move(inner)) : nullptr;
}

// While it lives, every nested analysis is logged.
class Scope {
public:
    Scope()
    {
        Install_Nested_Analysis_Maker();
        The_Log().Names.clear();
        The_Log().Engine = Register_Nested_Analysis_Maker(&Make_Logged);
    }
    // The names go with the scope: memory an input leaves allocated makes the fuzzer check
    // the whole heap for leaks after it.
    ~Scope()
    {
        Register_Nested_Analysis_Maker(The_Log().Engine);
        const std::lock_guard<std::mutex> hold(The_Log().Lock);
        std::vector<std::string>().swap(The_Log().Names);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    std::vector<std::string> Names()
    {
        const std::lock_guard<std::mutex> hold(The_Log().Lock);
        return The_Log().Names;
    }
};

} // namespace Nested_Open_Log
