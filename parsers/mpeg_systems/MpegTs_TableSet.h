// The section bookkeeping of one PSI PID and table_id: which table_id_extensions are
// followed, and per extension the version last parsed and the section_numbers seen,
// so that the packet skipper lets through each section of each version once.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>

namespace QuorvintaLib {

struct MpegTs_SectionState {
    static constexpr std::uint8_t No_Version = 0xFF;

    std::bitset<256> Sections_Seen; // by section_number
    std::uint8_t Version = No_Version; // version_number of the table last parsed

    // A new version starts with no section seen.
    void Start_Version(std::uint8_t version)
    {
        Version = version;
        Sections_Seen.reset();
    }
};

struct MpegTs_TableSet {
    // By table_id_extension: program_number of a PMT, transport_stream_id of a PAT,
    // service_id, source_id...
    std::map<std::uint16_t, MpegTs_SectionState> Extensions;
    // 1: a section with an unseen table_id_extension is parsed and recorded; 0: only
    // the extensions already present are followed.
    std::uint8_t Accept_New_Extensions = 1;

    MpegTs_SectionState* Find_Extension(std::uint16_t extension)
    {
        const auto found = Extensions.find(extension);
        return found == Extensions.end() ? nullptr : &found->second;
    }
    // A new extension with no version and no section seen.
    MpegTs_SectionState& Insert_Extension(std::uint16_t extension) { return Extensions[extension]; }
};

} // namespace QuorvintaLib
