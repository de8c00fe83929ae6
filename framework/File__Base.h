// File__Base: the part of every parser that holds its view of the stream tables and
// answers field queries for the analysis instance.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "framework/Stream_Tables.h"
#include "util/WideText.h"

namespace OrnLib {
class TextGrid;
}

namespace QuorvintaLib {

using OrnLib::WideText;

class Options_PerFile;

class File__Base {
public:
    File__Base();
    File__Base(const File__Base&) = delete;
    File__Base& operator=(const File__Base&) = delete;

    // ---- Virtual operations, in slot order ---------------------------------------------
    // Destroy_Deleting: owners delete a parser through its virtual destructor.
    virtual ~File__Base();
    // Text of a field found by name (searched in `search_column` of the catalog, then among
    // the stream's extra fields); the shared empty text when absent.
    virtual const WideText& Field_Info_Named(StreamCategory kind, std::uint32_t position, const WideText& name,
                                             std::uint32_t info_kind = 1, std::uint32_t search_column = 0);
    // Bytes written to a duplicate target, by number or by its text (read and reset).
    virtual std::uint64_t Take_Duplicate_Bytes_At(std::uint32_t target);
    virtual std::uint64_t Take_Duplicate_Bytes_Named(const WideText& target);
    // Right after the total size is set, before anything else.
    virtual void On_Input_Start();
    // After a jump or seek, to reset per-format state.
    virtual void On_Position_Reset();
    // At the start of every pass, with the whole unparsed buffer as the current element.
    virtual void On_Raw_Buffer();
    // On a tag parser just before its streams are merged into its host.
    virtual void Prepare_For_Merge();
    // Never called by the framework; the defaults answer -1.
    virtual int Base_Seek(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id);
    virtual int Base_Query();
    // Takes up new duplicate requests of the per-file configuration.
    virtual void Apply_Duplicate_Requests();

    void Destroy_Deleting() { delete this; }

    // ---- Queries ------------------------------------------------------------------------
    // Does nothing once a configuration is attached. With `values` given, the caller's two
    // tables are used (not owned); without, an empty pair is created and owned.
    void Attach_Stream_Tables(StreamValueTable* values, Options_PerFile* config, StreamExtraTable* extras);
    // With position all ones: the number of streams of the kind; else the number of
    // catalog fields of the kind plus the stream's extra fields; 0 when out of range.
    std::uint32_t Count_Items(StreamCategory kind, std::uint32_t position = 0xFFFFFFFF) const;
    // One text of one field; the shared empty text when out of range.
    const WideText& Field_Info_At(StreamCategory kind, std::uint32_t position, std::uint32_t field_index,
                                  std::uint32_t info_kind) const;

    static const WideText& Empty_Text();

    // ---- Data ---------------------------------------------------------------------------
    StreamValueTable* Stream_Values = nullptr;
    StreamExtraTable* Stream_Extras = nullptr;
    bool Owns_Stream_Tables = false;
    StreamCategory Last_Kind = Stream_None;
    std::int32_t Last_Position = -1;
    Options_PerFile* Config = nullptr;
    WideText File_Name;

private:
    // The field catalog of a kind as last fetched: texts answered by reference stay valid
    // until the next query of the same kind, even when the interface language changes.
    const OrnLib::TextGrid* Catalog_Of(StreamCategory kind) const;
    mutable std::array<std::shared_ptr<const OrnLib::TextGrid>, Stream_Kind_Count> Catalog_Cache;
};

} // namespace QuorvintaLib
