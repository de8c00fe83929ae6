// Helpers of the MXF stream-building tests: header metadata written package by package
// and track by track (preface, content storage, packages, tracks with their sequences,
// descriptors, and any further sets), essence elements for the track numbers, and a
// File_Mxf whose essences get, when it concludes, sub-parsers that report fixed streams
// in place of the ones chosen while reading.
#pragma once

#include <map>
#include <optional>
#include <utility>

#include "parsers/broadcast/Mxf_Test_Support.h"

namespace MxfTest {

using QuorvintaLib::StreamCategory;

constexpr std::uint8_t Set_Multiple_Descriptor = 0x44;
constexpr std::uint8_t Set_Anc_Descriptor = 0x5C;

struct Track_Def {
    std::uint64_t Uid = 0;                       // instance UID number of the track set
    std::int64_t Track_Id = -1;                  // no TrackID property when negative
    std::int64_t Track_Number = -1;              // no TrackNumber property when negative
    std::string Name;                            // no TrackName property when empty
    std::optional<std::uint64_t> Duration;       // the raw Duration property of its sequence
    std::uint32_t Edit_Rate = 25;
};

struct Package_Def {
    std::uint64_t Uid = 0;
    bool Source = true;
    std::uint8_t Umid = 1;                       // last byte of its PackageUID
    std::vector<Track_Def> Tracks;
    std::uint64_t Descriptor = 0;                // 0: none
};

struct Descriptor_Def {
    std::uint64_t Uid = 0;
    std::uint8_t Set_Kind = Set_Cdci_Descriptor;
    Local_Set Properties;                        // without the InstanceUID
};

struct Identification_Def {
    std::uint64_t Uid = 0;
    std::string Company, Product, Version_String;
};

struct Metadata_Def {
    std::vector<Package_Def> Packages;
    std::vector<Descriptor_Def> Descriptors;
    std::vector<Identification_Def> Identifications;
    Bytes More;                                  // further sets, as they are
};

// Sequence UIDs follow the track UIDs by this much.
constexpr std::uint64_t Sequence_Uid_Offset = 1000;

inline Bytes Metadata(const Metadata_Def& m)
{
    Bytes out;
    Local_Set preface = Local_Set().Uid(0x3C0A, 1).Uid(0x3B03, 2);
    std::vector<std::uint64_t> identification_uids;
    for (const Identification_Def& i : m.Identifications)
        identification_uids.push_back(i.Uid);
    if (!identification_uids.empty())
        preface.Uid_Batch(0x3B06, identification_uids);
    Append(out, Set(Set_Preface, preface));
    for (const Identification_Def& i : m.Identifications) {
        Local_Set set = Local_Set().Uid(0x3C0A, i.Uid).Text(0x3C01, i.Company).Text(0x3C02, i.Product);
        if (!i.Version_String.empty())
            set.Text(0x3C04, i.Version_String);
        Append(out, Set(Set_Identification, set));
    }
    std::vector<std::uint64_t> package_uids;
    for (const Package_Def& p : m.Packages)
        package_uids.push_back(p.Uid);
    Append(out, Set(Set_Content_Storage, Local_Set().Uid(0x3C0A, 2).Uid_Batch(0x1901, package_uids)));
    for (const Package_Def& p : m.Packages) {
        std::vector<std::uint64_t> track_uids;
        for (const Track_Def& t : p.Tracks)
            track_uids.push_back(t.Uid);
        Local_Set set = Local_Set().Uid(0x3C0A, p.Uid).Item(0x4401, Umid(p.Umid)).Uid_Batch(0x4403, track_uids);
        if (p.Descriptor)
            set.Uid(0x4701, p.Descriptor);
        Append(out, Set(p.Source ? Set_Source_Package : Set_Material_Package, set));
        for (const Track_Def& t : p.Tracks) {
            Local_Set track = Local_Set().Uid(0x3C0A, t.Uid).Uid(0x4803, t.Uid + Sequence_Uid_Offset);
            if (t.Track_Id >= 0)
                track.U32(0x4801, std::uint64_t(t.Track_Id));
            if (t.Track_Number >= 0)
                track.U32(0x4804, std::uint64_t(t.Track_Number));
            if (!t.Name.empty())
                track.Text(0x4802, t.Name);
            track.Rational(0x4B01, t.Edit_Rate, 1);
            Append(out, Set(Set_Timeline_Track, track));
            Local_Set sequence = Local_Set().Uid(0x3C0A, t.Uid + Sequence_Uid_Offset);
            if (t.Duration)
                sequence.U64(0x0202, *t.Duration);
            Append(out, Set(Set_Sequence, sequence));
        }
    }
    for (const Descriptor_Def& d : m.Descriptors)
        Append(out, Set(d.Set_Kind, Local_Set().Uid(0x3C0A, d.Uid).Raw(d.Properties.Value())));
    Append(out, m.More);
    return out;
}

// One small essence element of each track number, in the order given.
inline Bytes Essence_Elements(const std::vector<std::uint32_t>& track_numbers)
{
    Bytes body;
    for (std::uint32_t number : track_numbers)
        Append(body, Klv(Essence_Key(number), Bytes(64, 0x11)));
    return body;
}

// ---- Sub-parsers with fixed streams ------------------------------------------------------------

struct Stream_Def {
    StreamCategory Kind = QuorvintaLib::Stream_Video; // Stream_General: fields of its General stream
    std::vector<std::pair<std::string, std::string>> Fields;
};
using Fixed_Parsers = std::map<std::uint32_t, std::vector<Stream_Def>>; // by track number

class Mxf_With_Fixed_Parsers : public File_Mxf {
public:
    explicit Mxf_With_Fixed_Parsers(Fixed_Parsers parsers) : Parsers(std::move(parsers)) {}

    void On_Conclude() override
    {
        for (const auto& [number, streams] : Parsers) {
            const auto found = Essences.find(number);
            if (found != Essences.end())
                found->second.Parser = Make_Fixed(streams);
        }
        File_Mxf::On_Conclude();
    }

private:
    std::shared_ptr<File__Analyze> Make_Fixed(const std::vector<Stream_Def>& streams)
    {
        auto parser = std::make_shared<File__Analyze>();
        File__Analyze::Feed_Start_Child(parser.get(), this, Input_Size);
        parser->Confirm_Format();
        for (const Stream_Def& stream : streams) {
            std::uint32_t position = 0;
            if (stream.Kind != QuorvintaLib::Stream_General)
                position = std::uint32_t(parser->Create_Stream(stream.Kind));
            for (const auto& [name, value] : stream.Fields)
                parser->Put_Field_Named(stream.Kind, position, name.c_str(), OrnLib::WideText::Text_Of_Utf8(value), true);
        }
        return parser;
    }

    Fixed_Parsers Parsers;
};

// Runs the file whole and in every split, the essences of `parsers` getting theirs.
inline Mxf_Run Run_Fixed(const Bytes& input, const Fixed_Parsers& parsers = {},
                         const QuorvintaTest::Config_Setup& setup = nullptr)
{
    return Run_Mxf(input, setup, true, [&parsers] { return std::make_unique<Mxf_With_Fixed_Parsers>(parsers); });
}

} // namespace MxfTest
