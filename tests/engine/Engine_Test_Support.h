// Shared pieces of the engine tests: a fresh folder per test, a receiver that records
// the events of an instance, and small parsers that stand in for real formats.
#pragma once

#include "config/Event_Records.h"
#include "engine/Quorvinta_Internal.h"
#include "framework/File__Analyze.h"
#include "util/WideText.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace Engine_Test {

using OrnLib::WideText;
using namespace QuorvintaLib;

inline WideText W(const std::string& utf8)
{
    return WideText::Text_Of_Utf8(utf8);
}

inline std::string U8(const WideText& text)
{
    return text.Encode_Utf8();
}

// Bytes whose every 4-byte big-endian word holds its own offset (plus `base`), so that
// a parser can tell from any aligned word where in the input it is.
inline std::string Position_Bytes(std::uint64_t size, std::uint64_t base = 0)
{
    std::string bytes(size, '\0');
    for (std::uint64_t i = 0; i < size; ++i) {
        const std::uint64_t word = (base + i) & ~std::uint64_t(3);
        bytes[i] = char(word >> (8 * (3 - ((base + i) & 3))));
    }
    return bytes;
}

// The version-3 copy of a payload record (every payload is delivered as versions 3 to
// 0): true and the event filled; false for any other record.
inline bool Payload_V3_Of(const unsigned char* record, std::uint32_t size, Payload_Event& event)
{
    std::uint32_t word;
    if (size < Payload_Event_Size_V3)
        return false;
    std::memcpy(&word, record, 4);
    if (Event_Kind(word) != Event_Kind_Payload || Event_Layout_Version(word) != 3)
        return false;
    std::memcpy(&event, record, sizeof event);
    return true;
}

class Folder_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvinta_engine_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string Native(const std::string& relative) const { return root + "/" + relative; }
    WideText Wide(const std::string& relative) const { return W(Native(relative)); }
    WideText Write_File(const std::string& relative, const std::string& bytes) const
    {
        std::ofstream out(Native(relative), std::ios::binary);
        out << bytes;
        return Wide(relative);
    }

    std::string root;
};

// Records the events delivered to an instance's receiver.
struct Event_Log {
    struct Entry {
        std::uint32_t Word;
        std::uint32_t Size;
        std::uint64_t Value; // size, position or end position at offset 8; 0 when shorter
    };
    std::mutex Lock;
    std::vector<Entry> Entries;

    static void Receive(const unsigned char* record, std::uint32_t size, void* user)
    {
        auto* log = static_cast<Event_Log*>(user);
        Entry entry{0, size, 0};
        if (size >= 4)
            std::memcpy(&entry.Word, record, 4);
        if (size >= 16)
            std::memcpy(&entry.Value, record + 8, 8);
        std::lock_guard<std::mutex> hold(log->Lock);
        log->Entries.push_back(entry);
    }
    WideText Registration()
    {
        return W("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)) +
                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    }
    void Attach(Quorvinta_Internal& instance)
    {
        ASSERT_EQ(U8(instance.Apply_Option(u"File_Event_CallBackFunction", Registration())), "");
    }
    std::vector<std::uint64_t> Values_Of(std::uint32_t word)
    {
        std::lock_guard<std::mutex> hold(Lock);
        std::vector<std::uint64_t> values;
        for (const Entry& entry : Entries)
            if (entry.Word == word)
                values.push_back(entry.Value);
        return values;
    }
};

// Recognises input beginning "QTST" and describes it with a few fields: General
// "Format" "QTest" and "OverallBitRate" 1234, one Audio stream with "BitRate" 96000
// and two channels. Refuses anything else.
class Tagged_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        if (Is_Recognised()) {
            Pass_Rest_Of_Element();
            return;
        }
        if (Element_Length < 4) {
            Ask_More_Data();
            return;
        }
        if (std::memcmp(Buffer + Parse_Offset, "QTST", 4) != 0) {
            Refuse_Format();
            return;
        }
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"QTest");
        Put_Field_Named(Stream_General, 0, "OverallBitRate", u"1234");
        std::int32_t audio = Create_Stream(Stream_Audio);
        Put_Field_Named(Stream_Audio, std::uint32_t(audio), "BitRate", u"96000");
        Put_Field_Named(Stream_Audio, std::uint32_t(audio), "Channel(s)", u"2");
        Enough_Seen();
        Pass_Rest_Of_Element();
    }
};

// What the recording parser was asked to do and what it saw; one at a time.
struct Recording {
    // Jump targets, asked for one after the other: the first on the first buffer,
    // each following one on the first buffer at or after the previous target.
    std::vector<std::uint64_t> Jumps;
    // Concluded once the last jump target was reached.
    bool Stop_After_Jumps = false;
    // Called once, on the first buffer.
    std::function<void(File__Analyze&)> On_First_Buffer;

    // Seen: one entry per buffer.
    struct Block {
        std::uint64_t Position;
        std::uint64_t Length;
        std::string First_Bytes; // up to 8 bytes from Position
    };
    std::vector<Block> Blocks;
    std::string Bytes;               // every byte seen, in order
    std::uint64_t Input_Size = 0;
    std::atomic<int> Buffers{0};
    std::size_t Next_Jump = 0;

    static Recording& Current()
    {
        static Recording recording;
        return recording;
    }
    static void Reset()
    {
        Recording& r = Current();
        r.Jumps.clear();
        r.Stop_After_Jumps = false;
        r.On_First_Buffer = nullptr;
        r.Blocks.clear();
        r.Bytes.clear();
        r.Input_Size = 0;
        r.Buffers = 0;
        r.Next_Jump = 0;
    }
};

// Recognises any input at its first buffer, records every buffer it is given and
// follows the jumps of the current Recording.
class Recording_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override;
};

inline void Recording_Parser::On_Raw_Buffer()
{
    Recording& r = Recording::Current();
    const std::uint64_t position = Buffer_Start + Parse_Offset;
    const std::uint8_t* bytes = Buffer + Parse_Offset;
    Recording::Block block{position, Element_Length,
                           std::string(reinterpret_cast<const char*>(bytes), std::min<std::uint64_t>(Element_Length, 8))};
    r.Blocks.push_back(block);
    r.Bytes.append(reinterpret_cast<const char*>(bytes), Element_Length);
    r.Input_Size = Input_Size;
    ++r.Buffers;

    if (!Is_Recognised()) {
        Confirm_Format();
        if (r.On_First_Buffer)
            r.On_First_Buffer(*this);
    }
    Pass_Rest_Of_Element();

    if (r.Next_Jump < r.Jumps.size() && (r.Next_Jump == 0 || position >= r.Jumps[r.Next_Jump - 1])) {
        Jump_To_Offset(r.Jumps[r.Next_Jump++]);
    } else if (r.Stop_After_Jumps && (r.Jumps.empty() || position >= r.Jumps.back())) {
        Conclude_Parsing();
    }
}

template <class Parser> File__Analyze* Make()
{
    return new Parser;
}

// Waits for a state another thread reaches without signalling it (the queue of a
// lock, the state word of a worker). No clock is read: only the order of events
// counts.
template <class Condition> void Until(Condition reached)
{
    while (!reached())
        std::this_thread::yield();
}

// Holds a worker in one block of its analysis until the test lets it go. The parser
// arrives at the gate while it parses, so under the instance's lock: the test lines
// up a query or a close behind the block, then releases it. One at a time.
class Block_Gate {
public:
    static Block_Gate& Current()
    {
        static Block_Gate gate;
        return gate;
    }
    // Before a run: the block to hold (1 for the first, 0 for none).
    void Reset(int hold_at)
    {
        std::lock_guard<std::mutex> hold(lock);
        Hold_At = hold_at;
        Seen = 0;
        Held = Released = false;
    }
    // The parser, at each block.
    void Arrive()
    {
        std::unique_lock<std::mutex> hold(lock);
        if (++Seen != Hold_At)
            return;
        Held = true;
        changed.notify_all();
        changed.wait(hold, [this] { return Released; });
    }
    // The test: returns once the worker is held.
    void Wait_Held()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return Held; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> hold(lock);
        Released = true;
        changed.notify_all();
    }
    int Blocks()
    {
        std::lock_guard<std::mutex> hold(lock);
        return Seen;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    int Hold_At = 0;
    int Seen = 0;
    bool Held = false;
    bool Released = false;
};

// Lets a held worker go on every way out of a test, so that closing its instance
// never waits for a gate nobody opens. Declared after the instance.
struct Gate_Opener {
    ~Gate_Opener() { Block_Gate::Current().Release(); }
};

// Recognises any input. At each buffer it names the block in General "Comment" ("block
// 2" for the second), adds one Audio stream, and arrives at the current gate, so that
// a query tells after which block it was answered.
class Block_Naming_Parser : public File__Analyze {
protected:
    void On_Raw_Buffer() override
    {
        if (!Is_Recognised())
            Confirm_Format();
        ++Blocks;
        Put_Field_Named(Stream_General, 0, "Comment", W("block " + std::to_string(Blocks)), true);
        Create_Stream(Stream_Audio);
        Block_Gate::Current().Arrive();
        Pass_Rest_Of_Element();
    }

private:
    int Blocks = 0;
};

} // namespace Engine_Test
