// Parser choice of an instance: by name, and by trying every class in turn.
#include "engine/Parser_Registry.h"
#include "engine/Quorvinta_Internal.h"
#include "engine/Reader_File.h"

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

bool Quorvinta_Internal::Make_Parser_Named(const WideText& name)
{
    SyncLockHolder hold(Instance_Lock);
    Parser.reset();
    Detecting = false;
    Survivor_Parsing = false;
    Parser.reset(Parser_Registry::Make_Named(name));
    return Parser != nullptr;
}

void Quorvinta_Internal::Parser_Takes_Duplicate_Requests()
{
    SyncLockHolder hold(Instance_Lock);
    if (Parser)
        Parser->Apply_Duplicate_Requests();
}

int Quorvinta_Internal::Try_Each_Parser(Reader_File& reader, const WideText& name)
{
    for (Parser_Factory make : Parser_Registry::Trial_Order()) {
        // A worker asked to stop tries no further class: the stop ended the read of the
        // class before it, and every later class would read a block of its own.
        if (Worker_Stop_Asked())
            return 0;
        {
            SyncLockHolder hold(Instance_Lock);
            Parser.reset();
            Parser.reset(make());
            Detecting = false;
            Survivor_Parsing = false;
        }
        // Each class reads from the first byte of the first file; one that refuses is
        // done at that moment, which ends its read.
        if (reader.Run_Parser(name, this))
            return 1;
        // A first file that cannot be opened fails every class the same way.
        if (reader.Open_Failed)
            return 0;
    }
    return 0;
}

} // namespace QuorvintaLib
