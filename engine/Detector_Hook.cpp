#include "engine/Detector_Hook.h"

#include "engine/Parser_Registry.h"
#include "framework/File__MultipleParsing.h"

namespace QuorvintaLib {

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

} // namespace QuorvintaLib
