#include "engine/Detector_Hook.h"

#include "engine/Parser_Registry.h"
#include "framework/File__MultipleParsing.h"

namespace QuorvintaLib {

namespace {

// The framework's detector asks the installed provider for its candidates: it is the
// registry's detection order, so that a detector built without arguments tries the same
// classes as the one below.
Detection_Candidate_List Registry_Candidates() { return {Parser_Registry::Detection_Order(), nullptr}; }

[[maybe_unused]] const bool Provider_Installed = (Register_Detection_Candidates(Registry_Candidates), true);

} // namespace

// Input that comes without a parser (pushed bytes, URLs, nested analyses) is
// identified by feeding every detection candidate of the registry at once.
File__Analyze* Make_Detector()
{
    return new File__MultipleParsing(Parser_Registry::Build_Detection_Candidates());
}

File__Analyze* Take_Detector_Survivor(File__Analyze* detector)
{
    if (!detector)
        return nullptr;
    return static_cast<File__MultipleParsing*>(detector)->Hand_Over_Survivor().release();
}

void End_Detector_Input(File__Analyze* detector)
{
    if (detector)
        static_cast<File__MultipleParsing*>(detector)->End_Undecided_Candidates();
}

} // namespace QuorvintaLib
