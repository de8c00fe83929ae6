/*
 * Keeps the table of parser classes and answers three questions from it: which class a name
 * creates, in which order a whole file is tried, and which candidates the detector feeds in
 * parallel. Built-in rows are constant, while rows registered at run time live in a separate list
 * behind a mutex. Both orders come from one sorting routine that is told which position column to
 * use, and position 0 keeps a row out of that order. Names are looked up among the registered rows
 * first, so these can replace a built-in parser.
 */
#include "engine/Parser_Registry.h"

#include "engine/Quorvinta_Internal.h"
#include "framework/File_Other.h"
#include "framework/File_Unknown.h"
#include "parsers/broadcast/File_DvDif.h"
#include "parsers/broadcast/File_Gxf.h"
#include "parsers/broadcast/File_Lxf.h"
#include "parsers/broadcast/File_Mxf.h"
#include "parsers/containers/File_Flv.h"
#include "parsers/containers/File_Amv.h"
#include "parsers/containers/File_Cdxa.h"
#include "parsers/containers/File_Dpg.h"
#include "parsers/containers/File_Flic.h"
#include "parsers/containers/File_Ivf.h"
#include "parsers/containers/File_Midi.h"
#include "parsers/containers/File_Nut.h"
#include "parsers/containers/File_Mk.h"
#include "parsers/containers/File_Ogg.h"
#include "parsers/containers/File_Riff.h"
#include "parsers/containers/File_Rm.h"
#include "parsers/containers/File_Skm.h"
#include "parsers/containers/File_Swf.h"
#include "parsers/containers/File_Wm.h"
#include "parsers/audio/File_Aac.h"
#include "parsers/audio/File_Amr.h"
#include "parsers/audio/File_Au.h"
#include "parsers/audio/File_Ac3.h"
#include "parsers/audio/File_Aes3.h"
#include "parsers/audio/File_DolbyE.h"
#include "parsers/audio/File_Dts.h"
#include "parsers/audio/File_Mpega.h"
#include "parsers/audio/File_Flac.h"
#include "parsers/audio/File_Als.h"
#include "parsers/audio/File_Ape.h"
#include "parsers/audio/File_La.h"
#include "parsers/audio/File_Mpc.h"
#include "parsers/audio/File_MpcSv8.h"
#include "parsers/audio/File_Rkau.h"
#include "parsers/audio/File_Tak.h"
#include "parsers/audio/File_Tta.h"
#include "parsers/audio/File_Wvpk.h"
#include "parsers/disc/File_Bdmv.h"
#include "parsers/audio/File_ExtendedModule.h"
#include "parsers/audio/File_ImpulseTracker.h"
#include "parsers/audio/File_Module.h"
#include "parsers/audio/File_ScreamTracker3.h"
#include "parsers/audio/File_TwinVQ.h"
#include "parsers/disc/File_Dcp.h"
#include "parsers/disc/File_Dvdv.h"
#include "parsers/disc/File_Dxw.h"
#include "parsers/disc/File_Hls.h"
#include "parsers/disc/File_Ibi.h"
#include "parsers/disc/File_Ism.h"
#include "parsers/disc/File_P2_Clip.h"
#include "parsers/disc/File_SequenceInfo.h"
#include "parsers/disc/File_Xdcam_Clip.h"
#include "parsers/image_archive/File_Jpeg.h"
#include "parsers/image_archive/File_Png.h"
#include "parsers/image_archive/File_7z.h"
#include "parsers/image_archive/File_Ace.h"
#include "parsers/image_archive/File_Bmp.h"
#include "parsers/image_archive/File_Bzip2.h"
#include "parsers/image_archive/File_Elf.h"
#include "parsers/image_archive/File_Gif.h"
#include "parsers/image_archive/File_Gzip.h"
#include "parsers/image_archive/File_Ico.h"
#include "parsers/image_archive/File_Iso9660.h"
#include "parsers/image_archive/File_Mz.h"
#include "parsers/image_archive/File_Pcx.h"
#include "parsers/image_archive/File_Psd.h"
#include "parsers/image_archive/File_Rar.h"
#include "parsers/image_archive/File_Tar.h"
#include "parsers/image_archive/File_Tga.h"
#include "parsers/image_archive/File_Tiff.h"
#include "parsers/image_archive/File_Dpx.h"
#include "parsers/image_archive/File_Exr.h"
#include "parsers/image_archive/File_Zip.h"
#include "parsers/mpeg4/File_Mpeg4.h"
#include "parsers/mpeg_systems/File_MpegPs.h"
#include "parsers/mpeg_systems/File_MpegTs.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_N19.h"
#include "parsers/text/File_OtherText.h"
#include "parsers/text/File_Scc.h"
#include "parsers/video/File_Avc.h"
#include "parsers/video/File_AvsV.h"
#include "parsers/video/File_Dirac.h"
#include "parsers/video/File_H263.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/File_Vc1.h"
#include "parsers/video/File_Vc3.h"
#include "parsers/video/File_Y4m.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace QuorvintaLib {

namespace {

// Each instantiation is a plain function whose address fills the factory column. That address is
// also what Unregister compares to find a row.
template <class Parser> File__Analyze* Make()
{
    return new Parser;
}

// With the prefix set, a transport stream packet of 188 bytes takes 188 + 4 = 192 bytes in the
// file.
File__Analyze* Make_Bdav()
{
    auto* parser = new File_MpegTs;
    parser->Packet_Prefix_Size = 4;
    return parser;
}

// AAC by name or among the detector's candidates: an ADIF file, an ADTS stream, or a
// LATM/LOAS stream.
template <std::uint32_t Mode> File__Analyze* Make_Aac()
{
    // The detector gets three separate candidates, with the modes 3, 4 and 5, because one parser
    // object holds a single Input_Mode. Their trial position is 0: the trial order has one row
    // made by the plain factory instead, which leaves the mode as the constructor set it. The name
    // "Aac" gives mode 3.
    auto* parser = new File_Aac;
    parser->Input_Mode = Mode;
    return parser;
}

// Packets here take 188 + 16 = 204 bytes. The row has no name, so this variant is reached only
// through the two orders.
File__Analyze* Make_MpegTs_188_16()
{
    auto* parser = new File_MpegTs;
    parser->Packet_Suffix_Size = 16;
    return parser;
}

// One row per way of building a class: its creation names, its factory (a function
// of its own when the row sets a member right after construction), its place among
// the detector's candidates, which are fed in parallel and of which the earliest that
// recognises its format wins, and its place in the trial order, in which the reader
// gives the whole file to one class after the other: disc, package and container
// formats first, elementary video next, then audio, captions and text, images,
// archives and executables, and the probes last.
//
// A class joins with its header included above and its row below, for example
//     {"File_DvDif", {u"DvDif"}, Make<File_DvDif>, 5, 5},
// or, for a row with a setting,
//     File__Analyze* Make_Bdav() { auto* p = new File_MpegTs; p->Packet_Prefix_Size = 4; return p; }
//     {"File_MpegTs", {u"Bdav"}, Make_Bdav, 1, 1},

const Parser_Entry Builtin_Rows[] = {
    {"File_MpegTs", {u"Bdav"}, Make_Bdav, 1, 1},
    {"File_DvDif", {u"DvDif"}, Make<File_DvDif>, 5, 5},
    {"File_Flv", {u"Flv"}, Make<File_Flv>, 8, 8},
    {"File_Dvdv", {u"Dvdv"}, Make<File_Dvdv>, 6, 6},
    {"File_Bdmv", {u"Bdmv"}, Make<File_Bdmv>, 0, 2},
    {"File_Dcp", {u"Dcp"}, Make<File_Dcp>, 3, 4},
    {"File_Dxw", {u"Dxw"}, Make<File_Dxw>, 7, 7},
    {"File_Hls", {u"Hls"}, Make<File_Hls>, 10, 10},
    {"File_Ism", {u"Ism"}, Make<File_Ism>, 11, 12},
    {"File_SequenceInfo", {u"SequenceInfo"}, Make<File_SequenceInfo>, 25, 25},
    {"File_P2_Clip", {u"P2_Clip"}, Make<File_P2_Clip>, 22, 22},
    {"File_Xdcam_Clip", {u"Xdcam_Clip"}, Make<File_Xdcam_Clip>, 29, 30},
    {"File_Gxf", {u"Gxf"}, Make<File_Gxf>, 9, 9},
    {"File_Mxf", {u"Mxf"}, Make<File_Mxf>, 19, 19},
    {"File_Lxf", {u"Lxf"}, Make<File_Lxf>, 13, 14},
    {"File_Ibi", {}, Make<File_Ibi>, 0, 11},
    {"File_Mk", {u"Mk"}, Make<File_Mk>, 14, 15},
    {"File_Ogg", {u"Ogg"}, Make<File_Ogg>, 21, 21},
    {"File_Riff", {u"Riff"}, Make<File_Riff>, 23, 23},
    {"File_Rm", {u"Rm"}, Make<File_Rm>, 24, 24},
    {"File_Wm", {u"Wm"}, Make<File_Wm>, 28, 29},
    {"File_Cdxa", {u"Cdxa"}, Make<File_Cdxa>, 2, 3},
    {"File_Dpg", {u"Dpg"}, Make<File_Dpg>, 4, 31},
    {"File_Ivf", {u"Ivf"}, Make<File_Ivf>, 12, 13},
    {"File_Nut", {u"Nut"}, Make<File_Nut>, 20, 20},
    {"File_Skm", {u"Skm"}, Make<File_Skm>, 26, 26},
    {"File_Swf", {u"Swf"}, Make<File_Swf>, 27, 27},
    {"File_Flic", {u"Flic"}, Make<File_Flic>, 33, 35},
    {"File_Amv", {u"Amv"}, Make<File_Amv>, 47, 47},
    {"File_Midi", {u"Midi"}, Make<File_Midi>, 54, 55},
    {"File_Mpeg4", {u"Mpeg4"}, Make<File_Mpeg4>, 15, 16},
    {"File_MpegPs", {u"MpegPs"}, Make<File_MpegPs>, 16, 17},
    {"File_MpegTs", {u"MpegTs"}, Make<File_MpegTs>, 17, 18},
    {"File_MpegTs", {}, Make_MpegTs_188_16, 18, 28},
    {"File_Avc", {u"Avc"}, Make<File_Avc>, 30, 32},
    {"File_Mpeg4v", {u"Mpeg4v"}, Make<File_Mpeg4v>, 35, 37},
    {"File_Mpegv", {u"Mpegv"}, Make<File_Mpegv>, 36, 38},
    {"File_Jpeg", {u"Jpeg"}, Make<File_Jpeg>, 72, 75},
    {"File_Png", {u"Png"}, Make<File_Png>, 74, 77},
    {"File_Dts", {u"Dts"}, Make<File_Dts>, 50, 50},
    {"File_Amr", {u"Amr"}, Make<File_Amr>, 46, 46},
    {"File_Au", {u"Au"}, Make<File_Au>, 49, 49},
    {"File_Flac", {u"Flac"}, Make<File_Flac>, 51, 52},
    {"File_Als", {u"Als"}, Make<File_Als>, 45, 45},
    {"File_Ape", {u"Ape"}, Make<File_Ape>, 48, 48},
    {"File_La", {u"La"}, Make<File_La>, 53, 54},
    {"File_Mpc", {u"Mpc"}, Make<File_Mpc>, 56, 57},
    {"File_MpcSv8", {}, Make<File_MpcSv8>, 57, 58},
    {"File_Rkau", {u"Rkau"}, Make<File_Rkau>, 59, 60},
    {"File_Tak", {u"Tak"}, Make<File_Tak>, 61, 61},
    {"File_Tta", {u"Tta"}, Make<File_Tta>, 62, 63},
    {"File_Wvpk", {u"Wvpk"}, Make<File_Wvpk>, 64, 65},
    {"File_ImpulseTracker", {u"It"}, Make<File_ImpulseTracker>, 52, 53},
    {"File_Module", {u"Mod"}, Make<File_Module>, 55, 56},
    {"File_ScreamTracker3", {u"S3m"}, Make<File_ScreamTracker3>, 60, 62},
    {"File_TwinVQ", {u"TwinVQ"}, Make<File_TwinVQ>, 63, 64},
    {"File_ExtendedModule", {u"Xm"}, Make<File_ExtendedModule>, 65, 66},
    // AES3 before AC-3: the AC-3 frame test also takes the byte-swapped frames inside the
    // bursts of an IEC 61937 file, while AES3 recognises only two matching burst preambles,
    // so that only files of bursts change hands.
    {"File_Aes3", {u"Aes3"}, Make<File_Aes3>, 43, 43},
    {"File_Ac3", {u"Ac3"}, Make<File_Ac3>, 44, 44},
    {"File_DolbyE", {u"DolbyE"}, Make<File_DolbyE>, 0, 51},
    {"File_Mpega", {u"Mpega"}, Make<File_Mpega>, 58, 59},
    {"File_Aac", {u"Aac"}, Make_Aac<3>, 40, 0},
    {"File_Aac", {}, Make_Aac<4>, 41, 0},
    {"File_Aac", {}, Make_Aac<5>, 42, 0},
    {"File_Aac", {}, Make<File_Aac>, 0, 42},
    {"File_AvsV", {u"AvsV"}, Make<File_AvsV>, 31, 33},
    {"File_Dirac", {u"Dirac"}, Make<File_Dirac>, 32, 34},
    {"File_H263", {u"H263"}, Make<File_H263>, 34, 36},
    {"File_Vc1", {u"Vc1"}, Make<File_Vc1>, 37, 39},
    {"File_Y4m", {u"Y4m"}, Make<File_Y4m>, 39, 41},
    {"File_Vc3", {u"Vc3"}, Make<File_Vc3>, 38, 40},
    {"File_Eia608", {u"CEA-608", u"EIA-608"}, Make<File_Eia608>, 0, 0},
    {"File_N19", {u"N19"}, Make<File_N19>, 66, 67},
    {"File_Scc", {u"SCC"}, Make<File_Scc>, 67, 68},
    {"File_OtherText", {u"OtherText"}, Make<File_OtherText>, 68, 69},
    {"File_Bmp", {u"Bmp"}, Make<File_Bmp>, 69, 70},
    {"File_Gif", {u"Gif"}, Make<File_Gif>, 70, 73},
    {"File_Ico", {u"Ico"}, Make<File_Ico>, 71, 74},
    {"File_Pcx", {u"PCX"}, Make<File_Pcx>, 73, 76},
    {"File_Psd", {u"Psd"}, Make<File_Psd>, 75, 78},
    {"File_Tga", {u"Tga"}, Make<File_Tga>, 79, 80},
    {"File_Tiff", {u"Tiff"}, Make<File_Tiff>, 76, 79},
    {"File_Dpx", {u"Dpx"}, Make<File_Dpx>, 77, 71},
    {"File_Exr", {u"Exr"}, Make<File_Exr>, 78, 72},
    {"File_7z", {u"7z"}, Make<File_7z>, 80, 82},
    {"File_Ace", {u"Ace"}, Make<File_Ace>, 81, 81},
    {"File_Bzip2", {u"Bzip2"}, Make<File_Bzip2>, 82, 83},
    {"File_Elf", {u"Elf"}, Make<File_Elf>, 83, 84},
    {"File_Gzip", {u"Gzip"}, Make<File_Gzip>, 84, 85},
    {"File_Iso9660", {u"Iso9660"}, Make<File_Iso9660>, 85, 86},
    {"File_Mz", {u"Mz"}, Make<File_Mz>, 86, 87},
    {"File_Rar", {u"Rar"}, Make<File_Rar>, 87, 88},
    {"File_Tar", {u"Tar"}, Make<File_Tar>, 88, 89},
    {"File_Zip", {u"Zip"}, Make<File_Zip>, 89, 90},
    {"File_Other", {u"Other"}, Make<File_Other>, 90, 91},
    {"File_Unknown", {}, Make<File_Unknown>, 0, 92},
};

// Guards the registered rows only; the built-in table never changes and is read without it. The
// mutex is not recursive, so no function may call another that locks it while holding it.
std::mutex Registered_Lock;
std::vector<Parser_Entry>& Registered_Rows()
{
    // A local static is built on first use, so a row can be registered during the start-up of
    // another unit, whatever the order of initialisation.
    static std::vector<Parser_Entry> rows;
    return rows;
}

// Takes the rows by value because it sorts them, and a pointer to member says by which column.
// File_Dpg, with the positions 4 and 31, comes between File_Dcp and File_DvDif for detection, but
// between File_Xdcam_Clip and File_Avc in the trial order.
std::vector<Parser_Factory> Ordered_Rows(std::vector<Parser_Entry> rows, std::uint16_t Parser_Entry::*position)
{
    // The sort has to be stable: rows with equal positions keep their table order, and registered
    // rows stand after the built-in ones. A row registered with detection position 5 is therefore
    // placed after File_DvDif and before File_Dvdv at 6.
    std::stable_sort(rows.begin(), rows.end(),
                     [position](const Parser_Entry& a, const Parser_Entry& b) { return a.*position < b.*position; });
    std::vector<Parser_Factory> order;
    // Rows at position 0 sort to the front and are skipped here. File_DolbyE, with 0 and 51, is
    // thus tried on whole files but never fed by the detector, and File_Eia608, with 0 twice, can
    // only be created by name.
    for (const Parser_Entry& row : rows)
        if (row.*position != 0 && row.Make)
            order.push_back(row.Make);
    return order;
}

// Chooses between a fresh sort and the stored orders. The result is a copy in either case, so the
// caller can go through it without a lock.
std::vector<Parser_Factory> Ordered(std::uint16_t Parser_Entry::*position)
{
    bool built_in_only;
    {
        // The lock is held just for this test and released before Entries is called, which takes
        // the same mutex and would otherwise block forever.
        std::lock_guard<std::mutex> hold(Registered_Lock);
        built_in_only = Registered_Rows().empty();
    }
    // Registered rows can come and go between calls, so an order that includes them is sorted anew
    // each time. Once the last one is unregistered, the stored orders apply again.
    if (!built_in_only)
        return Ordered_Rows(Parser_Registry::Entries(), position);
    // The built-in rows alone, as nearly always: their orders are sorted once.
    const auto sorted = [](std::uint16_t Parser_Entry::*by) {
        // The table is constant, so the sort works on a copy of it.
        return Ordered_Rows(std::vector<Parser_Entry>(std::begin(Builtin_Rows), std::end(Builtin_Rows)), by);
    };
    // Both orders are built by the first call that gets this far, whichever was asked for.
    // Initialising a local static is thread-safe, so concurrent first callers wait for one sort.
    // Only built-in rows may go in, since the result lasts for the life of the process.
    static const std::vector<Parser_Factory> trial = sorted(&Parser_Entry::Trial_Position);
    static const std::vector<Parser_Factory> detection = sorted(&Parser_Entry::Detection_Position);
    if (position == &Parser_Entry::Trial_Position)
        return trial;
    if (position == &Parser_Entry::Detection_Position)
        return detection;
    // A column other than these two is still answered correctly, just without a stored result.
    return sorted(position);
}

} // namespace

// A row may have several names, as "CEA-608" and "EIA-608" do for one class, or none, and then no
// name finds it. Null entries are skipped before the comparison, which would otherwise read
// through them.
bool Parser_Entry::Has_Name(const OrnLib::WideText& name) const
{
    for (const char16_t* own : Names)
        if (own && name == own)
            return true;
    return false;
}

// Returns a snapshot: rows registered or removed later do not show in it. The built-in rows come
// first, and the stable sort relies on this to settle equal positions.
std::vector<Parser_Entry> Parser_Registry::Entries()
{
    std::vector<Parser_Entry> rows(std::begin(Builtin_Rows), std::end(Builtin_Rows));
    std::lock_guard<std::mutex> hold(Registered_Lock);
    rows.insert(rows.end(), Registered_Rows().begin(), Registered_Rows().end());
    return rows;
}

// Finds the factory first and calls it last. An unknown name gives null, and so does "Ibi" while
// only the built-in rows exist, because that row has no name. The caller gets a newly made parser
// and has to take charge of it.
File__Analyze* Parser_Registry::Make_Named(const OrnLib::WideText& name)
{
    Parser_Factory make = nullptr;
    {
        std::lock_guard<std::mutex> hold(Registered_Lock);
        // The earliest registered row with the name wins. One without a factory is passed over, so
        // it does not hide a built-in row of the same name.
        for (const Parser_Entry& row : Registered_Rows())
            if (row.Has_Name(name) && row.Make) {
                make = row.Make;
                break;
            }
    }
    if (!make)
        for (const Parser_Entry& row : Builtin_Rows)
            if (row.Has_Name(name)) {
                // Several rows may share a class but differ in name and factory: "Bdav" and
                // "MpegTs" both give a File_MpegTs, the first with its packet prefix set.
                make = row.Make;
                break;
            }
    // The factory runs after the lock is released, so a parser's constructor may itself use the
    // registry.
    return make ? make() : nullptr;
}

std::vector<Parser_Factory> Parser_Registry::Trial_Order()
{
    return Ordered(&Parser_Entry::Trial_Position);
}

std::vector<Parser_Factory> Parser_Registry::Detection_Order()
{
    return Ordered(&Parser_Entry::Detection_Position);
}

// Builds new parsers on each call, since a parser holds the state of one input. Their order in the
// list is the detector's priority, because the earliest candidate that recognises its format wins.
// The pointers are plain, so whoever receives the list has to dispose of them.
std::vector<File__Analyze*> Parser_Registry::Build_Detection_Candidates()
{
    std::vector<File__Analyze*> candidates;
    for (Parser_Factory make : Detection_Order())
        candidates.push_back(make());
    return candidates;
}

// Stores a copy of the row, which counts from the next query on; lists handed out earlier stay as
// they were. Duplicates are not filtered: a row registered twice appears twice in each order where
// its position is not 0.
void Parser_Registry::Register(const Parser_Entry& entry)
{
    std::lock_guard<std::mutex> hold(Registered_Lock);
    Registered_Rows().push_back(entry);
}

// Removes all registered rows with this factory, so one call undoes repeated registrations.
// Built-in rows stay even when they use the same factory, and an unknown factory changes nothing.
void Parser_Registry::Unregister(Parser_Factory make)
{
    std::lock_guard<std::mutex> hold(Registered_Lock);
    auto& rows = Registered_Rows();
    // remove_if keeps the remaining rows in their relative order, on which name lookup and equal
    // positions depend.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [make](const Parser_Entry& row) { return row.Make == make; }),
               rows.end());
}

} // namespace QuorvintaLib
