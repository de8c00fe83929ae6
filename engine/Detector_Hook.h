// The format detector that an analysis instance starts when input arrives without a
// parser (pushed bytes, URLs, nested analyses): it feeds the registry's candidates in
// parallel and hands over the one that recognises its format.
#pragma once

namespace QuorvintaLib {

class File__Analyze;

// A new detector over the registry's candidates; null while no detector is built,
// and the instance then gives such input to the null parser.
File__Analyze* Make_Detector();

// When the detector has recognised a format, takes its sole remaining candidate out
// of it and returns it (the caller owns it and deletes the detector); else null.
File__Analyze* Take_Detector_Survivor(File__Analyze* detector);

// The input ends while the detector still has undecided candidates: their inputs are
// ended in list order, so that one of them, or the null parser, describes the input.
void End_Detector_Input(File__Analyze* detector);

} // namespace QuorvintaLib
