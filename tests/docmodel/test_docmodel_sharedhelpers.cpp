// The shared helpers: the kind of data a stream holds (without moving it and without
// matching past its end), file name extensions, expressions run by the script engine and
// the modifier keys as the key messages left them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "docmodel/SharedHelpers.h"
#include "platform/com/comerror.h"
#include "platform/script/lua40.h"
#include "platform/storage/memstream.h"
#include "platform/ui/keystate.h"
#include "platform/ui/queue.h"
#include "platform/win/thread.h"

namespace test_docmodel_sharedhelpers {

// The length is passed along because the test data contains zero bytes. Callers hand in temporary
// strings, so the stream must hold its own copy of the bytes. The caller releases the stream.
IStream* StreamOf(const std::string& bytes)
{
    return SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
}

// Gives each case a fresh stream positioned at its start. Detection takes no reference that
// outlives the call, so one Release ends the stream.
DWORD Detect(const std::string& bytes)
{
    IStream* s = StreamOf(bytes);
    DWORD code = DetectDataFormat(s);
    s->Release();
    return code;
}

// Bytes that no test matches, after the signature.
std::string Padded(const std::string& head, size_t size = 64) { return head + std::string(size - head.size(), 'z'); }

// Takes ints so that zeros and values above 127 can be listed without a cast at each use; each one
// becomes a single byte.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// A stream of the given length whose bytes 522 to 525 are those given.
std::string PictLike(const std::string& at522, size_t size)
{
    // Zeros fill the rest. The size must be at least 522, or replace throws; the replaced range is
    // as long as at522, so the total length stays as given.
    std::string s(size, '\0');
    s.replace(522, at522.size(), at522);
    return s;
}

// Each case holds the shortest useful head of a format, padded where needed, so a match has to
// come from the signature bytes and not from the filler.
TEST(DetectDataFormatTest, Signatures)
{
    struct Case {
        const char* name;
        std::string bytes;
        DWORD code;
    };
    std::string tga = Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0, 0x10, 0, 32, 8});
    std::string emf = Bytes({1, 0, 0, 0, 0x6C, 0, 0, 0}) + std::string(32, 'z') + " EMF";
    std::string eps = Bytes({0xC5, 0xD0, 0xD3, 0xC6}) + std::string(16, 'z') + Bytes({1, 0, 0, 0, 2, 0, 0, 0});
    std::string epsNoPreview = Bytes({0xC5, 0xD0, 0xD3, 0xC6}) + std::string(16, 'z') + Bytes({0, 0, 0, 0, 2, 0, 0, 0});
    // The order of tests in the detector matters as well as the signatures. In the case named
    // "order" 17 + 23 = 40 bytes precede " EMF", the same offset as in emf (8 + 32), yet the TGA
    // match is expected. The two EPS heads differ just in bytes 20 to 23, and zeros there make the
    // data unknown. PICT bytes count in 541 bytes but not in 540.
    const Case cases[] = {
        {"object list", Padded("<ZaventaObjectList><Obj/>"), ZVDF_OBJECTLIST},
        {"BM", Padded("BM"), ZVDF_BMP},
        {"BA", Padded("BA"), ZVDF_BMP},
        {"IC", Padded("IC"), ZVDF_BMP},
        {"CI", Padded("CI"), ZVDF_BMP},
        {"CP", Padded("CP"), ZVDF_BMP},
        {"TGA", Padded(tga), ZVDF_TGA},
        {"GIF", Padded("GIF89a"), ZVDF_GIF},
        {"TIFF II", Padded(Bytes({0x49, 0x49, 0x2A, 0x00})), ZVDF_TIFF},
        {"TIFF MM", Padded(Bytes({0x4D, 0x4D, 0x00, 0x2A})), ZVDF_TIFF},
        {"PICT 2", PictLike(Bytes({0x00, 0x11, 0x02, 0xFF}), 600), ZVDF_PICT},
        {"PICT 1", PictLike(Bytes({0x00, 0x11, 0x01, 0x77}), 541), ZVDF_PICT},
        {"PICT old", PictLike(Bytes({0x11, 0x01, 0x01, 0x00}), 600), ZVDF_PICT},
        {"PICT bytes in a short stream", PictLike(Bytes({0x00, 0x11, 0x02, 0xFF}), 540), ZVDF_UNKNOWN},
        {"JPEG", Padded(Bytes({0xFF, 0xD8, 0xFF, 0xE0})), ZVDF_JPEG},
        {"PNG", Padded(Bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A})), ZVDF_PNG},
        {"MNG", Padded(Bytes({0x8A, 0x4D, 0x4E, 0x47})), ZVDF_MNG},
        {"FLIC 11", Padded(Bytes({0x40, 0x20, 0x30, 0x40, 0x11, 0xAF})), ZVDF_FLIC},
        {"FLIC 12", Padded(Bytes({0x40, 0x20, 0x30, 0x40, 0x12, 0xAF})), ZVDF_FLIC},
        {"EPS", Padded(eps), ZVDF_EPS},
        {"EPS without preview", Padded(epsNoPreview), ZVDF_UNKNOWN},
        {"PCX", Padded(Bytes({0x0A, 0x05, 0x01, 0x08})), ZVDF_PCX},
        {"PGM P2", Padded("P2\n"), ZVDF_PGM},
        {"PGM P5", Padded("P5\n"), ZVDF_PGM},
        {"PPM P3", Padded("P3\n"), ZVDF_PPM},
        {"PPM P6", Padded("P6\n"), ZVDF_PPM},
        {"PSD", Padded("8BPS"), ZVDF_PSD},
        {"WAVE", Padded(std::string("RIFF\x24\x08\x00\x00WAVEfmt ", 16)), ZVDF_WAVE},
        {"RMID", Padded(std::string("RIFF\x24\x08\x00\x00RMIDdata", 16)), ZVDF_MIDI},
        {"MThd", Padded("MThd"), ZVDF_MIDI},
        {"placeable WMF", Padded(Bytes({0xD7, 0xCD, 0xC6, 0x9A})), ZVDF_METAFILE},
        {"EMF", Padded(emf), ZVDF_METAFILE},
        {"RTF", Padded("{\\rtf1\\ansi"), ZVDF_RTF},
        {"text", Padded("hello, world"), ZVDF_UNKNOWN},
        {"empty", "", ZVDF_UNKNOWN},
        // Earlier rows win: a TGA-like header before a metafile's bytes.
        {"order", Padded(Bytes({1, 0, 0, 0, 0x6C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}) + std::string(23, 'z') + " EMF"),
         ZVDF_TGA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, Detect(c.bytes));
    }
}

// Each string breaks off inside a signature. A detector that compared without looking at the
// number of bytes read could match leftovers in its buffer.
TEST(DetectDataFormatTest, ShortStreamsMatchNothingPastTheirEnd)
{
    // The lengths matter. The RIFF string is 4 + 4 + 3 = 11 bytes, one short of its full form
    // name; it is given a length because its zero bytes would otherwise end it.
    const std::string shorts[] = {
        "B",
        "GIF",
        Bytes({0x49, 0x49, 0x2A}),  // TIFF without its zero byte
        Bytes({0xFF, 0xD8}),
        "{\\rt",
        std::string("RIFF\x24\x08\x00\x00WAV", 11),
        "<ZaventaObjectList",
        Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),  // TGA header without byte 16
        Bytes({0x40, 0x20, 0x30, 0x40, 0x11}),                     // FLIC without byte 5
        Bytes({1, 0, 0, 0}),                                        // EMF record without its signature
        "P",
    };
    for (const std::string& s : shorts) {
        // The size names the case, as several of the strings hold bytes that do not print.
        SCOPED_TRACE(s.size());
        EXPECT_EQ(ZVDF_UNKNOWN, Detect(s));
    }
}

TEST(DetectDataFormatTest, KeepsThePosition)
{
    // Longer than the offset used below, so that 1234 is a position inside the data.
    IStream* s = StreamOf(Padded("BM", 2000));
    LARGE_INTEGER move;
    move.QuadPart = 1234;
    ASSERT_EQ(S_OK, s->Seek(move, STREAM_SEEK_SET, nullptr));
    // The signature is found although the stream stands at 1234, so detection looks at the start
    // of the stream whatever its position.
    EXPECT_EQ(ZVDF_BMP, DetectDataFormat(s));
    ULARGE_INTEGER pos{};
    move.QuadPart = 0;
    // A move of zero from the current position changes nothing and reports where the stream
    // stands.
    s->Seek(move, STREAM_SEEK_CUR, &pos);
    EXPECT_EQ(1234u, pos.QuadPart);
    s->Release();

    try {
        DetectDataFormat(nullptr);
        // Reached only if the call returns normally. The error is expected as an exception, not as
        // ZVDF_UNKNOWN.
        ADD_FAILURE() << "no error for a missing stream";
    } catch (const _com_error& e) {
        EXPECT_EQ(E_POINTER, e.Error());
    }
}

// The last dot counts if it comes after the last separator, "\" or "/". A dot that opens the whole
// path is no extension, but one that follows a separator is, as "dir\.x" shows. A name ending in a
// dot succeeds with an empty extension.
TEST(GetFileExtensionTest, Cases)
{
    struct Case {
        const char* path;
        BOOL result;
        const char* extension;
    };
    const Case cases[] = {
        {"a.png", TRUE, "png"},
        {"C:\\Works\\Pic.PNG", TRUE, "PNG"},  // case kept
        {"/srv/a.b.c", TRUE, "c"},
        {"name.", TRUE, ""},
        {"dir\\.x", TRUE, "x"},
        {"\xD7\x5C.bmp", TRUE, "bmp"},  // a GBK trail byte is no backslash
        {".hidden", FALSE, ""},
        {"noext", FALSE, ""},
        {"", FALSE, ""},
        {"C:\\Dir.d\\file", FALSE, ""},
        {"dir.d/file", FALSE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Filled beforehand so that a FALSE result can be shown to leave the caller's string as it
        // was.
        CString ext("unchanged");
        EXPECT_EQ(c.result, GetFileExtension(c.path, ext));
        EXPECT_EQ(CString(c.result ? c.extension : "unchanged"), ext);
    }
}

// Each test gets a new Lua state, so globals set by one expression do not reach another test.
class EvaluateExpressionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = lua_open();
        // The libraries go in before any expression runs; sin comes from the mathematical one.
        lua_baselibopen(L);
        lua_strlibopen(L);
        lua_mathlibopen(L);
    }
    void TearDown() override { lua_close(L); }
    lua_State* L = nullptr;
};

TEST_F(EvaluateExpressionTest, ValuesAndFailures)
{
    // The evaluator must leave the stack as high as it found it, after a success and after a
    // failure, since a script host calls it over and over on one state.
    int top = lua_gettop(L);
    double result = -1;
    ASSERT_TRUE(EvaluateExpression(L, "1.5 + 2", result));
    EXPECT_DOUBLE_EQ(3.5, result);
    EXPECT_EQ(top, lua_gettop(L));

    // The result stays visible to scripts.
    ASSERT_EQ(0, lua_dostring(L, "twice = ZvdRlst * 2"));
    // The script read the global ZvdRlst left by the evaluation: 3.5 * 2 = 7. This push is the
    // test's own, which is why the stack is cut back below.
    lua_getglobal(L, "twice");
    EXPECT_DOUBLE_EQ(7.0, lua_tonumber(L, -1));
    lua_settop(L, top);

    // sin(90) is 1 when the angle is in degrees, so the product is 10.
    ASSERT_TRUE(EvaluateExpression(L, "sin(90) * 10", result));  // the 4.0 library: degrees
    EXPECT_NEAR(10.0, result, 1e-9);
    ASSERT_TRUE(EvaluateExpression(L, "'abc'", result));  // not a number: 0
    EXPECT_EQ(0.0, result);
    // Comparisons read as 1 when they hold, 0 when not, as trigger conditions expect.
    const std::pair<const char*, double> truths[] = {
        {"3 > 2", 1.0}, {"3 < 2", 0.0}, {"not nil", 1.0}, {"nil", 0.0}, {"1 == 1 and 5", 5.0}};
    // The last pair shows that a number is not flattened to 1: "and" yields its second operand,
    // and 5 comes through.
    for (const auto& t : truths) {
        // Reset so that an expected 0 must have been written by the call and is not left from the
        // previous pair.
        result = -1;
        ASSERT_TRUE(EvaluateExpression(L, t.first, result)) << t.first;
        EXPECT_EQ(t.second, result) << t.first;
    }

    // One expression fails to compile and the other fails while running. Both report FALSE and
    // leave the 42 in place.
    result = 42;
    EXPECT_FALSE(EvaluateExpression(L, "1 +", result));
    EXPECT_EQ(42.0, result);
    EXPECT_FALSE(EvaluateExpression(L, "nosuchfunction(1)", result));
    EXPECT_EQ(42.0, result);
    EXPECT_EQ(top, lua_gettop(L));
}

// Takes one key message as the message loop would.
void Key(UINT msg, WPARAM vk, LPARAM lParam = 0)
{
    MSG m;
    // Looks without taking anything; the point is its side effect of creating the queue, without
    // which posting to the thread can fail.
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), msg, vk, lParam));
    // Taking the message is the step that updates the key state the helpers read; a message merely
    // posted would change nothing.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST(ModifierKeysTest, FollowTheKeyMessagesTaken)
{
    // Bit 24 of lParam marks an extended key, which tells the right Control and Alt from the left
    // ones.
    const LPARAM extended = 1 << 24;
    // Bits 16 to 23 carry the scan code. Right Shift is told apart by that code and not by the
    // extended bit.
    const LPARAM rightShiftScan = 0x36 << 16;
    EXPECT_FALSE(IsCtrlKeyDown());
    EXPECT_FALSE(IsAltKeyDown());
    EXPECT_FALSE(IsShiftKeyDown());

    Key(WM_KEYDOWN, VK_CONTROL);
    EXPECT_TRUE(IsCtrlKeyDown());
    EXPECT_FALSE(IsShiftKeyDown());
    Key(WM_KEYUP, VK_CONTROL);
    EXPECT_FALSE(IsCtrlKeyDown());

    Key(WM_KEYDOWN, VK_CONTROL, extended);  // right Control
    EXPECT_TRUE(IsCtrlKeyDown());
    Key(WM_KEYUP, VK_CONTROL, extended);
    EXPECT_FALSE(IsCtrlKeyDown());

    // Alt arrives in the system key messages, under the virtual key VK_MENU.
    Key(WM_SYSKEYDOWN, VK_MENU, extended);  // right Alt
    EXPECT_TRUE(IsAltKeyDown());
    Key(WM_SYSKEYUP, VK_MENU, extended);
    EXPECT_FALSE(IsAltKeyDown());

    Key(WM_KEYDOWN, VK_SHIFT, rightShiftScan);
    EXPECT_TRUE(IsShiftKeyDown());
    EXPECT_FALSE(IsAltKeyDown());
    Key(WM_KEYUP, VK_SHIFT, rightShiftScan);
    EXPECT_FALSE(IsShiftKeyDown());

    // A toggle bit alone (a key pressed and released an odd number of times) is not down.
    EXPECT_NE(0, GetKeyState(VK_SHIFT) & 1);
    // Shift was pressed exactly once above, which leaves its low bit set. Another Shift press
    // added to this test would clear the bit and break the check before this one.
    EXPECT_FALSE(IsShiftKeyDown());
}

}  // namespace test_docmodel_sharedhelpers
