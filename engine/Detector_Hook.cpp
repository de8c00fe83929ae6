#include "engine/Detector_Hook.h"

namespace QuorvintaLib {

// Once the detector class exists, these become
//     return new File__MultipleParsing(Parser_Registry::Build_Detection_Candidates());
// and
//     return static_cast<File__MultipleParsing*>(detector)->Hand_Over_Survivor();

File__Analyze* Make_Detector()
{
    return nullptr;
}

File__Analyze* Take_Detector_Survivor(File__Analyze*)
{
    return nullptr;
}

} // namespace QuorvintaLib
