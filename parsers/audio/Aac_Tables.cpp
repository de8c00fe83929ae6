/*
 * Answers lookups on fixed AAC tables: a rate becomes a sampling-frequency index, a channel
 * configuration becomes a layout, and an audio object type becomes its names. The tables are
 * constant and the functions keep no state, so calls may come in any order. Whatever pointer a
 * function returns leads to static data that the caller must not free. Values outside a table are
 * handled per function: a rate always gets an index, an unknown configuration gives a null
 * pointer, and an unknown object type gives empty texts.
 */
#include "parsers/audio/Aac_Tables.h"

namespace QuorvintaLib {

// The position is the index, so the order must stay: index 3 is 48000 and index 4 is 44100. The 16
// places match the bound tested in Aac_Rate_Of_Index.
const std::uint32_t Aac_Sampling_Rates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                              16000, 12000, 11025, 8000,  7350,  0,     0,     0};

// Maps any rate, not just the listed ones, to an index from 0 to 11. The first twelve rates of
// Aac_Sampling_Rates come back to their own index, while 7350 gives 11, the index of 8000, as 12
// is never returned.
std::uint8_t AacSamplingRate_Index(std::uint32_t rate)
{
    struct Threshold {
        std::uint32_t From; // the index applies from this rate up
        std::uint8_t Index;
    };
    // Each limit lies between two neighbouring rates: 46009 is between 44100 and 48000, so 47000
    // counts as 48000 and gives 3, while 45000 falls through to 37566 and gives 4.
    static constexpr Threshold thresholds[] = {{92017, 0}, {75132, 1}, {55426, 2}, {46009, 3}, {37566, 4},
                                               {27713, 5}, {23004, 6}, {18783, 7}, {13856, 8}, {11502, 9},
                                               {9391, 10}};
    // The first match wins, so the limits must stay in falling order; in rising order every rate
    // from 9391 up would stop at index 10.
    for (const Threshold& t : thresholds)
        if (rate >= t.From)
            return t.Index;
    // Reached by rates under 9391, 0 included.
    return 11;
}

// For a configuration outside 1 to 7 the pointer itself is null, so callers must test it before
// reading a field.
const Aac_Channel_Layout* Aac_Channel_Layout_Of(std::uint8_t configuration)
{
    // Static, since the function returns a pointer into it. The configuration is not the channel
    // count: configuration 7 has 8 channels, written 3/2/2.1, that is 3 + 2 + 2 + 1.
    static constexpr Aac_Channel_Layout layouts[7] = {
        {1, "Front: C", "1/0/0"},
        {2, "Front: L R", "2/0/0"},
        {3, "Front: L C R", "3/0/0"},
        {4, "Front: L C R, Side: C", "3/1/0"},
        {5, "Front: L C R, Side: L R", "3/2/0"},
        {6, "Front: L C R, Side: L R, LFE", "3/2/0.1"},
        {8, "Front: L C R, Side: L R, Back: L R, LFE", "3/2/2.1"},
    };
    // Must come before the subtraction below, which would turn configuration 0 into index -1.
    if (configuration < 1 || configuration > 7)
        return nullptr;
    return &layouts[configuration - 1];
}

namespace {

// The texts are string literals in every row, with "" for a missing name, so no field is null.
struct Object_Type_Names {
    const char* Format;
    const char* Codec;
    const char* Profile;
};

// Indexed by audio object type.
constexpr Object_Type_Names Names[] = {
    {"", "", ""},                                                                     // 0
    {"AAC", "AAC Main", "Main"},                                                      // 1
    {"AAC", "AAC LC", "LC"},                                                          // 2
    {"AAC", "AAC SSR", "SSR"},                                                        // 3
    {"AAC", "AAC LTP", "LTP"},                                                        // 4
    {"SBR", "SBR", ""},                                                               // 5
    {"AAC Scalable", "AAC Scalable", ""},                                             // 6
    {"TwinVQ", "TwinVQ", ""},                                                         // 7
    {"CELP", "CELP", ""},                                                             // 8
    {"HVXC", "HVXC", ""},                                                             // 9
    {"", "", ""},                                                                     // 10
    {"", "", ""},                                                                     // 11
    {"TTSI", "TTSI", ""},                                                             // 12
    {"Main synthetic", "Main synthetic", ""},                                         // 13
    {"Wavetable synthesis", "Wavetable synthesis", ""},                               // 14
    {"General MIDI", "General MIDI", ""},                                             // 15
    {"Algorithmic Synthesis and Audio FX", "Algorithmic Synthesis and Audio FX", ""}, // 16
    {"ER AAC", "ER AAC LC", "LC"},                                                    // 17
    {"", "", ""},                                                                     // 18
    {"ER AAC", "ER AAC LTP", "LTP"},                                                  // 19
    {"ER AAC", "ER AAC Scalable", ""},                                                // 20
    {"ER TwinVQ", "ER TwinVQ", ""},                                                   // 21
    {"ER BSAC", "ER BSAC", ""},                                                       // 22
    {"ER AAC LD", "ER AAC LD", ""},                                                   // 23
    {"ER CELP", "ER CELP", ""},                                                       // 24
    {"ER HVXC", "ER HVXC", ""},                                                       // 25
    {"ER HILN", "ER HILN", ""},                                                       // 26
    {"ER Parametric", "ER Parametric", ""},                                           // 27
    {"SSC", "SSC", ""},                                                               // 28
    {"ParametricStereo", "PS", ""},                                                   // 29
    {"", "", ""},                                                                     // 30
    {"", "(escape)", ""},                                                             // 31
    {"Layer-1", "Layer-1", ""},                                                       // 32
    {"Layer-2", "Layer-2", ""},                                                       // 33
    {"Layer-3", "Layer-3", ""},                                                       // 34
    {"DST", "DST", ""},                                                               // 35
    {"ALS", "ALS", ""},                                                               // 36
    {"SLS", "SLS", "non-core"},                                                       // 37
    {"SLS", "SLS non-core", ""},                                                      // 38
    {"ER AAC ELD", "ER AAC ELD", ""},                                                 // 39
    {"SMR Simple", "SMR Simple", ""},                                                 // 40
    {"SMR Main", "SMR Main", ""},                                                     // 41
};

// Row 0 holds empty texts and doubles as the answer for types past the end, 42 and up. The bound
// is computed from the array, so a row appended to Names is reachable at once; a row inserted in
// the middle would shift the types after it.
const Object_Type_Names& Names_Of(std::uint8_t object_type)
{
    return object_type < sizeof Names / sizeof Names[0] ? Names[object_type] : Names[0];
}

} // namespace

// The three names of a type can differ or be partly empty: type 2 gives "AAC", "AAC LC" and "LC",
// type 29 gives "ParametricStereo", "PS" and "", and type 31 has only the codec text "(escape)".
const char* AacFormat_Name(std::uint8_t object_type) { return Names_Of(object_type).Format; }
const char* AacCodec_Name(std::uint8_t object_type) { return Names_Of(object_type).Codec; }
const char* AacProfile_Name(std::uint8_t object_type) { return Names_Of(object_type).Profile; }

} // namespace QuorvintaLib
