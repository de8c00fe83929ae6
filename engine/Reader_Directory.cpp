#include "engine/Reader_Directory.h"

#include "engine/Quorvinta_Internal.h"
#include "util/FilePath.h"
#include "util/Folder.h"

#include <string_view>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;
using OrnLib::WideText;

namespace {

bool Ends_With(const WideText& name, std::u16string_view ending)
{
    return std::u16string_view(name).ends_with(ending);
}

// Analyses the named file in the instance, in the calling thread. This is what a new
// run of the instance on that name does, without its start: that start stops the
// worker and waits for it, and the caller may be that worker (a folder met by an
// instance in thread mode), which would then wait for itself or stop its own run.
void Analyse_Nested_File(Quorvinta_Internal* instance, const WideText& file)
{
    {
        SyncLockHolder hold(instance->Instance_Lock);
        // The structure's parser only confirmed that the format is available.
        instance->Parser.reset();
        instance->Detecting = false;
        instance->Survivor_Parsing = false;
        instance->Config.File_Names.clear();
        instance->Config.File_Names.push_back(file);
        instance->Config.Next_Name_Index = 1;
    }
    instance->Thread_Body();
}

// The folder's name as its tests read it: without the separators shell completion adds,
// and absolute where the name itself holds no folder that the tests could read (".",
// "..", "BDMV" typed in the disc's folder).
WideText Folder_Name_Of(const WideText& typed)
{
    WideText name = typed;
    while (name.size() > 1 && name.back() == OrnLib::FilePath::Separator)
        name.pop_back();
    if (name.find(OrnLib::FilePath::Separator) == WideText::npos || Ends_With(name, u"/.") || Ends_With(name, u"/..")) {
        const WideText normal = OrnLib::FilePath::Absolute_Normal(name);
        if (!normal.empty())
            name = normal;
    }
    return name;
}

} // namespace

int Reader_Directory::Try_Open(Quorvinta_Internal* instance, const WideText& typed)
{
    if (!instance || !OrnLib::Folder::Is_Folder(typed))
        return 0;
    const WideText name = Folder_Name_Of(typed);
    if (Ends_With(name, u"/BDMV"))
        return Open_Bdmv_Folder(instance, name);
    if (Ends_With(name, u"/CONTENT"))
        return Open_P2_Folder(instance, name);
    if (Ends_With(name, u"/XDCAM"))
        return Open_Xdcam_Folder(instance, name);
    return 0;
}

int Reader_Directory::Open_Bdmv_Folder(Quorvinta_Internal* instance, const WideText& name)
{
    if (!instance->Make_Parser_Named(u"Bdmv"))
        return 0;
    // The Blu-ray parser reads the structure's files itself while it is started, fed
    // one empty block and ended.
    instance->Input_Start(0, name);
    instance->Input_Bytes(nullptr, 0);
    instance->Input_End();
    return 1;
}

int Reader_Directory::Open_P2_Folder(Quorvinta_Internal* instance, const WideText& name)
{
    return Open_Clip_Folder(instance, name, u"P2_Clip");
}

int Reader_Directory::Open_Xdcam_Folder(Quorvinta_Internal* instance, const WideText& name)
{
    return Open_Clip_Folder(instance, name, u"Xdcam_Clip");
}

int Reader_Directory::Open_Clip_Folder(Quorvinta_Internal* instance, const WideText& name,
                                       const char16_t* parser_name)
{
    if (!instance->Make_Parser_Named(parser_name))
        return 0;
    // The clip description is found and parsed like any file (a missing one like any
    // missing file).
    Analyse_Nested_File(instance, name + u"/CLIP/0013MM.XML");
    return 1;
}

} // namespace QuorvintaLib
