/*
 * Seeks to a frame in a transport stream fixture through an index supplied as an option, then
 * pulls packets and prints the events that follow. It holds no expectations of its own, so its
 * result is the printed output.
 */
#include "parsers/mpeg_systems/Mpeg_Seek_Test_Support.h"
using namespace SeekTest;
TEST(Dbg, Seek)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(4);
    const std::vector<Point> g = {{564, 0, 1400000000},{31208, 12, 1880000000},{63732, 24, 2360000000},{97008, 36, 2840000000},{129908, 48, 3320000000}};
    QuorvintaLib::Quorvinta_Internal instance;
    PsTest::Payload_Collector events;
    events.Register(instance.Config);
    instance.Apply_Option(u"File_Ibi", Ibi_Text(256, Index_Stream(g)));
    instance.Apply_Option(u"File_NextPacket", u"1");
    instance.Run_On_Name(WideText::Text_Of_Utf8(std::string(QUORVINTA_FIXTURES) + "/mpeg_systems/t.ts"));
    printf("before %zu last %s\n", events.Lines.size(), events.Lines.empty()?"":events.Lines.back().c_str());
    auto a = instance.Apply_Option(u"File_Seek", u"Frame=30");
    printf("answer [%s] wanted %llu start %llu\n", a.Encode_Utf8().c_str(), (unsigned long long)instance.Parser->Wanted_Position, (unsigned long long)instance.Parser->Buffer_Start);
    // Taken after the seek, so that only the lines added by the pulls are printed.
    const std::size_t before = events.Lines.size();
    // Ends after five pulls, or sooner when a pull returns without bit 0x100.
    for (int pulls = 0; pulls < 5 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {}
    for (std::size_t i = before; i < events.Lines.size(); ++i) printf("%s\n", events.Lines[i].c_str());
}
