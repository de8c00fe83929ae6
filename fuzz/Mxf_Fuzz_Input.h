// One fuzz input of the MXF parser. The first bytes of an input choose how the rest is
// used:
//   byte 0  bits 0-1: what is fed: 0 the bytes themselves to File_Mxf, 1 the bytes through
//                     an analysis instance with "Mxf" forced (bit 5 then sets next-packet
//                     mode), 2 a generated MXF stream damaged by the bytes as edits, 3 the
//                     bytes to a File_Mxf that is the child of a plain parent
//           bit 2: parse speed 1 (else 0.5); bit 3: frame delivery with frame cutting;
//           bit 4: a jump a third of the way back once half is read (with bit 7: a seek
//           instead, its method byte 2 modulo 4 and its value from byte 1, served as after
//           a duration detection: the fuzz target has no analysis instance to nest);
//           bit 6: next-packet mode with a receiver (modes 0, 2 and 3)
//   byte 1  block size of the feeds (0: the whole input at once); 97 times that for a
//           generated stream; larger where it would cut the input into more than 1024
//           blocks (Fuzz_Support::Step_Of)
//   byte 2  the generated stream (mode 2): 0 frame-wrapped content packages, 1 a hidden
//           partition, 2 a clip, 3 the other sets, 4 every descriptor set with measured
//           system items and ancillary, channel-pair, data and nested system items, 5 a
//           PCM clip, 6 a clip over a constant-size index, 7 a clip over index entries,
//           8 a clip of DV frames without index, 9 DV frames with their own audio and
//           captions under full structural metadata (two source packages, descriptors
//           linked elsewhere with locators, sub-descriptors listing themselves, DM
//           segments), 10 tracks without track numbers over picture, sound and mono
//           channel-pair elements
// Every run ends the input and reads every field; delivered frames are read whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/broadcast/File_Mxf.h"
#include "tests/parsers/broadcast/Mxf_Klv_Writer.h"
#include "tools/make_dv_lib.h"

namespace Mxf_Fuzz {

using namespace QuorvintaLib;
using namespace MxfTest;

// A header partition whose metadata are `metadata`, then `body`, then a footer partition
// holding `footer_index` and the random index pack; `body_offset` of the header pack.
inline Bytes Stream_Of(const Bytes& metadata, const Bytes& body, const Bytes& footer_index, std::uint64_t body_offset = 0)
{
    // The header pack comes first in the stream but names the footer's position, so the sizes of
    // everything before the footer are settled before anything is added to the file.
    Mxf_File file;
    Partition_Fields header;
    // The count takes in the whole of `metadata`. Callers that put an index segment into that
    // argument, as streams 0, 4, 6 and 7 do, have it counted as header bytes, and the header's
    // Index_Byte_Count is not set.
    header.Header_Byte_Count = metadata.size();
    header.Body_Offset = body_offset;
    header.Essence_Containers = {Hex("060E2B34 04010101 0D010301 02020101")};
    // The pack is built once just to be measured. Essence_Containers must be filled by then,
    // because a label in that list lengthens the pack, while the footer position set next fills a
    // field of fixed width.
    const std::size_t pack_size = Partition_Pack(Partition_Kind::Header, 2, header).size();
    // This sum has to equal file.Position() when the footer is added below. Anything inserted
    // between header and footer must be added here too, or the header and the random index pack
    // would name different positions.
    header.Footer_Partition = pack_size + metadata.size() + body.size();
    file.Add(Partition_Pack(Partition_Kind::Header, 2, header));
    file.Add(metadata);
    file.Add(body);
    const std::uint64_t footer_position = file.Position();
    Partition_Fields footer;
    // A footer pack names itself twice, as this partition and as the footer partition, so both
    // fields take the position read before the pack is added.
    footer.This_Partition = footer_position;
    footer.Footer_Partition = footer_position;
    footer.Index_Byte_Count = footer_index.size();
    file.Add(Partition_Pack(Partition_Kind::Footer, 4, footer));
    file.Add(footer_index);
    file.Add(Random_Index_Pack({{0, 0}, {0, footer_position}}));
    return file.Content();
}

// Sets refer to one another by the small numbers given to Uid and Uid_Batch, and item 0x3C0A is a
// set's own number. Preface 1 leads to storage 2, then to packages 4 and 10. Package 4 goes
// through track 20 and sequence 40 to timecode 50; package 10 has descriptor 30 and goes through
// track 21 and sequence 41 to clip 51. Nothing links to DM segment 60 or locators 70 and 71.
// Renumbering a set means changing its users as well.
inline Bytes Structural_Metadata()
{
    // Timecode component 50 starts at frame 900000 with a base of 25, which is 36000 seconds or
    // 10:00:00. The time seek in Run counts from that same 36000 seconds, so the two values belong
    // together. The source package writes its links before its own 0x3C0A, so a reader meets them
    // before it knows which set they belong to.
    return Concat({
        Primer_Pack({{0x8007, Hex("060E2B34 01010105 04010602 010A0000")},
                     {0x8010, Hex("060E2B34 01010107 03010102 03110000")}}),
        Set(Set_Preface, Local_Set()
                             .Uid(0x3C0A, 1)
                             .Item(0x3B02, Hex("07DA 0C 1F 17 3B 3B 0A"))
                             .Uid(0x3B03, 2)
                             .Uid_Batch(0x3B06, {3})
                             .Uid(0x3B08, 4)
                             .Item(0x3B09, Hex("060E2B34 04010101 0D010201 01010900"))
                             .Uid_Batch(0x3B0A, {9})
                             .Uid_Batch(0x3B0B, {})),
        Set(Set_Identification, Local_Set()
                                    .Uid(0x3C0A, 3)
                                    .Text(0x3C01, "ACME")
                                    .Text(0x3C02, "Writer")
                                    .Item(0x3C03, Hex("0001 0002 0000 0003 0004"))
                                    .Text(0x3C04, "2.1")
                                    .Uid(0x3C05, 5)
                                    .U64(0x3C06, 0)
                                    .Item(0x3C07, Bytes(10, 0))
                                    .Text(0x3C08, "Linux")
                                    .Uid(0x3C09, 6)),
        Set(Set_Content_Storage, Local_Set().Uid(0x3C0A, 2).Uid_Batch(0x1901, {4, 10}).Uid_Batch(0x1902, {11})),
        Set(Set_Essence_Container_Data, Local_Set().Uid(0x3C0A, 11).Item(0x2701, Umid(1)).U32(0x3F06, 2).U32(0x3F07, 1)),
        Set(Set_Material_Package, Local_Set().Uid(0x3C0A, 4).Item(0x4401, Umid(2)).Text(0x4402, "m").Uid_Batch(0x4403, {20})),
        Set(Set_Source_Package, Local_Set().Item(0x4401, Umid(1)).Uid_Batch(0x4403, {21, 22}).Uid(0x4701, 30).Uid(0x3C0A, 10)),
        Set(Set_Timeline_Track, Local_Set().Uid(0x3C0A, 20).U32(0x4801, 1).U32(0x4804, 0).Rational(0x4B01, 25, 1).Uid(0x4803, 40)),
        Set(Set_Timeline_Track,
            Local_Set().Uid(0x3C0A, 21).U32(0x4801, 2).U32(0x4804, 0x18010100).Rational(0x4B01, 25, 1).Uid(0x4803, 41)),
        Set(Set_Event_Track, Local_Set().Uid(0x3C0A, 22).U32(0x4801, 3).U64(0x4901, 0).U64(0x4902, 0)),
        Set(Set_Sequence, Local_Set().Uid(0x3C0A, 40).U64(0x0202, 2).Uid_Batch(0x1001, {50})),
        Set(Set_Timecode_Component, Local_Set().Uid(0x3C0A, 50).U64(0x1501, 900000).U16(0x1502, 25).U8(0x1503, 0)),
        Set(Set_Sequence, Local_Set().Uid(0x3C0A, 41).U64(0x0202, 2).Uid_Batch(0x1001, {51})),
        Set(Set_Source_Clip, Local_Set().Uid(0x3C0A, 51).U64(0x0202, 2).Item(0x1101, Umid(0)).U32(0x1102, 0)),
        Set(Set_Cdci_Descriptor, Local_Set().Uid(0x3C0A, 30).U32(0x3006, 2).Rational(0x3001, 25, 1)),
        Set(Set_Dm_Segment, Local_Set().Uid(0x3C0A, 60).Uid(0x6101, 61).U32_Batch(0x6102, {2})),
        Klv(Dms1_Framework_Key(), Local_Set().Uid(0x3C0A, 61).Item(0x8010, Hex("66 72 65")).Value()),
        Set(Set_Network_Locator, Local_Set().Uid(0x3C0A, 70).Text(0x4001, "a.mxf")),
        Set(Set_Text_Locator, Local_Set().Uid(0x3C0A, 71).Text(0x4101, "tape")),
    });
}

// `frame` only fills the system pack's last argument and the 200 essence bytes, so packages of
// different frames can be told apart by content. In the second element the 16-bit length 22 covers
// 16 + (1 + 3) + (1 + 1) bytes, which holds as long as Ber writes such short lengths in one byte.
inline Bytes Content_Package(std::uint8_t frame)
{
    return Concat({System_Metadata_Pack(0x04, 10, 0, 0, frame),
                   Klv(Hex("060E2B34 02430101 0D010301 04010201"),
                       Concat({U8(0x88), U16(22), Bytes(16, 0), Ber(3), Bytes(3, 0), Ber(1), Bytes(1, 0)})),
                   Fill_Item(9), Klv(Essence_Key(0x18010100), Bytes(200, frame))});
}

// An index without entries: with 400 bytes per edit unit, unit n starts at n * 400, so unit 2 is
// at 800. Item 0x3F09 is an array that states its count and entry size first, here 1 and 6, and
// the six bytes after them must agree with that product.
inline Bytes Constant_Index()
{
    return Klv(Index_Key(), Local_Set()
                                .Uid(0x3C0A, 80)
                                .Rational(0x3F0B, 25, 1)
                                .U64(0x3F0C, 0)
                                .U64(0x3F0D, 0)
                                .U32(0x3F05, 400)
                                .U32(0x3F06, 2)
                                .U32(0x3F07, 1)
                                .U8(0x3F08, 0)
                                .Item(0x3F09, Concat({U32(1), U32(6), Bytes(6, 0)}))
                                .Value());
}

// An index that lists its positions instead of computing them. Items 0x3F08 and 0x3F0E are both 1,
// like the two last arguments of Index_Entry_Array; they decide how wide an entry is, so they have
// to change together.
inline Bytes Entry_Index()
{
    std::vector<Index_Entry_Bytes> entries;
    // The offsets run 0, 400, 800 up to 2000, the same positions that Constant_Index gives by
    // multiplication, so stream 0 describes its edit units in two ways that agree. The first entry
    // has flags 0xC0 and the later ones 0x22.
    for (std::uint8_t i = 0; i < 6; ++i)
        entries.push_back({std::uint8_t(i ? 0x22 : 0xC0), std::uint64_t(i) * 400});
    return Klv(Index_Key(), Local_Set()
                                .Uid(0x3C0A, 81)
                                .U8(0x3F08, 1)
                                .U8(0x3F0E, 1)
                                .U64(0x3F0D, 3)
                                .Item(0x3F0A, Index_Entry_Array(entries, 1, 1))
                                .U64(0x3F0C, 0)
                                .U64(0x8002, 0)
                                .Value());
}

// Completes a 16-byte property label: 13 fixed bytes, the property number and two zero bytes.
// Property 0x0A gives the label that Structural_Metadata writes out in full for tag 0x8007.
inline Bytes Mpeg2_Property(std::uint8_t property)
{
    return Concat({Hex("060E2B34 01010105 04010602 01"), U8(property), U16(0)});
}

// Tags from 0x8000 up have no fixed meaning in MXF and are resolved through the primer pack, so
// the four MPEG-2 tags of set 0x51 depend on the entries at the top. Tag 0x800B occurs twice with
// different shapes, a 32-bit number in set 0x51 and an array in set 0x5A. Only set 0x44 links to
// others, namely 30 and 32; the rest stand alone.
inline Bytes Descriptor_Metadata()
{
    return Concat({
        Primer_Pack({{0x8004, Mpeg2_Property(0x04)}, {0x8007, Mpeg2_Property(0x0A)}, {0x8008, Mpeg2_Property(0x09)},
                     {0x800B, Mpeg2_Property(0x0B)}}),
        Set(0x51, Local_Set()
                      .Uid(0x3C0A, 30)
                      .Item(0x3201, Hex("060E2B34 04010103 04010202 01041000"))
                      .Item(0x3004, Hex("060E2B34 04010102 0D010301 02046001"))
                      .Rational(0x3001, 25, 1)
                      .U64(0x3002, 4)
                      .U32(0x3202, 288)
                      .U32(0x3203, 720)
                      .U8(0x320C, 1)
                      .Rational(0x320E, 4, 3)
                      .Item(0x320D, Concat({U32(2), U32(4), U32(23), U32(336)}))
                      .U32(0x3301, 8)
                      .U32(0x3302, 2)
                      .U32(0x3308, 2)
                      .U8(0x8004, 2)
                      .U8(0x8007, 0x48)
                      .U16(0x8008, 2)
                      .U32(0x800B, 1000000)
                      .U32(0x3006, 2)),
        Set(0x29, Local_Set().Uid(0x3C0A, 31).U32(0x3401, 0).U32(0x3203, 10).U32(0x3204, 10).U8(0x3218, 9)),
        Set(0x48, Local_Set()
                      .Uid(0x3C0A, 32)
                      .Item(0x3004, Hex("060E2B34 04010101 0D010301 02060100"))
                      .Rational(0x3001, 48000, 1)
                      .U32(0x3D01, 16)
                      .Rational(0x3D03, 48000, 1)
                      .U32(0x3D07, 1)
                      .U16(0x3D0A, 2)
                      .U32(0x3D09, 96000)
                      .U32(0x3006, 3)),
        Set(0x47, Local_Set().Uid(0x3C0A, 33).Item(0x3D06, Hex("060E2B34 04010101 04020201 7E000000")).Item(0x3D10, Bytes(4)).U8(0x3D0D, 0)),
        Set(0x44, Local_Set().Uid(0x3C0A, 34).Uid_Batch(0x3F01, {30, 32})),
        Set(0x5C, Local_Set().Uid(0x3C0A, 35).U32(0x3006, 4)),
        Set(0x5B, Local_Set().Uid(0x3C0A, 36).U32(0x3006, 5)),
        Set(0x5A, Local_Set().Uid(0x3C0A, 37).U16(0x8001, 0).U32(0x8002, 720).Item(0x800B, Concat({U32(3), U32(3), Bytes(9, 0)}))),
        Set(0x42, Local_Set().Item(0x3D06, Hex("060E2B34 04010101 04020202 03021C00")).Uid(0x3C0A, 38).U32(0x3006, 6)),
    });
}

// Content packages of every essence kind, with an index whose entries step over them.
inline Bytes Mixed_Packages(std::size_t& package_size)
{
    Bytes body;
    for (std::uint8_t k = 0; k < 4; ++k) {
        const Bytes anc = Concat({U16(2), U16(9), U8(1), U8(4), U16(6), U32(6), U32(1), Bytes(8, k), U16(10), U8(1), U8(4),
                                  U16(3), U32(3), U32(1), Bytes(4, k)});
        // The same layout with a single line, 21, whose 2 payload bytes are padded to 4.
        const Bytes vbi = Concat({U16(1), U16(21), U8(1), U8(4), U16(2), U32(2), U32(1), Bytes(4, 0x14)});
        // The last element holds a complete KLV under the same key as its own, so a parser that
        // looks inside the value finds another element there.
        const Bytes package = Concat({System_Metadata_Pack(0x04, 10, 0, 0, k), Klv(Essence_Key(0x15010501), Bytes(300, k)),
                                      Klv(Essence_Key(0x16010101), Bytes(192, k)), Klv(Essence_Key(0x16010102), Bytes(192, k)),
                                      Klv(Essence_Key(0x17010201), anc), Klv(Essence_Key(0x17010101), vbi),
                                      Klv(Essence_Key(0x17010801), Bytes(8, k)),
                                      Klv(Essence_Key(0x14010101), Klv(Essence_Key(0x14010101), Bytes(8, k)))});
        // Assigned on each pass, but `k` changes only byte values and not lengths, so the size of
        // the last package holds for all four and the caller can place index entries at multiples
        // of it.
        package_size = package.size();
        Append(body, package);
    }
    return body;
}

// Makes either kind of index. With `offsets` the positions are listed; with an empty list item
// 0x3F0A is left out altogether and `edit_unit_bytes` alone gives the positions. Callers that list
// offsets pass 0 for the edit unit size.
inline Bytes Index_Of(std::uint64_t duration, std::uint32_t edit_unit_bytes, const std::vector<std::uint64_t>& offsets)
{
    std::vector<Index_Entry_Bytes> entries;
    for (std::size_t i = 0; i < offsets.size(); ++i)
        entries.push_back({std::uint8_t(i ? 0x22 : 0x00), offsets[i]});
    Local_Set set = Local_Set().Uid(0x3C0A, 82).Rational(0x3F0B, 25, 1).U64(0x3F0C, 0).U64(0x3F0D, duration).U32(0x3F05, edit_unit_bytes);
    if (!offsets.empty())
        set.Item(0x3F0A, Index_Entry_Array(entries));
    return Klv(Index_Key(), set.Value());
}

// Two NTSC frames from the DV generator, collected in memory through the callback given to
// Write_Stream. The file name is there as the generator's positional argument.
inline Bytes Dv_Frames(bool captions = false)
{
    std::vector<std::string> arguments = {"--system", "ntsc", "--frames", "2", "out.dv"};
    // Inserted at the front so that the positional file name stays last.
    if (captions)
        arguments.insert(arguments.begin(), {"--captions", "HI", "--rec-date", "2004-07-09"});
    DvGen::Options options;
    DvGen::Parse_Args(arguments, options);
    Bytes frames;
    DvGen::Write_Stream(options, [&](const std::uint8_t* bytes, std::size_t count) { frames.insert(frames.end(), bytes, bytes + count); });
    return frames;
}

// Metadata of the stream-building streams: a preface over two source packages and a
// material one. With `numbered`, the tracks carry track numbers: DV video (TrackID 2)
// and a sound track (TrackID 3) whose descriptor is linked to a track of another file
// through a locator; without, three sound tracks and a picture track find their
// essences through their descriptors' kinds.
inline Bytes Stream_Building_Metadata(bool numbered)
{
    // The TrackID `id` is what a descriptor's item 0x3006 refers to, so the numbers passed below
    // must match those in the descriptors: descriptor 31 names track 2, 32 names track 3 and 33
    // names track 4.
    auto track = [numbered](std::uint64_t uid, std::uint32_t id, std::uint32_t number, std::uint64_t sequence) {
        Local_Set set = Local_Set().Uid(0x3C0A, uid).U32(0x4801, id).Text(0x4802, "T").Rational(0x4B01, 30000, 1001).Uid(0x4803, sequence);
        // Left out rather than written as zero, so that the unnumbered stream has no item 0x4804
        // at all and its tracks cannot be matched to elements by key.
        if (numbered)
            set.U32(0x4804, number);
        return Set(Set_Timeline_Track, set);
    };
    // The links repeat and loop on purpose of coverage: the preface lists 3 twice, the storage
    // lists 10 twice, track 21 belongs to both source packages, and descriptor 30 lists itself and
    // is listed by 34. Following them without noting visited sets would not end. Sequence
    // durations go to the edges of 64 bits: 42 has a value that reads as -256 when signed, 43 the
    // largest signed value. Clip 52 leads from package 10 to package 11 by its Umid(2).
    return Concat({
        Primer_Pack({{0x8010, Hex("060E2B34 01010107 03010102 03110000")}}),
        Set(Set_Preface, Local_Set().Uid(0x3C0A, 1).Uid(0x3B03, 2).Uid_Batch(0x3B06, {3, 3})),
        Set(Set_Identification, Local_Set().Uid(0x3C0A, 3).Text(0x3C01, "ACME").Text(0x3C02, "Writer").Text(0x3C04, "2.1")),
        Set(Set_Content_Storage, Local_Set().Uid(0x3C0A, 2).Uid_Batch(0x1901, {4, 10, 11, 10})),
        Set(Set_Material_Package, Local_Set().Uid(0x3C0A, 4).Item(0x4401, Umid(9)).Uid_Batch(0x4403, {20})),
        Set(Set_Source_Package, Local_Set().Uid(0x3C0A, 10).Item(0x4401, Umid(1)).Uid_Batch(0x4403, {21, 22}).Uid(0x4701, 30)),
        Set(Set_Source_Package, Local_Set().Uid(0x3C0A, 11).Item(0x4401, Umid(2)).Uid_Batch(0x4403, {23, 24, 21}).Uid(0x4701, 34)),
        track(20, 1, 0x18010201, 40),
        track(21, 2, 0x18010201, 41),
        track(22, 3, 0x16010101, 42),
        track(23, 4, 0x16010102, 43),
        track(24, 5, 0x15010501, 44),
        Set(Set_Sequence, Local_Set().Uid(0x3C0A, 40).U64(0x0202, 2).Uid_Batch(0x1001, {50})),
        Set(Set_Sequence, Local_Set().Uid(0x3C0A, 41).U64(0x0202, 2).Uid_Batch(0x1001, {51})),
        Set(Set_Sequence, Local_Set().Uid(0x3C0A, 42).U64(0x0202, 0xFFFFFFFFFFFFFF00ull).Uid_Batch(0x1001, {52})),
        Set(Set_Sequence, Local_Set().Uid(0x3C0A, 43).U64(0x0202, 0x7FFFFFFFFFFFFFFFull)),
        Set(Set_Sequence, Local_Set().Uid(0x3C0A, 44).U64(0x0202, 3)),
        Set(Set_Timecode_Component, Local_Set().Uid(0x3C0A, 50).U64(0x1501, 900000).U16(0x1502, 30)),
        Set(Set_Source_Clip, Local_Set().Uid(0x3C0A, 51).U64(0x0202, 2).Item(0x1101, Umid(1))),
        Set(Set_Source_Clip, Local_Set().Uid(0x3C0A, 52).U64(0x0202, 2).Item(0x1101, Umid(2))),
        Set(0x44, Local_Set().Uid(0x3C0A, 30).Uid_Batch(0x3F01, {31, 32, 30, 35})),
        Set(Set_Cdci_Descriptor, Local_Set().Uid(0x3C0A, 31).U32(0x3006, 2).Item(0x3201, Hex("060E2B34 0401010A 04010202 02010200"))
                                     .U32(0x3203, 720).U32(0x3209, 704).U32(0x320A, 8).U8(0x320C, 1).U32(0x3202, 240)
                                     .U32(0x3208, 240).Rational(0x320E, 16, 9).U8(0x3218, 10).Rational(0x3001, 30000, 1001)),
        Set(0x48, Local_Set().Uid(0x3C0A, 32).U32(0x3006, 3).Item(0x3004, Hex("060E2B34 04010101 0D010301 02060100"))
                      .Rational(0x3D03, 48000, 1).U32(0x3D07, 1).U32(0x3D01, 24).U16(0x3D0A, 3).Uid_Batch(0x2F01, {70, 71})),
        Set(0x48, Local_Set().Uid(0x3C0A, 33).U32(0x3006, 4).Item(0x3004, Hex("060E2B34 04010101 0D010301 02060100"))
                      .Rational(0x3D03, 48000, 1).U32(0x3D07, 1).U16(0x3D0A, 3).Uid_Batch(0x2F01, {70})),
        Set(0x44, Local_Set().Uid(0x3C0A, 34).Uid_Batch(0x3F01, {33, 36, 37, 30})),
        Set(0x5C, Local_Set().Uid(0x3C0A, 35).U32(0x3006, 7)),
        Set(Set_Cdci_Descriptor, Local_Set().Uid(0x3C0A, 36).U32(0x3203, 1920).Uid_Batch(0x2F01, {70})),
        Set(0x42, Local_Set().Uid(0x3C0A, 37).U32(0x3006, 9).U32(0x3D07, 2).Uid_Batch(0x2F01, {70})),
        Set(Set_Dm_Segment, Local_Set().Uid(0x3C0A, 60).Uid(0x6101, 61).U32_Batch(0x6102, {2, 3, 2})),
        Set(Set_Dm_Segment, Local_Set().Uid(0x3C0A, 62).Uid(0x6101, 61).U32_Batch(0x6102, {3})),
        Klv(Dms1_Framework_Key(), Local_Set().Uid(0x3C0A, 61).Item(0x8010, Hex("66 72 65")).Value()),
        Set(Set_Network_Locator, Local_Set().Uid(0x3C0A, 70).Text(0x4001, "b.mxf")),
        Set(Set_Text_Locator, Local_Set().Uid(0x3C0A, 71).Text(0x4101, "tape")),
    });
}

// Frame-wrapped DV frames, two mono sound elements per frame, a picture element.
inline Bytes Stream_Building_Body()
{
    const Bytes dv = Dv_Frames(true);
    Bytes body;
    // An NTSC DV frame at 25 Mbit/s takes 120000 bytes, so the 240000 generated bytes give two
    // passes. The end is clamped to the data, so a shorter last piece would still be wrapped
    // without reading past it.
    for (std::size_t frame = 0; frame * 120000 < dv.size(); ++frame) {
        const std::size_t begin = frame * 120000;
        const std::size_t end = std::min(dv.size(), begin + 120000);
        Append(body, Klv(Essence_Key(0x18010201), Bytes(dv.begin() + std::ptrdiff_t(begin), dv.begin() + std::ptrdiff_t(end)), 4));
        Append(body, Klv(Essence_Key(0x16010101), Bytes(48, std::uint8_t(frame)), 4));
        Append(body, Klv(Essence_Key(0x16010102), Bytes(48, std::uint8_t(frame)), 4));
        Append(body, Klv(Essence_Key(0x15010501), Bytes(64, std::uint8_t(frame)), 4));
    }
    return body;
}

// Generated streams, made once.
inline const Bytes& Base_Stream(std::uint8_t choice)
{
    // Must equal the number of distinct streams below. The remainder maps any byte to one of them:
    // 11 gives stream 0 again, and 255 gives stream 2.
    constexpr std::uint8_t Streams = 11;
    // An empty element means not built yet, so a stream must never come out empty. The storage
    // lasts as long as the process, which keeps the returned reference valid between inputs. The
    // first fill takes no lock.
    static Bytes streams[Streams];
    Bytes& stream = streams[choice % Streams];
    if (!stream.empty())
        return stream;
    switch (choice % Streams) {
    case 4: {
        std::size_t package = 0;
        // A statement of its own, because `package` is set by this call and used in the index
        // below. Inside one argument list the order of evaluation is unspecified, and the index
        // could be built with offsets of 0.
        const Bytes body = Mixed_Packages(package);
        stream = Stream_Of(Concat({Descriptor_Metadata(), Index_Of(4, 0, {0, package, 2 * package, 3 * package})}), body, {},
                           1ull << 30);
        break;
    }
    case 5:
        // 3840 bytes are 1920 samples of 2 bytes, or 40 ms at 48000 Hz. The clip has five such
        // blocks less one byte, 19199 bytes, so it ends in the middle of a sample.
        stream = Stream_Of(Set(0x48, Local_Set()
                                         .Uid(0x3C0A, 32)
                                         .Rational(0x3001, 48000, 1)
                                         .Rational(0x3D03, 48000, 1)
                                         .U16(0x3D0A, 2)
                                         .U32(0x3D09, 96000)),
                           Klv(Essence_Key(0x16010101), Bytes(5 * 3840 - 1, 0x33), 8), {});
        break;
    case 6:
        // Six units of 1000 bytes are declared over a value of 5500, so the last unit starts at
        // 5000 and has only 500 bytes.
        stream = Stream_Of(Index_Of(6, 1000, {}), Klv(Essence_Key(0x15010201), Bytes(5500, 0x44), 8), {});
        break;
    case 7:
        // The units have different sizes, 700, 1200, 600 and 500 bytes; the size of the last
        // follows from the end of the 3000-byte value, not from a further entry.
        stream = Stream_Of(Index_Of(4, 0, {0, 700, 1900, 2500}), Klv(Essence_Key(0x15010201), Bytes(3000, 0x55), 8), {});
        break;
    case 8:
        stream = Stream_Of(Set(Set_Cdci_Descriptor, Local_Set().Uid(0x3C0A, 30).Item(0x3201, Hex("060E2B34 0401010A 04010202 02010200"))),
                           Klv(Essence_Key(0x18010201), Dv_Frames(), 8), {});
        break;
    case 9:
    case 10:
        // Compares the reduced number and not `choice` itself, so a byte of 20 also selects the
        // numbered tracks of stream 9.
        stream = Stream_Of(Stream_Building_Metadata(choice % Streams == 9), Stream_Building_Body(), {});
        break;
    case 0: // frame-wrapped content packages, a constant index, an entry index in the footer
        stream = Stream_Of(Concat({Structural_Metadata(), Constant_Index()}),
                           Concat({Content_Package(0), Content_Package(1), Content_Package(2)}), Entry_Index(), 100000);
        break;
    case 1: { // a partition hidden inside an essence value, listed by the random index pack
        // Put together by hand because Stream_Of always closes with a footer partition and has no
        // way to place a pack inside an essence value.
        Mxf_File file;
        file.Add(Partition_Pack(Partition_Kind::Header, 4, {}));
        Bytes value(64, 0);
        // Where the hidden pack will start: after the 16-byte key, a 4-byte length field and the
        // 64 zero bytes already in `value`. The length field is one leading byte plus the 3 given
        // to Klv below, so changing that argument moves the pack. This must be computed before the
        // pack is appended, while value.size() is still 64.
        const std::uint64_t hidden = file.Position() + 16 + 4 + value.size();
        Append(value, Partition_Pack(Partition_Kind::Body, 4, {}));
        Append(value, Bytes(32, 0));
        file.Add(Klv(Essence_Key(0x15010500), value, 3));
        const std::uint64_t body = file.Position();
        Partition_Fields fields;
        // Measured from a second call, which returns the same bytes as the one added below, so the
        // count matches what follows the pack.
        fields.Index_Byte_Count = Constant_Index().size();
        file.Add(Partition_Pack(Partition_Kind::Body, 4, fields));
        file.Add(Constant_Index());
        file.Add(Random_Index_Pack({{0, 0}, {1, hidden}, {1, body}}));
        stream = file.Content();
        break;
    }
    case 2: // one clip-wrapped value of more than half the file
        // The index in the footer has 400 bytes per unit, so the 40000-byte value divides into
        // exactly 100 units.
        stream = Stream_Of(Structural_Metadata(), Klv(Essence_Key(0x18010100), Bytes(40000, 0x5A), 8), Constant_Index());
        break;
    // Only stream 3 arrives here. The tags 0x8001, 0x8002, 0x8003 and 0x8006 used in these sets
    // have no entry in the primer pack of Structural_Metadata, so their meaning has to come from
    // the key of the set around them.
    default: // the other sets
        stream = Stream_Of(Structural_Metadata(),
                           Concat({Klv(System_Scheme_Key(), Local_Set()
                                                                .Uid(0x3C0A, 90)
                                                                .Item(0x0102, Concat({U32(1), U32(8), Hex("04030201 00000000")}))
                                                                .Value()),
                                   Klv(Hex("060E2B34 02530105 0E0B0102 01010100"),
                                       Local_Set().Uid_Batch(0x8001, {1}).Uid_Batch(0x8003, {2}).Uid(0x3C0A, 91).Value()),
                                   Klv(Hex("060E2B34 02530105 0E0B0102 01020100"),
                                       Local_Set().U32(0x8002, 0).Item(0x8006, Bytes(5, 0)).Uid(0x3C0A, 92).Value()),
                                   Klv(Hex("060E2B34 02630101 0D010301 04010601"), Bytes(12, 0)), Content_Package(5)}),
                           Entry_Index());
        break;
    }
    return stream;
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    // The three control bytes are required; an input of exactly three is still run, with nothing
    // left as data or edits.
    if (size < 3)
        return 0;
    const std::uint8_t mode = data[0];
    const std::size_t block = data[1];
    const std::uint8_t base = data[2];
    data += 3;
    size -= 3;

    Options_Global& global = Global_Options();
    // The global options outlive a run, so they are reset first and then set from the mode. The
    // other order would lose the values written, and without the reset one input could influence
    // the next.
    global.Fill_Defaults();
    global.Write_ParseSpeed(mode & 0x04 ? 1.0f : 0.5f);
    global.Write_Demux(mode & 0x08 ? 2 : 0);

    // This use ends here, so bits 4, 6 and 7 have no effect on it, and bit 5 is read nowhere else.
    if ((mode & 0x03) == 1) {
        Fuzz_Support::Push(std::vector<std::uint8_t>(data, data + size), block, (mode & 0x20) != 0, u"Mxf");
        return 0;
    }

    std::vector<std::uint8_t> input;
    // For a generated stream the remaining bytes are the edits and not the content, so small
    // inputs can still reach deep into a well-formed file.
    if ((mode & 0x03) == 2)
        input = Fuzz_Support::Damaged(Base_Stream(base), data, size);
    else
        input.assign(data, data + size);

    // Declared before the parser and its parent, which are handed its address, so it is destroyed
    // after both of them.
    Options_PerFile config;
    Fuzz_Support::Register(config);
    if (mode & 0x08)
        config.Write_Demux_Unpacketize(true);
    if (mode & 0x40)
        config.Write_NextPacket(true);

    File_Mxf parser;
    File__Analyze container; // a plain parent, as a container would be
    if ((mode & 0x03) == 3) {
        // The parent is given its options and started before the child is attached to it. Only the
        // start goes through the parent: the blocks are later fed to `parser` directly, as in the
        // other uses.
        container.Attach_Stream_Tables(nullptr, &config, nullptr);
        container.Feed_Start(input.size());
        File__Analyze::Feed_Start_Child(&parser, &container, input.size());
    } else {
        parser.Attach_Stream_Tables(nullptr, &config, nullptr);
        parser.Feed_Start(input.size());
    }
    // Stays empty without bit 7, which leaves Feed with its plain jump. Bit 4 is passed separately
    // and decides whether anything happens half way.
    std::function<void(File__Analyze&)> seek;
    if (mode & 0x80)
        seek = [&](File__Analyze&) {
            static constexpr std::uint64_t second = 1000000000;
            const std::uint64_t method = base % 4;
            // One value per method, scaled from the block size byte. For 25600 input bytes and a
            // byte of 64 they are offset 6400, 2560, 36002.56 seconds in nanoseconds, and 64. The
            // offset stays below the input size, since the byte is at most 255 of 256. The time
            // advances by 40 ms, one frame at 25 per second, from the start timecode of
            // Structural_Metadata.
            const std::uint64_t values[4] = {input.size() * block / 256, block * 40, 36000 * second + block * 40000000,
                                             block};
            // Set before the request is served, since a seek may otherwise begin by detecting the
            // duration.
            parser.Duration_Detected = true;
            parser.Serve_Seek_Request(method, values[method], All_Ones);
        };
    // Generated streams are larger than typical inputs, so the block grows with them: a byte of 10
    // gives 970. A byte of 0 stays 0 and still means one single block.
    Fuzz_Support::Feed(parser, input, (mode & 0x03) == 2 ? block * 97 : block, (mode & 0x10) != 0, seek);
    Fuzz_Support::Read_Every_Field(parser);
    return 0;
}

} // namespace Mxf_Fuzz
