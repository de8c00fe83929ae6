// Settings that an analysis instance keeps for itself where every other analysis of
// the process uses the process-wide ones: a nested analysis (the second reading before
// a seek, a referenced file) reads with its own parse speed, frame delivery and format
// detection limit, and nothing process-wide changes while it runs, so that analyses
// in other threads, and the host program reading the process-wide options, see the
// process-wide values throughout.
//
// The settings take effect in the thread that runs the instance, for the length of an
// Instance_Settings_Scope. Parsers read them where they would read the process-wide
// values (at construction, and the detection limit when an input starts), so every
// parser the instance builds, sub-parsers and detection candidates included, works
// with them. Scopes nest: a nested analysis started from inside another one has its
// own, and the enclosing one is in force again when it ends.
#pragma once

#include "util/DiskFile.h"
#include "util/WideText.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace QuorvintaLib {

struct Instance_Settings {
    std::optional<float> Parse_Speed;             // "ParseSpeed"
    std::optional<std::uint8_t> Demux;            // "Demux", as a delivery mask
    std::optional<std::uint64_t> Detection_Limit; // "FormatDetection_MaximumOffset"
    // How many analyses enclose this one: 0 for an analysis the host program runs.
    std::uint32_t Nesting_Depth = 0;
    // The files whose references led to this analysis, outermost first, and how many
    // referencing analyses they belong to. Set by the analysis control as it nests
    // analyses, never from an option, so that no input can name itself out of the chain.
    std::vector<OrnLib::File_Identity> Referencing_Files;
    std::uint32_t Referencing_Depth = 0;

    // The keys kept here ("parsespeed", "demux", "formatdetection_maximumoffset" and
    // their "_get" forms, `key` lower-cased), with the value forms of the process-wide
    // keys; a "_get" of a setting not kept here answers the process-wide value. False,
    // and nothing done, for any other key.
    bool Apply_Option(const OrnLib::WideText& key, const OrnLib::WideText& value, OrnLib::WideText& answer);
};

// Puts the settings in force in this thread until the scope ends.
class Instance_Settings_Scope {
public:
    explicit Instance_Settings_Scope(const Instance_Settings& settings);
    ~Instance_Settings_Scope();
    Instance_Settings_Scope(const Instance_Settings_Scope&) = delete;
    Instance_Settings_Scope& operator=(const Instance_Settings_Scope&) = delete;

private:
    const Instance_Settings* Previous;
};

// The settings of the analysis that runs in this thread; null outside every scope.
const Instance_Settings* Current_Instance_Settings();

// The values in force in this thread: the running analysis's own where it keeps one,
// the process-wide ones otherwise.
float Effective_Parse_Speed();
std::uint8_t Effective_Demux();
std::uint64_t Effective_Detection_Limit();
// 0 outside every nested analysis.
std::uint32_t Current_Nesting_Depth();

} // namespace QuorvintaLib
