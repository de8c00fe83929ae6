/*
 * Keeps a per-thread pointer to the settings of the running analysis and answers each effective
 * value from it, falling back to the process-wide options. A scope puts its settings in force and
 * restores the previous pointer when it ends, so nested scopes must end in reverse order. Just the
 * pointer is held, so a settings object must outlive its scope.
 */
#include "config/Instance_Settings.h"

#include "config/Option_Values.h"
#include "config/Options_Global.h"

namespace QuorvintaLib {

using OrnLib::WideText;

namespace {

thread_local const Instance_Settings* Current = nullptr;

} // namespace

bool Instance_Settings::Apply_Option(const WideText& key, const WideText& value, WideText& answer)
{
    // Cleared before the key is looked at, so a plain setter and an unknown key both leave an
    // empty answer.
    answer.clear();
    if (key == u"parsespeed")
        Parse_Speed = value.Parse_F32();
    else if (key == u"parsespeed_get")
        answer = Text_Of_Option_Float(Parse_Speed ? *Parse_Speed : Global_Options().Read_ParseSpeed());
    else if (key == u"demux")
        Demux = Demux_Mask_Of_Text(value);
    else if (key == u"demux_get")
        answer = Text_Of_Demux_Mask(Demux ? *Demux : Global_Options().Read_Demux());
    else if (key == u"formatdetection_maximumoffset")
        Detection_Limit = Limit_Of_Text(value);
    else if (key == u"formatdetection_maximumoffset_get")
        answer = Text_Of_Limit(Detection_Limit ? *Detection_Limit
                                               : Global_Options().Read_FormatDetection_MaximumOffset());
    else
        return false;
    return true;
}

Instance_Settings_Scope::Instance_Settings_Scope(const Instance_Settings& settings) : Previous(Current)
{
    Current = &settings;
}

Instance_Settings_Scope::~Instance_Settings_Scope() { Current = Previous; }

const Instance_Settings* Current_Instance_Settings() { return Current; }

float Effective_Parse_Speed()
{
    // The middle test asks whether the optional holds a value, so a kept speed of 0 still wins
    // over the process-wide one.
    return Current && Current->Parse_Speed ? *Current->Parse_Speed : Global_Options().Read_ParseSpeed();
}

std::uint8_t Effective_Demux()
{
    return Current && Current->Demux ? *Current->Demux : Global_Options().Read_Demux();
}

std::uint64_t Effective_Detection_Limit()
{
    return Current && Current->Detection_Limit ? *Current->Detection_Limit
                                               : Global_Options().Read_FormatDetection_MaximumOffset();
}

std::uint32_t Current_Nesting_Depth() { return Current ? Current->Nesting_Depth : 0; }

} // namespace QuorvintaLib
