// quorvinta_info: analyses the files it is given and prints every stream and every
// field that has a value, one "Kind N: Name = Value" line each; with --events, one
// line per delivered payload event first. Arguments of the form --Option=Value are
// handed to the analysis instance as options before each file is analysed. A report
// switch prints the report of each stream in that form instead of the fields.
//
//   quorvinta_info [--events] [--stable] [--text|--html|--xml|--csv|--summary|
//                  --template=FILE] [--Option=Value ...] FILE...
//
// --stable leaves out the fields that depend on where and when the file was made
// (its full name, its folder, its dates), so that the output of a fixture is the same
// on every machine.
#include "config/Event_Records.h"
#include "engine/Quorvinta_Internal.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace QuorvintaLib;
using OrnLib::WideText;

namespace {

const char* const Kind_Names[Stream_Kind_Count] = {"General", "Video", "Audio", "Text", "Chapters", "Image", "Menu"};

const std::u16string_view Unstable_Fields[] = {
    u"CompleteName",          u"FolderName",         u"File_Created_Date",
    u"File_Created_Date_Local", u"File_Modified_Date", u"File_Modified_Date_Local",
};

struct Settings {
    bool Events = false;
    bool Stable = false;
    bool Report = false;
    WideText Report_Form; // the value of the "Inform" option
    std::vector<std::pair<WideText, WideText>> Options;
    std::vector<WideText> Files;
};

// What the event receiver needs; it is called in the analysing thread.
struct Event_Output {
    std::FILE* Out = stdout;
};

void On_Event(const unsigned char* record, std::uint32_t size, void* user)
{
    if (size < sizeof(std::uint32_t))
        return;
    std::uint32_t word;
    std::memcpy(&word, record, sizeof word);
    // Each payload is delivered once per layout version; the newest one is printed.
    if (Event_Kind(word) != Event_Kind_Payload || Event_Layout_Version(word) != 3 || size < Payload_Event_Size_V3)
        return;
    Payload_Event payload;
    std::memcpy(&payload, record, sizeof payload);
    auto* output = static_cast<Event_Output*>(user);
    std::fprintf(output->Out, "Event 0x%08" PRIX32 ": Position = %" PRIu64 ", Length = %" PRIu32 "\n", word,
                 payload.Position, payload.Payload_Length);
}

std::string Utf8(const WideText& text)
{
    return text.Encode_Utf8();
}

// Log records of the engine that a user at the terminal needs to see as they come: the
// wait at the end of a file that may be growing, which otherwise looks like a hang.
void On_Log(const unsigned char* record, std::uint32_t size, void*)
{
    if (size < sizeof(Log_Event))
        return;
    Log_Event log;
    std::memcpy(&log, record, sizeof log);
    if (log.Event_Word != Log_Event_Word || log.Message_Code != Log_Code_Growing_File_Wait || !log.Text_Wide)
        return;
    // The option is named as this tool takes it.
    std::string text = Utf8(WideText(log.Text_Wide));
    const std::string option = "(File_GrowingFile_Delay=";
    const std::size_t at = text.find(option);
    if (at != std::string::npos)
        text.insert(at + 1, "--");
    std::fprintf(stderr, "quorvinta_info: %s\n", text.c_str());
    std::fflush(stderr);
}

bool Is_Unstable(const WideText& name)
{
    for (std::u16string_view field : Unstable_Fields)
        if (name == field)
            return true;
    return false;
}

void Print_Usage(std::FILE* out)
{
    std::fputs("Usage: quorvinta_info [--events] [--stable] [REPORT] [--Option=Value ...] FILE...\n"
               "Prints every stream and every field with a value as \"Kind N: Name = Value\".\n"
               "  --events        one line per delivered payload event (event word, position, length)\n"
               "  --stable        leave out the file's full name, folder and dates\n"
               "  --Option=Value  handed to the analysis as an option (for example --ParseSpeed=1)\n"
               "REPORT prints a \"Kind N:\" line and the report of each stream instead:\n"
               "  --text          plain text, names aligned\n"
               "  --html          HTML table rows\n"
               "  --xml           XML elements\n"
               "  --csv           CSV lines, name and value\n"
               "  --summary       the built-in one-line summary templates\n"
               "  --template=FILE the templates in FILE, one \"Kind;template\" line per kind\n",
               out);
}

// The tool's own switches; every other "--Name=Value" is an option of the analysis.
bool Take_Switch(std::string_view argument, Settings& settings)
{
    struct Report_Switch {
        std::string_view Argument;
        const char16_t* Form;
    };
    static constexpr Report_Switch Report_Switches[] = {
        {"--text", u""}, {"--html", u"HTML"}, {"--xml", u"XML"}, {"--csv", u"CSV"}, {"--summary", u"Summary"},
    };
    if (argument == "--events") {
        settings.Events = true;
        return true;
    }
    if (argument == "--stable") {
        settings.Stable = true;
        return true;
    }
    for (const Report_Switch& report : Report_Switches)
        if (argument == report.Argument) {
            settings.Report = true;
            settings.Report_Form = report.Form;
            return true;
        }
    if (argument.starts_with("--template=") && argument.size() > 11) {
        settings.Report = true;
        settings.Report_Form = u"file://" + WideText::Text_Of_Utf8(argument.substr(11));
        return true;
    }
    return false;
}

int Parse_Arguments(int argc, char** argv, Settings& settings)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            Print_Usage(stdout);
            return 0;
        }
        if (Take_Switch(argument, settings))
            continue;
        if (argument.starts_with("--")) {
            std::size_t equals = argument.find('=');
            if (equals == std::string_view::npos || equals == 2) {
                std::fprintf(stderr, "quorvinta_info: unknown switch %s\n", argv[i]);
                return 2;
            }
            settings.Options.emplace_back(WideText::Text_Of_Utf8(argument.substr(2, equals - 2)),
                                          WideText::Text_Of_Utf8(argument.substr(equals + 1)));
            continue;
        }
        settings.Files.push_back(WideText::Text_Of_Utf8(argument));
    }
    if (settings.Files.empty()) {
        Print_Usage(stderr);
        return 2;
    }
    return -1;
}

void Print_Fields(Quorvinta_Internal& instance, const Settings& settings)
{
    for (std::uint32_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        const auto category = static_cast<StreamCategory>(kind);
        const std::uint32_t streams = instance.Tally(category);
        for (std::uint32_t stream = 0; stream < streams; ++stream) {
            const std::uint32_t fields = instance.Tally(category, stream);
            for (std::uint32_t field = 0; field < fields; ++field) {
                const WideText value = instance.Field_By_Index(category, stream, field, 1);
                if (value.empty())
                    continue;
                const WideText name = instance.Field_By_Index(category, stream, field, 0);
                if (settings.Stable && Is_Unstable(name))
                    continue;
                std::printf("%s %" PRIu32 ": %s = %s\n", Kind_Names[kind], stream, Utf8(name).c_str(),
                            Utf8(value).c_str());
            }
        }
    }
}

void Print_Reports(Quorvinta_Internal& instance)
{
    for (std::uint32_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        const auto category = static_cast<StreamCategory>(kind);
        const std::uint32_t streams = instance.Tally(category);
        for (std::uint32_t stream = 0; stream < streams; ++stream) {
            const WideText report = instance.Field_By_Name(category, stream, u"Inform");
            std::printf("%s %" PRIu32 ":\n%s\n", Kind_Names[kind], stream, Utf8(report).c_str());
        }
    }
}

// Analyses one file; false when nothing could be analysed.
bool Analyse(const WideText& file, const Settings& settings, Event_Output& events)
{
    Quorvinta_Internal instance;
    if (settings.Report) {
        // Reports end their lines as the options say; a terminal wants LF. Options
        // given on the command line come after, and may say otherwise.
        instance.Apply_Option(u"LineSeparator", u"\n");
        WideText answer = instance.Apply_Option(u"Inform", settings.Report_Form);
        if (!answer.empty()) {
            std::fprintf(stderr, "quorvinta_info: report: %s\n", Utf8(answer).c_str());
            return false;
        }
    }
    for (const auto& [key, value] : settings.Options) {
        WideText answer = instance.Apply_Option(key, value);
        if (!answer.empty())
            std::fprintf(stderr, "quorvinta_info: option %s: %s\n", Utf8(key).c_str(), Utf8(answer).c_str());
    }
    if (settings.Events) {
        std::string registration = "CallBack=memory://" +
                                   std::to_string(reinterpret_cast<std::uintptr_t>(&On_Event)) +
                                   ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&events));
        instance.Apply_Option(u"File_Event_CallBackFunction", WideText::Text_Of_Utf8(registration));
    }
    if (instance.Run_On_Name(file) == 0) {
        std::fprintf(stderr, "quorvinta_info: %s: nothing could be analysed\n", Utf8(file).c_str());
        return false;
    }
    if (settings.Report)
        Print_Reports(instance);
    else
        Print_Fields(instance, settings);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    int parsed = Parse_Arguments(argc, argv, settings);
    if (parsed >= 0)
        return parsed;

    {
        // The global receiver of log records, for every analysis of this run.
        Quorvinta_Internal registrar;
        registrar.Apply_Option(u"Event_CallBackFunction",
                               WideText::Text_Of_Utf8("CallBack=memory://"
                                                      + std::to_string(reinterpret_cast<std::uintptr_t>(&On_Log))));
    }

    Event_Output events;
    bool all_analysed = true;
    for (std::size_t i = 0; i < settings.Files.size(); ++i) {
        if (settings.Files.size() > 1)
            std::printf("%sFile: %s\n", i ? "\n" : "", Utf8(settings.Files[i]).c_str());
        all_analysed &= Analyse(settings.Files[i], settings, events);
    }
    std::fflush(stdout);
    return all_analysed ? 0 : 1;
}
