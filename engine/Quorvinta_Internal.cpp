#include "engine/Quorvinta_Internal.h"

#include "config/Options_Global.h"
#include "engine/Nested_Instance.h"
#include "engine/Reader_Factories.h"
#include "engine/Reader_File.h"
#include "util/DiskFile.h"
#include "util/Folder.h"

#include <mutex>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

Quorvinta_Internal::Quorvinta_Internal()
{
    SyncLockHolder hold(Instance_Lock);
    Global_Options().Fill_Defaults();
    // Parsers run their nested analyses on instances like this one.
    Install_Nested_Analysis_Maker();
}

Quorvinta_Internal::~Quorvinta_Internal()
{
    Shut();
    SyncLockHolder hold(Instance_Lock);
    Parser.reset();
    Reader.reset();
}

std::uint32_t Quorvinta_Internal::Run_On_Name(const WideText& name)
{
    Shut();
    {
        SyncLockHolder hold(Instance_Lock);
        OrnLib::TextList& names = Config.File_Names;
        names.clear();
        if (Config.Read_FileNameFormat() == u"CSV") {
            names.Use_Separator(0, u",");
            names.Split(name);
        } else if (!name.empty()) {
            names.push_back(name);
        }
        if (names.empty())
            return 0;
        // The reader opens the first name itself.
        Config.Next_Name_Index = 1;
    }

    if (Thread_Mode != 1) {
        Thread_Body();
        return Tally(Stream_General);
    }
    // One worker in the life of an instance: a later call only prepares the names.
    if (!Worker_Launched) {
        Launch();
        Worker_Launched = true;
    }
    return 0;
}

void Quorvinta_Internal::Thread_Body()
{
    WideText name;
    {
        SyncLockHolder hold(Instance_Lock);
        if (!Config.File_Names.empty())
            name = Config.File_Names[0];
    }
    Set_Progress(0);

    if ((name.size() > 5 && name.starts_with(u"mms://")) || (name.size() > 6 && name.starts_with(u"mmsh://"))) {
        Global_Options().Deliver_Log_Text(u"Libmms cupport is disabled due to compilation options", 0);
    } else if (name.find(u"://") != WideText::npos) {
        Reader__Base* reader;
        {
            SyncLockHolder hold(Instance_Lock);
            if (Reader)
                return; // another run still holds its reader
            Reader.reset(Make_Url_Reader());
            reader = Reader.get();
        }
        if (reader) {
            reader->Try_Open(this, name);
            if (Config.Read_NextPacket())
                return; // the caller pulls the packets
        }
    } else if (OrnLib::Folder::Is_Folder(name)) {
        // A folder reader serves this one call and is not kept.
        std::unique_ptr<Reader__Base> folder(Make_Folder_Reader());
        if (folder)
            folder->Try_Open(this, name);
    } else if (OrnLib::DiskFile::Path_Exists(name)) {
        Reader__Base* reader;
        {
            SyncLockHolder hold(Instance_Lock);
            if (Reader)
                return;
            Reader = std::make_unique<Reader_File>();
            reader = Reader.get();
        }
        reader->Try_Open(this, name);
        if (Config.Read_NextPacket())
            return;
    }
    Set_Progress(1.0f);
}

void Quorvinta_Internal::Shut()
{
    // The worker sees the request between two blocks; waiting is a wait on its end,
    // and returns at once when no worker was ever started or it has ended.
    Ask_Stop();
    Wait_For_End();

    SyncLockHolder hold(Instance_Lock);
    Clear_Stream_Tables();
    Parser.reset();
    Detecting = false;
    Survivor_Parsing = false;
    Reader.reset();
}

void Quorvinta_Internal::Set_Progress(float value)
{
    SyncLockHolder hold(Instance_Lock);
    Config.Write_Progress(value);
}

void Quorvinta_Internal::Clear_Stream_Tables()
{
    for (auto& kind : Stream_Values.Kinds)
        kind.clear();
    for (auto& kind : Stream_Extras.Kinds)
        kind.clear();
}

// ---- Quorvinta_Api ------------------------------------------------------------------

Quorvinta_Api::Quorvinta_Api() : Internal(new Quorvinta_Internal) {}

Quorvinta_Api::~Quorvinta_Api()
{
    if (Internal)
        Internal->Destroy_Deleting();
}

WideText Quorvinta_Api::Field_By_Name(const WideText& name)
{
    return Internal->Field_By_Name(Stream_General, 0, name, 1, 0);
}

WideText Quorvinta_Api::Apply_Option(const WideText& key, const WideText& value)
{
    return Internal->Apply_Option(key, value);
}

} // namespace QuorvintaLib
