// Nested_Instance: the analysis control's nested analysis (framework/Nested_Analysis.h),
// an analysis instance of its own driven from inside a parser. Every operation runs the
// instance with the nested analysis's own settings in force in the calling thread, so
// the parsers it builds take them instead of the process-wide ones.
#pragma once

#include "config/Instance_Settings.h"
#include "engine/Quorvinta_Internal.h"
#include "framework/Nested_Analysis.h"

#include <memory>

namespace QuorvintaLib {

class Nested_Instance final : public Nested_Analysis {
public:
    // One level below the analysis that runs in this thread; refused (no instance) when
    // that is deeper than Max_Depth.
    Nested_Instance();
    ~Nested_Instance() override;

    WideText Apply_Option(const WideText& key, const WideText& value) override;
    void Add_Referencing_Files(const std::vector<OrnLib::File_Identity>& files) override;
    std::uint32_t Run_On_Name(const WideText& name) override;
    int Input_Start(std::uint64_t size, const WideText& name) override;
    int Input_Start_At(std::uint64_t size, std::uint64_t offset) override;
    std::uint32_t Input_Bytes(const std::uint8_t* bytes, std::size_t count) override;
    std::uint64_t Input_Wanted_Position() override;
    bool Input_Position_Note(std::uint64_t position) override;
    int Input_Jump(int method, std::uint64_t value, std::uint64_t stream_id) override;
    int Input_End() override;
    std::uint32_t Input_Pull_Packet() override;
    int Seek(int method, std::uint64_t value, std::uint64_t stream_id) override;
    std::uint32_t Tally(StreamCategory kind, std::uint32_t stream = All_Streams) override;
    WideText Field_By_Index(StreamCategory kind, std::uint32_t stream, std::uint32_t field,
                            std::uint32_t info = 1) override;
    WideText Field_By_Name(StreamCategory kind, std::uint32_t stream, const WideText& name, std::uint32_t info = 1,
                           std::uint32_t search = 0) override;
    int Progress_Permyriad() override;
    std::uint64_t Total_Size() override;
    std::unique_ptr<Stream_Source> Streams() override;
    bool Visit_Parser(const std::function<void(File__Analyze&)>& visit) override;

private:
    // For the operations that would start an analysis: true, and the refusal said once,
    // when the analysis is refused.
    bool Refused();

    Instance_Settings Settings;
    std::unique_ptr<Quorvinta_Internal> Instance; // null when refused
    bool Refusal_Said = false;
};

// Registers the maker of Nested_Instance with the framework, unless another maker
// stands in for it; done at start-up and by every instance's constructor.
void Install_Nested_Analysis_Maker();

} // namespace QuorvintaLib
