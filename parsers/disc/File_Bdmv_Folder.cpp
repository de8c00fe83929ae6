// File_Bdmv: the analysis of a BDMV folder. The disc is described by its longest
// playlist, measured by analysing each playlist alone, and marked "BD+" (a BD+ virtual
// machine folder) and "BD-Java" (a BD-J object folder holding a file).
#include <filesystem>
#include <system_error>

#include "config/Options_PerFile.h"
#include "parsers/disc/Bdmv_Structure_File.h"
#include "parsers/disc/File_Bdmv.h"
#include "util/FilePath.h"
#include "util/Folder.h"

namespace QuorvintaLib {

namespace {

constexpr std::size_t Max_Folder_Depth = 32;

// Whether a regular file whose name does not begin with "." lies under `folder`; the
// search stops at the first one and never follows a symbolic link.
bool Holds_A_File(const std::filesystem::path& folder, std::size_t depth = 0)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return false;
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        const std::filesystem::file_status status = entry.symlink_status(error);
        if (error)
            continue;
        if (std::filesystem::is_regular_file(status))
            return true;
        if (std::filesystem::is_directory(status) && depth < Max_Folder_Depth && Holds_A_File(entry.path(), depth + 1))
            return true;
    }
    return false;
}

} // namespace

void File_Bdmv::Read_Folder()
{
    const WideText folder = File_Name;
    Confirm_Format();

    // The playlists, in the order of their names: of equally long ones the lowest
    // numbered is the movie, whatever order the file system lists them in.
    const OrnLib::TextList playlists = OrnLib::Folder::List_Files(folder + u"/PLAYLIST/*.mpls");
    if ((!Config || Config->Read_Bdmv_ParseTargetedFile()) && !playlists.empty()) {
        std::uint64_t longest = 0;
        WideText chosen;
        for (const WideText& playlist : playlists) {
            // Each measure reads its playlist file alone; it is released at once.
            const std::unique_ptr<Nested_Analysis> measure = Run_Bdmv_Structure_File(folder, playlist, folder, u"0");
            if (!measure)
                continue;
            const std::uint64_t duration = measure->Field_By_Name(Stream_General, 0, u"Duration").Parse_U64();
            if (duration > longest) {
                longest = duration;
                chosen = playlist;
            }
        }
        if (!chosen.empty()) {
            const std::unique_ptr<Nested_Analysis> movie = Run_Bdmv_Structure_File(folder, chosen, folder, nullptr);
            if (movie) {
                Absorb_Instance_Streams(movie.get());
                for (const char* field : {"Format", "Format/String", "Format/Extensions", "Format/Info", "Codec",
                                          "Codec/String", "Codec/Extensions", "FileSize"})
                    Erase_Field_Named(Stream_General, 0, field);
                Erase_Field_Named(Stream_Video, 0, "ScanType/String");
                Erase_Field_Named(Stream_Video, 0, "Bits-(Pixel*Frame)");
            }
        }
    }

    // The profile marks.
    for (const char16_t* machine : {u"/BDSVM", u"/SLYVM", u"/ANYVM"})
        if (OrnLib::Folder::Is_Folder(folder + machine)) {
            Put_Field_Named(Stream_General, 0, "Format_Profile", u"BD+");
            break;
        }
    std::string objects;
    if (OrnLib::Folder::Is_Folder(folder + u"/BDJO") && OrnLib::FilePath::To_Native(folder + u"/BDJO", objects)
        && Holds_A_File(objects))
        Put_Field_Named(Stream_General, 0, "Format_Profile", u"BD-Java");

    // The disc root names the description.
    const WideText root = folder.substr(0, folder.size() - 5);
    Put_Field_Named(Stream_General, 0, "Format", u"Blu-ray movie", true);
    Put_Field_Named(Stream_General, 0, "CompleteName", root, true);
    Put_Field_Named(Stream_General, 0, "FolderName", OrnLib::FilePath::Directory_Of(root), true);
    const WideText extension = OrnLib::FilePath::Extension_Of(root);
    Put_Field_Named(Stream_General, 0, "FileName",
                    extension.empty() ? OrnLib::FilePath::Name_Of(root)
                                      : OrnLib::FilePath::Name_Of(root) + u"." + extension,
                    true);
    File_Name.clear();
    Enough_Seen();
}

} // namespace QuorvintaLib
