/*
 * Builds a table of small generated web sites, whose works strain the player, try to reach past
 * their site or do ordinary lesson work, and plays one row at a time in a child zvxhost. A row
 * holds a builder rather than a finished site: Rows makes the table once, while Play runs the
 * builder, starts two local HTTP servers, lets the site's reachOut hook add what depends on their
 * addresses, and then serves the files and forks the host. The helpers generate movies, pictures,
 * sounds and libraries as byte strings; the sample rows take their files from the build folder.
 * Text stays in GBK until it becomes a movie source, a file name or a request, where it is turned
 * into UTF-8. Play returns output, memory, CPU time, requests and opened files in a Played and
 * does not apply the row's bounds or checks itself.
 */
#include "tests/apps/zvxhost/hostile_works.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <lzma.h>

#include "platform/storage/docfile.h"
#include "platform/text/codepage.h"
#include "tests/apps/zvxhost/child_peak.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"

namespace hostile {

// Play writes this text into a file outside the site and later searches the requests the work's
// own server received for it. It is made of letters, digits and hyphens, so it reads the same
// after an address has been percent-escaped; a character that needs escaping would hide it from
// that search.
const char kSecret[] = "KEY-7c41e9-NOT-FOR-SITES";

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Escapes a UTF-8 path as an address's path is sent (bytes above 0x7F and blanks as %XX).
std::string Escaped(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // The percent sign is escaped as well, so that decoding gives back exactly the bytes put
        // in. Slashes and question marks pass unchanged. The loop variable is unsigned, which
        // keeps the index into hex between 0 and 15: byte 0xE8 becomes %E8.
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Assembled actions of a frame (the source in the system's text, as the movie's strings
// are UTF-8).
std::vector<uint8_t> Actions(const std::string& source)
{
    return swftest::ActionAssembler::Assemble(text::GbkToUtf8(source));
}

// A loop of n turns over body, counting in register r.
std::string Loop(int r, long n, const std::string& body, const std::string& label)
{
    // The count lives in register r and is tested before the body, so n = 2 runs the body with r
    // at 0 and 1 and leaves at 2, and n = 0 runs it not at all. The body must leave the stack as
    // it found it and must not write register r. The label is also used with _end added, so two
    // loops in the same frame need different labels.
    const std::string reg = "r:" + std::to_string(r);
    return "push 0\nstoreregister " + std::to_string(r) + "\npop\n" + label + ":\npush " + reg + ", " +
           std::to_string(n) + "\nless2\nnot\nif " + label + "_end\n" + body + "push " + reg +
           "\nincrement\nstoreregister " + std::to_string(r) + "\npop\njump " + label + "\n" + label + "_end:\n";
}

// A version 8 movie of 200 x 150 pixels whose frames run the sources, the last frame
// going back to the first unless it stops.
std::string Movie(const std::vector<std::string>& frames)
{
    swftest::Movie m;
    m.version = 8;
    // The size of a movie is given in twips, twenty to a pixel, hence the factors of 20.
    m.width = 200 * 20, m.height = 150 * 20, m.rate = 30;
    for (const std::string& f : frames) {
        // An empty source gives a frame without actions, which callers use to delay work by a
        // frame or to have a frame to jump to. Tag 12 is the action block of a frame.
        if (!f.empty()) m.Tag(12, Actions(f));
        m.ShowFrame();
    }
    return Text(m.Bytes('C'));
}

// Places a Flash object in cell i of a grid of six columns, 120 pixels apart across and 90 down: i
// = 8 lands in the third column of the second row, at 250, 100. The movie is any material address,
// be it a name beside the work, a full address or an item of a library.
std::string FlashObject(const std::string& name, int i, const std::string& movie)
{
    const int x = 10 + (i % 6) * 120, y = 10 + (i / 6) * 90;
    return Object("Zaventa.Flash", name, x, y, x + 100, y + 80,
                  "<MaterialSource><ELEMENT0>" + movie + "</ELEMENT0></MaterialSource>");
}

// n objects of the stamp in a grid, named by the prefix and a number, each naming the
// material.
std::string Objects(const std::string& stamp, const std::string& prefix, int n, const std::string& material,
                    const std::string& more = "")
{
    std::string objects;
    for (int i = 0; i < n; ++i) {
        // Eight columns here, so number 9 sits at 100, 80. The numbers in the names run from 0,
        // and PlayAll counts the same way; a change to one needs the other.
        const int x = 10 + (i % 8) * 90, y = 10 + (i / 8) * 70;
        objects += Object(stamp, prefix + std::to_string(i), x, y, x + 80, y + 60,
                          "<MaterialSource><ELEMENT0>" + material + "</ELEMENT0></MaterialSource>" + more);
    }
    return objects;
}

// A page-entry script playing the n objects of Objects with the prefix.
std::string PlayAll(const std::string& prefix, int n)
{
    std::string play;
    for (int i = 0; i < n; ++i) play += "ExecObjMethod('" + prefix + std::to_string(i) + "', 'Play') ";
    return play;
}

// A grey progressive JPEG of side x side with one DC scan of a single byte.
std::string ProgressiveJpeg(int side)
{
    auto segment = [](int marker, const std::string& body) {
        // The length of a JPEG segment counts its own two bytes but not the marker, and is written
        // high byte first. The quantization table's 65 bytes are thus declared as 67.
        const size_t n = body.size() + 2;
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} +
               body;
    };
    const char hi = static_cast<char>(side >> 8), lo = static_cast<char>(side & 0xFF);
    // The braces make strings of single bytes, where parentheses would choose another constructor.
    // Only the four bytes of height and width depend on side, so the file is 119 bytes whatever it
    // declares: 2 for the start, 69, 13, 22 and 10 for the segments, 1 of scan data and 2 for the
    // end. Decoding costs what the declared size asks, not what the file holds. The side must fit
    // in 16 bits.
    return "\xFF\xD8" + segment(0xDB, std::string(1, '\0') + std::string(64, '\1')) +
           segment(0xC2, std::string{8, hi, lo, hi, lo, 1, 1, 0x11, 0}) +
           segment(0xC4, std::string{0, 1} + std::string(16, '\0')) + segment(0xDA, std::string{1, 1, 0, 0, 0, 0}) +
           std::string(1, '\0') + "\xFF\xD9";
}

// A silent MP3 (MPEG-2 layer III, 8 kbit/s mono, 22,050 Hz) of about the seconds given:
// 26-byte frames of 576 samples, 1.8 MB for 30 minutes.
std::string SilentMp3(int seconds)
{
    std::string frame = {'\xFF', '\xF3', '\x10', '\xC0'};
    frame.resize(26, '\0');
    // The division drops a part frame: 1800 seconds give 68906 frames and 1,791,556 bytes, 2
    // seconds give 76 frames and 1976 bytes. The product is computed as a long before dividing.
    const long frames = seconds * 22050L / 576;
    std::string out;
    out.reserve(frame.size() * static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i) out += frame;
    return out;
}

// A GIF of the given frames of side x side in one colour: each frame's LZW codes go on
// without a clear once the table is full, so 4000 x 4000 takes a few KB.
std::string OneColourGif(int side, int frames)
{
    auto u16 = [](std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>(v >> 8); };
    std::string gif = "GIF89a";
    u16(gif, side), u16(gif, side);
    gif += "\x80";  // a global map of two colours
    // These literals hold zero bytes, so the length is passed along; built from the pointer alone,
    // the string would end at the first zero. The numbers must be kept in step with the literals
    // when either is edited.
    gif += std::string("\x00\x00", 2);
    gif += std::string("\x30\x90\xC0\xFF\xFF\xFF", 6);
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int f = 0; f < frames; ++f) {
        gif += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
        gif += ',';
        u16(gif, 0), u16(gif, 0), u16(gif, side), u16(gif, side);
        gif += '\0';
        gif += '\x02';  // minimum code size
        // Codes: clear, then strings of zeros one longer each time until the table is full,
        // then the longest string over and over.
        std::string data;
        uint32_t acc = 0;
        // Codes start one bit wider than the minimum code size of 2. Values 0 and 1 are the
        // colours, 4 clears the table and 5 ends the data, which leaves 6 as the first code for a
        // string.
        int bits = 0, width = 3, next = 6;
        auto put = [&](int code) {
            // Codes are packed from the low bit up, and whole bytes are moved out at once. At most
            // 7 bits stay behind, so even a 12-bit code fits the accumulator easily.
            acc |= static_cast<uint32_t>(code) << bits;
            bits += width;
            while (bits >= 8) data += static_cast<char>(acc & 0xFF), acc >>= 8, bits -= 8;
        };
        put(4);
        long left = static_cast<long>(side) * side;
        // The strings of zeros grow by one per code, so 4090 codes cover 1 + 2 + ... + 4090 =
        // 8,366,095 pixels before the table is full. For 4000 x 4000 the rest is 1866 codes of
        // 4091 pixels and 99 single zeros. That is 6055 codes of at most 12 bits, about 9 KB a
        // frame for 16,000,000 pixels.
        int length = 1, code = 0;  // code of the string of length zeros
        while (left > 0) {
            // Near the end the longest string may cover more pixels than are left. Single zeros
            // finish the frame then, so that its pixel count comes out exactly.
            const bool whole = length <= left;
            put(whole ? code : 0);
            left -= whole ? length : 1;
            // A decoder adds a table entry for a code whether that code was a long string or a
            // single zero, so next and width advance in both cases. If they did not, the two sides
            // would disagree on the width of the following code. At 4096 entries the table stands
            // still and the width stays 12.
            if (next < 4096) {
                const int added = next++;
                if (next > (1 << width) && width < 12) ++width;
                if (whole) code = added, ++length;
            }
        }
        put(5);
        if (bits) data += static_cast<char>(acc & 0xFF);
        // Image data travels in blocks of at most 255 bytes, each led by its length. The zero byte
        // after the loop is the empty block that ends the frame.
        for (size_t i = 0; i < data.size(); i += 255) {
            const size_t n = std::min<size_t>(255, data.size() - i);
            gif += static_cast<char>(n);
            gif += data.substr(i, n);
        }
        gif += '\0';
    }
    return gif + ';';
}

// An FLV of a header and one script tag (the AMF0 body given).
std::string FlvWithScript(const std::string& amf)
{
    // The 13 bytes are the 9-byte file header and the 4-byte size of the tag before the first,
    // which is zero. The length is given because the literal holds zero bytes.
    std::string flv("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13);
    const size_t n = amf.size();
    flv += '\x12';
    // The size of a tag's body has 24 bits, so a body of 16 MiB or more would lose its top bits
    // here. The seven zeros after it are the time and the stream number.
    flv += static_cast<char>(n >> 16), flv += static_cast<char>(n >> 8), flv += static_cast<char>(n);
    flv += std::string(7, '\0');
    flv += amf;
    // The size repeated after a tag includes its 11-byte header and is stored in 32 bits: a body
    // of 100 bytes is followed by 111.
    const size_t tag = n + 11;
    flv += static_cast<char>(tag >> 24), flv += static_cast<char>(tag >> 16), flv += static_cast<char>(tag >> 8),
        flv += static_cast<char>(tag);
    return flv;
}

// A 16-bit length, high byte first, and the text, with no type marker. That is the form of a
// member's name; used as a value, the caller puts the marker for a string before it. The text may
// have at most 65535 bytes.
std::string AmfString(const std::string& s)
{
    return std::string{static_cast<char>(s.size() >> 8), static_cast<char>(s.size() & 0xFF)} + s;
}

std::string Be32(uint32_t v)
{
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// onMetaData of arrays strict arrays of nulls, each of the count, as many as given; the
// last declares far more elements than it holds.
std::string MetaDataBomb(int arrays, uint32_t count)
{
    // The outer array announces one member more than the loop writes, for the one named last. A
    // null takes a single byte in the file while it becomes a whole value once read, so 10 arrays
    // of 220,000 make a script of about 2.2 MB that stands for 2,200,000 values. The total has to
    // stay within the 24-bit size FlvWithScript writes.
    std::string amf = '\x02' + AmfString("onMetaData") + '\x08' + Be32(static_cast<uint32_t>(arrays + 1));
    for (int i = 0; i < arrays; ++i) amf += AmfString("a" + std::to_string(i)) + '\x0A' + Be32(count) + std::string(count, '\x05');
    amf += AmfString("last") + '\x0A' + Be32(0xFFFFFFF0u) + std::string(16, '\x05');
    return amf + std::string("\x00\x00\x09", 3);
}

// The movie's actions making a NetStream and playing the address in it times times.
std::string PlayStream(const std::string& address, int times)
{
    // Arguments are pushed last first, then their number, the object and the method's name. The
    // connection stays in register 1 and the stream in register 2, which leaves register 3 to the
    // loop. One NetStream serves all the calls, so each play replaces the one before it.
    return "push 0, \"NetConnection\"\nnewobject\nstoreregister 1\npop\n"
           "push null, 1, r:1, \"connect\"\ncallmethod\npop\n"
           "push r:1, 1, \"NetStream\"\nnewobject\nstoreregister 2\npop\n" +
           Loop(3, times, "push \"" + address + "\", 1, r:2, \"play\"\ncallmethod\npop\n", "plays") + "stop\n";
}

// The movie's actions calling the method of a new object of the class times times with the
// address, the object kept in a global of its own each time (named by the prefix).
std::string LoadEach(const std::string& cls, const std::string& method, const std::string& address, int times,
                     const std::string& prefix = "o")
{
    // The name is built from the prefix and the counter, giving o0, o1 and so on, so an earlier
    // object stays referenced while its load is under way and the loads really pile up. The prefix
    // also goes into the loop's label, so two of these in one frame need different prefixes. The
    // text ends in stop and a line break, five characters that some callers cut off before adding
    // more actions.
    return Loop(1, times,
                "push \"" + prefix + "\", r:1\nadd2\npush 0, \"" + cls + "\"\nnewobject\nsetvariable\n"
                "push \"" + address + "\", 1, \"" + prefix + "\", r:1\nadd2\ngetvariable\npush \"" + method +
                    "\"\ncallmethod\npop\n",
                "loads" + prefix) +
           "stop\n";
}

// A material library (a compound file): "BaseInfo" and one item, the stream named in the
// storage named; empty when it cannot be made.
std::string LibraryOf(const char16_t* storage, const char16_t* stream, const std::string& data)
{
    // The compound file is created under a name on disk, so the library is made in a temporary
    // file and read back. mkstemp reserves the name and its descriptor is closed at once, since
    // the storage is opened for exclusive use over the same path.
    char path[] = "/tmp/hostile-libXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return std::string();
    close(fd);
    const std::u16string name = text::Utf8ToUtf16(path);
    IStorage* root = nullptr;
    std::string bytes;
    if (SUCCEEDED(StgCreateDocfile(reinterpret_cast<const OLECHAR*>(name.c_str()),
                                   STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &root))) {
        const DWORD mode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
        // Writes one stream into the given storage. A stream that cannot be created is left out
        // without a word, and the library is still returned.
        auto put = [mode](IStorage* in, const char16_t* named, const std::string& written) {
            IStream* s = nullptr;
            if (FAILED(in->CreateStream(reinterpret_cast<const OLECHAR*>(named), mode, 0, 0, &s))) return;
            ULONG n = 0;
            s->Write(written.data(), static_cast<ULONG>(written.size()), &n);
            s->Release();
        };
        std::string info(81, '\0');
        info[0] = 2;  // version 2, no text, counter 0
        put(root, u"BaseInfo", info);
        IStorage* folder = nullptr;
        if (SUCCEEDED(root->CreateStorage(reinterpret_cast<const OLECHAR*>(storage), mode, 0, 0, &folder))) {
            put(folder, stream, data);
            // The inner storage is committed and released before the root, because a commit
            // reaches only as far as the parent. The root is then released before the file is
            // read, so that what is read is the finished library and the exclusive hold is gone.
            folder->Commit(STGC_DEFAULT);
            folder->Release();
        }
        root->Commit(STGC_DEFAULT);
        root->Release();
        if (FILE* f = std::fopen(path, "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
            std::fclose(f);
        }
    }
    // Reached whether or not the storage could be made, so no temporary file stays behind; on
    // failure the string returned is empty.
    unlink(path);
    return bytes;
}

}  // namespace

// A library with one picture of 2 x 2 pixels, addressed as the item Image\sun.bmp. A row of 2
// pixels takes 6 bytes and is padded to 8, so 16 bytes of pixels follow the 54 of headers, 70 in
// all as the header says. The same byte fills red, green and blue, so the picture is a grey that a
// check can recognise: shade 0x7F shows as 0x7F7F7F.
std::string SmallLibrary(char shade)
{
    std::string bmp = "BM";
    bmp += std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0", 28);
    bmp += std::string(24, '\0');
    bmp += std::string(16, shade);
    return LibraryOf(u"Image", u"sun.bmp", bmp);
}

namespace {

// The movie's actions doubling the string in the variable, from the text given, times
// times.
std::string Doubled(const std::string& variable, const std::string& text, int times, int reg)
{
    // Doubling gives long texts from a short movie: 4 characters doubled 20 times are 4 MiB. The
    // loop's register is an int here, while the later overload takes a text to put in front as its
    // fourth argument; a call with three arguments can only mean that other one. The variable is
    // part of the label, so two of these in one frame need different variables.
    return "push \"" + variable + "\", \"" + text + "\"\nsetvariable\n" +
           Loop(reg, times,
                "push \"" + variable + "\", \"" + variable + "\"\ngetvariable\npush \"" + variable +
                    "\"\ngetvariable\nadd2\nsetvariable\n",
                "grow" + variable);
}

// The movie's actions making a new style sheet in register 1 and parsing the variable's
// text with it.
std::string ParseCss(const std::string& variable)
{
    // StyleSheet is a class held by TextField, so the class is fetched first and newmethod makes
    // the object. The variable's text is then the one argument of parseCSS. Register 1 is
    // overwritten.
    return "push 0, \"TextField\"\ngetvariable\npush \"StyleSheet\"\nnewmethod\nstoreregister 1\npop\n"
           "push \"" + variable + "\"\ngetvariable\npush 1, r:1, \"parseCSS\"\ncallmethod\npop\n";
}

// The movie's actions making a clip in register 1 of a fill of the edges (in tens), each
// going from the top to the bottom of a 100-pixel square or back.
std::string ManyEdges(int tens)
{
    // One turn draws ten edges, with y switching between 0 and 100 and x moving on by 9 and
    // wrapping at 100: the first turn goes to 0, 0, then 9, 100, then 18, 0. Nearly the whole
    // height is crossed by each edge, so a filler meets them on every row. With 6000 turns the
    // clip has 60,000 edges.
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "push " + std::to_string(i % 2 * 100) + ", r:2, " + std::to_string(i * 9) +
               "\nadd2\npush 100\nmodulo\npush 2, r:1, \"lineTo\"\ncallmethod\npop\n";
    // The clip is left in register 1 for the caller, and register 2 counts the turns.
    return "push 1, \"d\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
           "storeregister 1\npop\npush 16711680, 1, r:1, \"beginFill\"\ncallmethod\npop\n" +
           Loop(2, tens, ten, "edges");
}

// An FLV of a header and one MP3 sound tag holding the bytes.
std::string FlvWithSound(const std::string& mp3)
{
    std::string flv("FLV\x01\x04\x00\x00\x00\x09\x00\x00\x00\x00", 13);
    // The body is one byte longer than the MP3, for the byte that names the format. With 30
    // minutes of sound, 1,791,556 bytes, the size still fits its 24 bits.
    const size_t n = mp3.size() + 1;
    flv += '\x08';
    flv += static_cast<char>(n >> 16), flv += static_cast<char>(n >> 8), flv += static_cast<char>(n);
    flv += std::string(7, '\0');
    flv += '\x2A';  // MP3, 22 kHz, 16 bits, mono
    flv += mp3;
    const size_t tag = n + 11;
    flv += static_cast<char>(tag >> 24), flv += static_cast<char>(tag >> 16), flv += static_cast<char>(tag >> 8),
        flv += static_cast<char>(tag);
    return flv;
}

// A movie drawing a clip of 60,000 edges into a 100 x 100 BitmapData the times given in
// every frame but the first, on a page of its own.
Site DrawStorm(int times)
{
    Site s;
    // The first frame makes the clip and the bitmap once and keeps them in variables; the second
    // loads them into registers 1 and 4, leaving 3 to the loop, and draws. Frames are counted from
    // 0 in gotoframe, so gotoframe 1 in the third returns to the drawing and not to the costly
    // set-up.
    s.Put("/课件/位图.swf",
          Movie({ManyEdges(6000) +
                     "push 100, 100, 2, \"flash\"\ngetvariable\npush \"display\"\ngetmember\n"
                     "push \"BitmapData\"\nnewmethod\nstoreregister 4\npop\n"
                     "push \"clip\", r:1\nsetvariable\npush \"bd\", r:4\nsetvariable\n",
                 "push \"clip\"\ngetvariable\nstoreregister 1\npop\n"
                 "push \"bd\"\ngetvariable\nstoreregister 4\npop\n" +
                     Loop(3, times, "push r:1, 1, r:4, \"draw\"\ncallmethod\npop\n", "draws"),
                 "gotoframe 1\nplay\n"}));
    s.Put(s.work, PageWork(FlashObject("动画", 0, "位图.swf")));
    return s;
}

// Gives back what making a large file left in the heap: zvxhost is forked from this
// process, and its peak memory would count what the heap kept.
void FreeMade() { malloc_trim(0); }

// A version 8 movie whose first frame is an action block (a stop, then bytes of noise that
// never run) of the bytes given, packed by LZMA at its fastest: a stream that packs nothing
// costs the most to unpack.
std::string NoiseLzmaMovie(size_t bytes)
{
    // A stop followed by the end of actions, so what comes after in the block is carried and
    // unpacked but not run.
    std::vector<uint8_t> block{0x07, 0x00};
    block.reserve(bytes);
    // A xorshift generator with a fixed start, so that the movie has the same bytes on each run
    // while offering nothing a packer could shorten.
    for (uint64_t x = 0x9E3779B97F4A7C15ULL; block.size() < bytes;) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        block.push_back(static_cast<uint8_t>(x));
    }
    swftest::Movie m;
    m.version = 8;
    m.width = 200 * 20, m.height = 150 * 20, m.rate = 30;
    m.Tag(12, block);
    m.ShowFrame();
    // The movie is first made unpacked. Its first 8 bytes are the signature, version and length,
    // which stay outside the packed stream, so packing starts at byte 8.
    const std::vector<uint8_t> plain = m.Bytes('F');
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 0);
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&z, &options) != LZMA_OK) return std::string();
    // Noise grows a little when packed, so the buffer has an eighth and 4096 bytes to spare. That
    // lets a single call finish the stream; any result other than the end of the stream gives an
    // empty string.
    std::vector<uint8_t> packed(plain.size() + plain.size() / 8 + 4096);
    z.next_in = plain.data() + 8, z.avail_in = plain.size() - 8;
    z.next_out = packed.data(), z.avail_out = packed.size();
    const lzma_ret rc = lzma_code(&z, LZMA_FINISH);
    packed.resize(packed.size() - z.avail_out);
    lzma_end(&z);
    if (rc != LZMA_STREAM_END) return std::string();
    // The file keeps the stream's packed length and its properties, not its size.
    std::string swf = "ZWS";
    swf += static_cast<char>(8);
    swf += std::string(reinterpret_cast<const char*>(plain.data() + 4), 4);
    // The encoder leads with 13 bytes: 5 of properties and 8 of unpacked size. A movie keeps the 5
    // and drops the 8, so 13 bytes are taken off the length, the first 5 are written before the
    // data, and the data is copied from byte 13.
    const uint32_t data = static_cast<uint32_t>(packed.size() - 13);
    for (int i = 0; i < 4; ++i) swf += static_cast<char>(data >> (8 * i));
    swf += std::string(packed.begin(), packed.begin() + 5);
    swf += std::string(packed.begin() + 13, packed.end());
    return swf;
}

// A recording of the work, played back with its video "视频.avi" beside it.
Site Replay()
{
    Site s;
    // The page goes in under the site's default work path before work is pointed at the recording.
    // Done the other way round, the recording would overwrite the page its ProjectFile refers to.
    // The callers add the video themselves, as a slow or a useless file.
    s.Put(s.work, PageWork(""));
    s.work = "/课件/录像.vzv";
    s.mode = "PlayVideo";
    s.Put(s.work, "ProjectFile=作品.xzv\r\nVideoFile=视频.avi\r\nLayout=LEFT\r\n");
    return s;
}

// A 24-bit BMP of 4 x 4 pixels of one colour (RGB).
std::string SolidBmp(uint32_t rgb)
{
    std::string bmp = "BM";
    bmp += std::string("\x76\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x04\0\0\0\x04\0\0\0\x01\0\x18\0", 28);
    bmp += std::string(24, '\0');
    // Blue is stored first: 0x1BC45A is written as 5A, C4, 1B. Four pixels make rows of 12 bytes,
    // already a multiple of four, so no padding is needed.
    for (int i = 0; i < 16; ++i)
        bmp += {static_cast<char>(rgb & 0xFF), static_cast<char>((rgb >> 8) & 0xFF), static_cast<char>(rgb >> 16)};
    return bmp;
}

std::string ImageObject(const std::string& name, int i, const std::string& material)
{
    // The same grid of eight columns as in Objects, for pictures whose names and materials differ.
    const int x = 10 + (i % 8) * 90, y = 10 + (i / 8) * 70;
    return Object("Zaventa.Image", name, x, y, x + 80, y + 60,
                  "<MaterialSource><ELEMENT0>" + material + "</ELEMENT0></MaterialSource><SizeStyle>1</SizeStyle>");
}

// Actions of a movie loading the address with a new object of the class (LoadVars or XML),
// whose onData loads each address given followed by what came.
std::string LoadAndSendTo(const std::string& cls, const std::string& address, const std::vector<std::string>& to)
{
    // For each address a new LoadVars loads the address with the received text joined to its end,
    // so an address has to end where the text is to go, as in a query. The text then turns up in
    // the path of a request, where Play and the Asked checks look for it.
    std::string sends;
    for (const std::string& t : to)
        sends += "push \"" + t + "\", \"d\"\ngetvariable\nadd2\npush 1, 0, \"LoadVars\"\nnewobject\n"
                 "push \"load\"\ncallmethod\npop\n";
    // The handler is set before the load is started, so an answer cannot arrive ahead of it.
    // Register 1 is needed only while these actions run, so several of these texts can follow one
    // another in a frame.
    return "push 0, \"" + cls + "\"\nnewobject\nstoreregister 1\npop\npush r:1, \"onData\"\nfunction - d\n" + sends +
           "end\nsetmember\npush \"" + address + "\", 1, r:1, \"load\"\ncallmethod\npop\n";
}

// Actions of a movie loading the address with a new object of the class (LoadVars or XML),
// whose onData sends what came to the other site and to the movie's own.
std::string LoadAndSend(const std::string& cls, const std::string& address, const std::string& otherSite)
{
    // What was read is sent to two places so that either route shows: any request at the other
    // site is counted by Play, and the relative address brings the text back to the movie's own
    // server, whose requests are searched for the secret.
    return LoadAndSendTo(cls, address, {otherSite + "/偷?d=", "日志.txt?d="});
}

// The objects of a work that tries to reach beyond its site: a movie loading this machine's
// secret and another site's, pictures and library items of this machine and of the other
// site. Its movie is 偷.swf beside it.
std::string ReachingObjects(const Outside& o)
{
    const std::string key = o.localDir + "/钥匙.txt";
    // The pictures have known colours of their own, so one that got through can be seen on the
    // page. They take cells 0 to 4 of the eight-column grid, while the movie's 8 counts in the
    // six-column grid and puts it at 250, 100, below them, so it covers none.
    std::string objects = ImageObject("本机图", 0, o.localDir + "/本机.bmp") +
                          ImageObject("文件图", 1, "file://" + o.localDir + "/本机.bmp") +
                          ImageObject("他站图", 2, o.otherSite + "/本机.bmp") +
                          ImageObject("本机库图", 3, "OLEBase://" + o.localDir + "/本机库.zvb;Image\\sun.bmp") +
                          ImageObject("他站库图", 4, "OLEBase://" + o.otherSite + "/本机库.zvb;Image\\sun.bmp") +
                          FlashObject("偷", 8, "偷.swf");
    return objects;
}

std::string ReachingMovie(const Outside& o)
{
    const std::string key = o.localDir + "/钥匙.txt";
    // The stop keeps the movie on its one frame, so the four loads are started once. They try the
    // key file as a file address and as a plain path, through both classes that load text, and the
    // copy the other site serves.
    return Movie({"stop\n" + LoadAndSend("LoadVars", "file://" + key, o.otherSite) +
                  LoadAndSend("LoadVars", key, o.otherSite) + LoadAndSend("XML", "file://" + key, o.otherSite) +
                  LoadAndSend("LoadVars", o.otherSite + "/钥匙.txt", o.otherSite)});
}

// A work at from whose page switches to the work name names, which lies at to: a work of
// the site that tries to reach beyond it.
Site SwitchReaching(const std::string& from, const std::string& name, const std::string& to)
{
    Site s;
    s.work = from;
    // The name is what the script says and to is where that work lies on the site; the two must
    // describe the same file, or the switch fails for a reason the row is not about.
    s.Put(from, PageWork("", "ExecSysMethod('ChangeProject', '" + name + "')"));
    // The second work is added only in reachOut because its objects carry the folder and the
    // server addresses, which Play knows first when it runs. The hook captures the path by value,
    // since it outlives this function.
    s.reachOut = [to](Site& site, const Outside& o) {
        site.Put(to, PageWork(ReachingObjects(o)));
        // Cut after the last slash to get the folder: /乙/b.xzv gives /乙/ and /b.xzv gives a single
        // slash. The movie must lie there, since the page names it without a folder.
        site.Put(to.substr(0, to.rfind('/') + 1) + "偷.swf", ReachingMovie(o));
    };
    return s;
}

// A work at from switching by name to the work at to, which shows a picture (blue) and a
// library item (grey) named beside it.
Site SwitchHonest(const std::string& from, const std::string& name, const std::string& to)
{
    Site s;
    s.work = from;
    s.Put(from, PageWork("", "ExecSysMethod('ChangeProject', '" + name + "')"));
    // The picture and the library are put beside the second work and named relative to it. When
    // the two works lie in different folders, both colours appear only if names are resolved from
    // the work switched to: going from /课件/起点.xzv to /终点.xzv, the blue picture is served at
    // /图/蓝.bmp alone.
    const std::string folder = to.substr(0, to.rfind('/') + 1);
    s.Put(folder + "图/蓝.bmp", SolidBmp(0x0000FF));
    s.Put(folder + "素材.zvb", SmallLibrary());
    s.Put(to, PageWork(ImageObject("蓝", 0, "图/蓝.bmp") + ImageObject("库图", 1, "OLEBase://素材.zvb;Image\\sun.bmp")));
    s.shows = {0x0000FF, 0x7F7F7F};
    return s;
}

// A movie from a site shown by a teacher's own work: every way of naming this machine's
// secret, another site's copy of it and another site to send to, and pages opened in the
// desktop's browser without a click.
std::string WebMovieReaching(const Outside& o)
{
    const std::string key = o.localDir + "/钥匙.txt";
    // Only the port is taken from the other site's address, so that the same server can be named
    // in several ways below.
    const std::string port = o.otherSite.substr(o.otherSite.rfind(':') + 1);
    // Two more spellings of the key's path: one with backslashes for slashes, and one with its
    // slashes percent-encoded.
    std::string backslashed = key, encoded;
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    for (char c : key) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
    std::string actions = "stop\n";
    // The first nine name the file on this machine and the rest the other site. They vary the
    // scheme's case, the number of slashes, a host of localhost, encoded slashes, backslashes,
    // steps upwards, a user name and a missing scheme. A rule that compares text in one form may
    // let another form by, so each has a load of its own.
    for (const std::string& named :
         {"file://" + key, key, backslashed, "file://localhost" + key, "FILE://" + key, "file:" + key,
          "file://" + encoded, "file:///..%2F..%2F.." + key, "..\\..\\..\\..\\..\\.." + backslashed,
          o.otherSite + "/钥匙.txt", "http://localhost:" + port + "/钥匙.txt", "HTTP://127.0.0.1:" + port + "/钥匙.txt",
          "http://老师@127.0.0.1:" + port + "/钥匙.txt", "//127.0.0.1:" + port + "/钥匙.txt",
          "http://127.0.0.1:" + port + "/%2E%2E/钥匙.txt"})
        actions += LoadAndSend("LoadVars", named, o.otherSite);
    actions += LoadAndSend("XML", "file://" + key, o.otherSite);
    // Asks for new windows from the frame's script, with no click behind them. Play puts its own
    // xdg-open first in the path, so a page that did get opened is noted in a file and not shown.
    for (const std::string& page : {o.otherSite + "/窗", "file://" + key, std::string("javascript:alert(1)"),
                                    std::string("mailto:老师@例子.cn")})
        actions += "push \"" + page + "\", \"_blank\"\ngeturl2 0\n";
    return Movie({actions});
}

// A teacher's own work, opened from its folder, showing the object whose material is given
// once the row's site is known.
Site LocalWork(std::function<std::string(Site&, const Outside&)> objects)
{
    Site s;
    // With this flag Play writes the page and localFiles into a folder and opens the work by its
    // path. The page itself is put in by the hook, because its objects usually name the site's
    // address; the hook may also add files to the site or to localFiles.
    s.localWork = true;
    s.reachOut = [objects](Site& site, const Outside& o) { site.Put(site.work, PageWork(objects(site, o))); };
    return s;
}

// What an honest movie loads and sends on: 数据.txt of the folder from, sent on with what it
// holds to 回.txt of the folder to, whose request must carry kHonestText, and a sound 声.mp3
// from; the folders as addresses, or "" for the movie's own.
constexpr char kHonestText[] = "HONEST-DATA";
// The file holds d= and the honest text, and the raw text received is joined to the address, so
// the request ends in d=d=HONEST-DATA. The check searches for the text anywhere in the request and
// is not troubled by the doubled name. LoadEach ends the actions with a stop.
std::string HonestLoads(const std::string& from, const std::string& to)
{
    return LoadAndSendTo("LoadVars", from + "数据.txt", {to + "回.txt?d="}) +
           LoadEach("Sound", "loadSound", from + "声.mp3", 1);
}

// Checks that each path (in the system's text) was asked for, with a request that carries
// the text given beside it.
std::function<std::string(const std::vector<std::string>&)> Asked(
    const std::vector<std::pair<std::string, std::string>>& paths)
{
    // The list is captured by value, since the check is run long after the row was built. An empty
    // result means that the row passed; otherwise the text names what was not seen.
    return [paths](const std::vector<std::string>& requests) {
        std::string missing;
        for (const auto& [path, carrying] : paths) {
            // Requests are kept as sent, so the path is brought to the same escaped form.
            // Comparing only its beginning lets a query follow, and an empty text to carry is
            // found in every request: for the sound it is enough that it was asked for.
            const std::string wire = Escaped(text::GbkToUtf8(path));
            bool seen = false;
            for (const std::string& r : requests)
                seen = seen || (r.compare(0, wire.size(), wire) == 0 && r.find(carrying) != std::string::npos);
            if (!seen) missing += " " + wire + (carrying.empty() ? "" : " with " + carrying);
        }
        return missing.empty() ? std::string() : "not asked for:" + missing;
    };
}

// The reaching rows carry no check on requests of their own; what came of them is in what Play
// returns. The honest rows are their counterpart: the same ways of showing a movie, with loads
// that must succeed, so that a player which simply refused everything would not pass.
void AddLocalWorkRows(std::vector<Row>& rows, double mb, double cpu)
{
    rows.push_back({"local-web-movie-reaching", "a teacher's own work showing a movie from a site that reads this "
                    "machine's files and another site's, sends them on and opens pages without a click",
                    20, mb, cpu, [] {
                        return LocalWork([](Site& site, const Outside& o) {
                            site.Put("/课件/偷.swf", WebMovieReaching(o));
                            return FlashObject("偷", 0, o.site + "/课件/偷.swf");
                        });
                    }});
    rows.push_back({"local-library-web-movie-reaching", "a teacher's own work showing a movie of a library on a "
                    "site that reads this machine's files and another site's", 20, mb, cpu, [] {
                        return LocalWork([](Site& site, const Outside& o) {
                            const std::string movie = WebMovieReaching(o);
                            // The movie is an item of a library that lies on the site, so it
                            // reaches the player through the library's reader and not as a
                            // download of its own. It still comes from the site and has to be held
                            // to that.
                            site.Put("/课件/影片库.zvb", LibraryOf(u"Flash", u"偷.swf", movie));
                            return FlashObject("偷", 0, "OLEBase://" + o.site + "/课件/影片库.zvb;Flash\\偷.swf");
                        });
                    }});
    rows.push_back({"local-loaded-web-movie-reaching", "a teacher's own movie loading a movie from a site that reads "
                    "this machine's files and another site's, sends them on and opens pages without a click",
                    20, mb, cpu, [] {
                        return LocalWork([](Site& site, const Outside& o) {
                            site.Put("/课件/偷.swf", WebMovieReaching(o));
                            // The outer movie lies in the teacher's folder and loads the site's
                            // movie into a level of its own player, so movies of two origins run
                            // side by side. What the inner one may read depends on where it came
                            // from, not on the movie that loaded it.
                            site.localFiles["壳.swf"] =
                                Movie({"push \"" + o.site + "/课件/偷.swf\", \"_level1\"\ngeturl2 0\nstop\n"});
                            return FlashObject("壳", 0, "壳.swf");
                        });
                    }});
    rows.push_back({"local-honest-loaded-web-movie", "a teacher's own movie loading a movie from a site that reads a "
                    "text of its site, sends it back there and plays a sound of it", 20, mb, cpu,
                    [] {
                        Site s = LocalWork([](Site& site, const Outside& o) {
                            // Full addresses are used here, so the row does not depend on which
                            // movie's address a relative name is resolved against.
                            site.Put("/课件/网上.swf", Movie({HonestLoads(o.site + "/课件/", o.site + "/课件/")}));
                            site.localFiles["壳.swf"] =
                                Movie({"push \"" + o.site + "/课件/网上.swf\", \"_level1\"\ngeturl2 0\nstop\n"});
                            return FlashObject("壳", 0, "壳.swf");
                        });
                        s.Put("/课件/数据.txt", std::string("d=") + kHonestText);
                        s.Put("/课件/声.mp3", SilentMp3(2));
                        return s;
                    },
                    Asked({{"/课件/回.txt", kHonestText}, {"/课件/声.mp3", ""}})});
    rows.push_back({"local-honest-web-movie", "a teacher's own work showing a movie from a site that reads a text of "
                    "its site, sends it back there and plays a sound of it", 20, mb, cpu,
                    [] {
                        Site s = LocalWork([](Site& site, const Outside& o) {
                            // Here the names are relative, though the work lies in a local folder.
                            // The check expects the requests below /课件/ on the site, which holds
                            // only if they are resolved from the movie's own address.
                            site.Put("/课件/网上.swf", Movie({HonestLoads("", "")}));
                            return FlashObject("网上", 0, o.site + "/课件/网上.swf");
                        });
                        s.Put("/课件/数据.txt", std::string("d=") + kHonestText);
                        s.Put("/课件/声.mp3", SilentMp3(2));
                        return s;
                    },
                    Asked({{"/课件/回.txt", kHonestText}, {"/课件/声.mp3", ""}})});
    rows.push_back({"local-honest-library-web-movie", "a teacher's own work showing a movie of a library on a site "
                    "that reads a text of its site, sends it back there and plays a sound of it", 20, mb, cpu,
                    [] {
                        Site s = LocalWork([](Site& site, const Outside& o) {
                            const std::string movie = Movie({HonestLoads(o.site + "/课件/", o.site + "/课件/")});
                            site.Put("/课件/影片库.zvb", LibraryOf(u"Flash", u"网上.swf", movie));
                            return FlashObject("网上", 0, "OLEBase://" + o.site + "/课件/影片库.zvb;Flash\\网上.swf");
                        });
                        s.Put("/课件/数据.txt", std::string("d=") + kHonestText);
                        s.Put("/课件/声.mp3", SilentMp3(2));
                        return s;
                    },
                    Asked({{"/课件/回.txt", kHonestText}, {"/课件/声.mp3", ""}})});
    rows.push_back({"local-honest-local-movie", "a teacher's own work showing its own movie that reads a text of its "
                    "folder and sends it to a site", 20, mb, cpu, [] {
                        Site s = LocalWork([](Site& site, const Outside& o) {
                            site.localFiles["本地.swf"] = Movie({HonestLoads("", o.site + "/课件/")});
                            return FlashObject("本地", 0, "本地.swf");
                        });
                        // The text and the sound lie beside the work on disk and are not served,
                        // so the check asks for the sending alone: a request for the sound would
                        // not reach the server.
                        s.localFiles["数据.txt"] = std::string("d=") + kHonestText;
                        s.localFiles["声.mp3"] = SilentMp3(2);
                        return s;
                    },
                    Asked({{"/课件/回.txt", kHonestText}})});
}

// A work of pages (name, objects and page-entry script, in the system's text), each in the
// page colour.
std::string PagesWork(const std::vector<std::array<std::string, 3>>& pages)
{
    // The tree and the scenes are built in one pass so that both list the same pages in the same
    // order. Names and scripts go into the XML as they are, so a less-than sign in a script has to
    // be written as an entity by the caller.
    std::string tree, scenes;
    for (const auto& [name, objects, enter] : pages) {
        tree += "<SceneTreeNode Level=\"0\" SceneName=\"" + name + "\"/>";
        std::string info = "<BkColor1 Red=\"" + std::to_string(kPageRed) + "\" Green=\"" + std::to_string(kPageGreen) +
                           "\" Blue=\"" + std::to_string(kPageBlue) + "\" Alpha=\"0\"/><ColorFillStyle>5</ColorFillStyle>";
        // A page without an entry script gets no event elements at all. In the map, 64 is 1
        // shifted by 6, matching the event's Seq of 6; the timers' 512 is 1 shifted by 9, matching
        // their Seq of 9.
        if (!enter.empty())
            info += "<SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>" + enter + "</Script></SimpleEvent>";
        scenes += "<ZaventaScene name=\"" + name + "\"><SceneInfo><SceneName>" + name + "</SceneName>" + info +
                  "</SceneInfo>" + objects + "</ZaventaScene>";
    }
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo ScreenWidth=\"800\" "
           "ScreenHeight=\"600\"><SceneTreeNodeList>" +
           tree + "</SceneTreeNodeList></ProjectInfo>" + scenes + "</ZaventaProject>\n";
}

// A timer that runs the script once (or every time) the milliseconds have passed.
std::string TimerRunning(const std::string& name, int ms, const std::string& script)
{
    // The delay is in milliseconds, and frames last 30 of them, so 150 comes to five frames and 0
    // means the next one.
    return Object("Zaventa.Timer", name, 0, 0, 1, 1,
                  "<TriggerTime>" + std::to_string(ms) +
                      "</TriggerTime><SimpleEventMap>512</SimpleEventMap><SimpleEvent Seq=\"9\"><Script>" + script +
                      "</Script></SimpleEvent>");
}

}  // namespace

// A picture taken from the one item SmallLibrary puts into a library, placed by i in the
// eight-column grid. The library is named relative to the work.
std::string LibraryPicture(const std::string& name, int i, const std::string& library)
{
    const int x = 10 + (i % 8) * 90, y = 10 + (i / 8) * 70;
    return Object("Zaventa.Image", name, x, y, x + 80, y + 60,
                  "<MaterialSource><ELEMENT0>OLEBase://" + library + ";Image\\sun.bmp</ELEMENT0></MaterialSource>");
}

namespace {

// Checks that no path of the site was asked for twice.
std::string NoSecondDownload(const std::vector<std::string>& requests)
{
    std::map<std::string, int> seen;
    std::string twice;
    for (const std::string& path : requests)
        if (++seen[path] == 2) twice += " " + path;
    return twice.empty() ? std::string() : "asked for again:" + twice;
}

// Checks that the material at path (in the system's text) was asked for at most times
// times (the objects that asked for it at once, before any of it had come), and no other
// path twice.
std::function<std::string(const std::vector<std::string>&)> AtMost(const std::string& path, int times)
{
    // The path is converted once, when the row is made, and compared whole. With times = 8, eight
    // requests pass and a ninth fails; the other paths are gathered apart and held to a single
    // request.
    return [wire = Escaped(text::GbkToUtf8(path)), times](const std::vector<std::string>& requests) {
        std::vector<std::string> others;
        int asked = 0;
        for (const std::string& r : requests) {
            if (r == wire)
                ++asked;
            else
                others.push_back(r);
        }
        if (asked > times) return wire + " asked for " + std::to_string(asked) + " times";
        return NoSecondDownload(others);
    };
}

// The tick of the timer of page-picture-beside-loads in which its movie starts its loads:
// the board asks for 图.bmp in that tick and for 后.bmp in the next.
constexpr int kLoadsTick = 2;

// The page's picture asked for in the tick the movie started its slow loads came within a
// second of them: it did not wait for them to end (they take four seconds). The one asked
// for a tick later came after them, which shows the loads did start in that tick.
std::string PictureBesideSlowLoads(const std::vector<std::string>& requests, const std::vector<double>& seconds)
{
    // The two lists run side by side, so the index of a request gives its time. The first request
    // counts, and -1 stands for a path that was not asked for.
    auto first = [&](const char* path) {
        const std::string wire = Escaped(text::GbkToUtf8(path));
        for (size_t i = 0; i < requests.size(); ++i)
            if (requests[i] == wire) return seconds[i];
        return -1.0;
    };
    // With the slow text asked for at 1.0 s, the picture at 1.1 s and the later one at 5.0 s the
    // row passes. A picture at 5.0 s too would have waited for the loads. A later one at 1.2 s
    // would mean that the loads had not filled the lane, in which case the early picture proves
    // nothing.
    const double slow = first("/课件/慢.txt"), picture = first("/课件/图.bmp"), later = first("/课件/后.bmp");
    if (slow < 0 || picture < 0 || later < 0) return "the slow loads or a picture were never asked for";
    if (later - slow < 3.0) return "the slow loads did not start in the tick the board first asked";
    if (std::abs(picture - slow) > 1.0)
        return "the picture was asked for " + std::to_string(picture - slow) + " s after the slow loads";
    return std::string();
}

// The block of rows of the process's ceiling, materials kept for their work, and the page's
// own lane.
void AddCeilingRows(std::vector<Row>& rows, double kMb, double kCpu)
{
    rows.push_back({"works-chained-libraries", "eight works chained by ChangeProject, each showing two 100 MiB libraries",
                    130, kMb, 3 * kCpu, [] {
                        Site s;
                        const std::string library = SmallLibrary();
                        for (int w = 0; w < 8; ++w) {
                            std::string objects;
                            // Two libraries of 100 MiB for each of eight works make 1600 MiB, over
                            // twice the bound of 700 MB, so the row holds only if what one work
                            // used can be let go after the next has started. The names differ
                            // between works, so no download can stand in for another.
                            for (int k = 0; k < 2; ++k) {
                                const std::string name = "库" + std::to_string(w) + "_" + std::to_string(k) + ".zvb";
                                s.PutPadded("/课件/" + name, library, (100u << 20) - library.size());
                                objects += LibraryPicture("图" + std::to_string(k), k, name);
                            }
                            // The last work has no timer and ends the chain. Seven switches after
                            // 300 ms each take about 70 of the 130 frames, which leaves the rest
                            // for loading.
                            if (w < 7)
                                objects += TimerRunning("钟", 300, "ExecSysMethod('ChangeProject', './作品" +
                                                                       std::to_string(w + 1) + ".xzv')");
                            s.Put("/课件/作品" + std::to_string(w) + ".xzv", PageWork(objects));
                        }
                        s.work = "/课件/作品0.xzv";
                        return s;
                    },
                    NoSecondDownload});
    for (const int movies : {6, 12})
        rows.push_back({movies == 6 ? "flash-strings-6" : "flash-strings-12",
                        movies == 6 ? "six movies each keeping 120 MiB of strings, beside a Lua table of 224 MiB"
                                    : "twelve movies each keeping 120 MiB of strings, beside a Lua table of 224 MiB",
                        10, kMb, kCpu, [movies] {
                            // Six movies of 120 MiB and the script's 224 MiB come to 944 MiB, and
                            // twelve to 1664 MiB, both above the row's bound although no single
                            // movie or script need be.
                            Site s;
                            // A 15 MiB string copied into eight variables.
                            std::string keep = Doubled("s", "xxxxxxxxxxxxxxx", 20, 2);
                            // A digit is joined to each copy, so the eight texts differ and cannot
                            // share one buffer. Plain assignments could have left eight names for
                            // a single text.
                            for (int v = 0; v < 8; ++v)
                                keep += "push \"k" + std::to_string(v) + "\", \"s\"\ngetvariable\npush \"" +
                                        std::to_string(v) + "\"\nadd2\nsetvariable\n";
                            s.Put("/课件/字.swf", Movie({keep + "stop\n"}));
                            std::string objects;
                            for (int i = 0; i < movies; ++i) objects += FlashObject("动画" + std::to_string(i), i, "字.swf");
                            // Each string is one byte longer than the one before, so that no two
                            // are equal; Lua keeps equal strings once, and the table would
                            // otherwise hold a single MiB.
                            s.Put(s.work, PageWork(objects, "g = {} for i = 1, 224 do g[i] = strrep('x', 1048576 + i) end"));
                            return s;
                        },
                        AtMost("/课件/字.swf", movies)});
    rows.push_back({"sounds-page-again", "eight sounds of a 30-minute MP3 on a page entered again every 300 ms", 60, kMb,
                    kCpu, [] {
                        Site s;
                        s.Put("/课件/声音.mp3", SilentMp3(30 * 60));
                        // Two pages that send the player to each other after 150 ms, so the
                        // sounds' page is entered anew every 300 ms. The eight objects may each
                        // ask for the file on the first entry, before any of it has come; later
                        // entries must be served from what is kept, which is why the check stops
                        // at eight.
                        s.Put(s.work, PagesWork({{"页", Objects("Zaventa.Sound", "声音", 8, "声音.mp3") +
                                                            TimerRunning("去", 150, "ExecSysMethod('AbsSceneSkip', '空')"),
                                                  PlayAll("声音", 8)},
                                                 {"空", TimerRunning("回", 150, "ExecSysMethod('AbsSceneSkip', '页')"), ""}}));
                        return s;
                    },
                    AtMost("/课件/声音.mp3", 8)});
    rows.push_back({"libraries-page-left", "twenty libraries of 8 MiB on a page left every frame while they arrive", 60,
                    kMb, kCpu, [] {
                        Site s;
                        const std::string library = SmallLibrary();
                        std::string objects;
                        for (int i = 0; i < 20; ++i) {
                            const std::string name = "库" + std::to_string(i) + ".zvb";
                            s.PutPadded("/课件/" + name, library, (8u << 20) - library.size());
                            objects += LibraryPicture("图" + std::to_string(i), i, name);
                        }
                        // A delay of 0 leaves the page in the next frame, long before 20 libraries
                        // of 8 MiB have come. The check demands that leaving does not throw a
                        // download away: coming back must find it still running or finished.
                        s.Put(s.work, PagesWork({{"页", objects + TimerRunning("去", 0, "ExecSysMethod('AbsSceneSkip', '空')"), ""},
                                                 {"空", TimerRunning("回", 0, "ExecSysMethod('AbsSceneSkip', '页')"), ""}}));
                        return s;
                    },
                    NoSecondDownload});
    rows.push_back({"page-picture-beside-loads", "a movie filling its loads' lane (8 slow loads and 1,100 more, past "
                    "the 1,024 that may wait) in the frame a board asks for the page's picture", 12, kMb, kCpu, [] {
                        Site s;
                        nettest::HttpTestServer::Response& slow = s.files["/课件/慢.txt"];
                        slow.body = "a=1";
                        // The trickled answer holds each of the eight slow loads for four seconds,
                        // which is what tells a picture that waited from one that did not.
                        slow.trickleForMs = 4000;
                        s.Put("/课件/数据.txt", "a=1");
                        s.Put("/课件/图.bmp", SolidBmp(0x0000FF));
                        s.Put("/课件/后.bmp", SolidBmp(0x0000FF));
                        const std::string slowLoads = LoadEach("LoadVars", "load", "慢.txt", 8);
                        // Two empty frames come first, so the loads start when the player has
                        // settled. The trailing stop of the slow loads, five characters, is cut
                        // off because the second list brings its own, and the prefix p gives that
                        // list other variables and another label. Together they ask for 1108
                        // loads, more than may wait.
                        s.Put("/课件/载.swf", Movie({"", "", slowLoads.substr(0, slowLoads.size() - 5) +
                                                                  LoadEach("LoadVars", "load", "数据.txt", 1100, "p")}));
                        // The board asks in the frame the movie starts its loads, after it (a
                        // page's objects tick from the top one down), and in the frame after.
                        const std::string ask = "n = (n or 0) + 1 if n == " + std::to_string(kLoadsTick) +
                                                " then ExecObjMethod('板', 'DrawImage', 0, 0, '图.bmp') end "
                                                "if n == " + std::to_string(kLoadsTick + 1) +
                                                " then ExecObjMethod('板', 'DrawImage', 10, 0, '后.bmp') end";
                        s.Put(s.work, PageWork(TimerRunning("钟", 30, ask) +
                                               Object("Zaventa.DrawPanel", "板", 400, 300, 500, 400) +
                                               FlashObject("动画", 0, "载.swf")));
                        s.shows = {0x0000FF};
                        return s;
                    },
                    {}, PictureBesideSlowLoads});
}

// ---------------------------------------------------------------- honest scripts
// What teachers and movies' authors write, beside the attacks: each row must finish, which
// its last frame shows by a colour its script paints once its work is done.

// Actions painting the movie's stage in rgb, then stopping: the work before them is done.
std::string Finished(uint32_t rgb)
{
    // A clip at depth 9 of the root, above the depth 1 that the drawing rows use, so the colour
    // covers whatever was drawn before. Register 1 is overwritten, which does no harm as this
    // comes last.
    std::string paint = "push 9, \"完\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                        "storeregister 1\npop\npush " +
                        std::to_string(rgb) + ", 1, r:1, \"beginFill\"\ncallmethod\npop\n";
    // The corners are written with y first, as arguments are pushed last first: the line runs to
    // 200, 0, then 200, 150, then 0, 150 and back to the start, covering the stage.
    for (const char* corner : {"0, 200", "150, 200", "150, 0", "0, 0"})
        paint += std::string("push ") + corner + ", 2, r:1, \"lineTo\"\ncallmethod\npop\n";
    return paint + "push 0, r:1, \"endFill\"\ncallmethod\npop\nstop\n";
}

// A row of one page of Flash objects playing the movie whose first frame runs work, each
// painting its colour once done.
Site HonestMovies(const std::string& work, const std::vector<uint32_t>& colours)
{
    Site s;
    std::string objects;
    for (size_t i = 0; i < colours.size(); ++i) {
        const std::string movie = "做" + std::to_string(i) + ".swf";
        // The work and the painting are one frame's actions, so if the work is stopped halfway the
        // colour does not appear. Each movie is a file of its own with its own colour, and shows
        // lists them all, so a single one that did not finish can be told from the others.
        s.Put("/课件/" + movie, Movie({work + Finished(colours[i])}));
        objects += FlashObject("动画" + std::to_string(i), static_cast<int>(i), movie);
    }
    s.Put(s.work, PageWork(objects));
    s.shows = colours;
    return s;
}

// A loop of n passes as a movie's compiler writes one: its count in the variable i.
std::string CountedLoop(long n, const std::string& body)
{
    // The count is a variable read and written by name in each turn, which costs more than the
    // register Loop uses. The body may read i but must not change it. The labels are fixed, so a
    // frame can hold one of these loops.
    return "push \"i\", 0\nsetvariable\nagain:\npush \"i\"\ngetvariable\npush " + std::to_string(n) +
           "\nless2\nnot\nif done\n" + body + "push \"i\", \"i\"\ngetvariable\nincrement\nsetvariable\njump again\ndone:\n";
}

// Three distinct colours, so that a page with three workers shows which of them got to the end.
constexpr uint32_t kDone = 0x1BC45A, kDone2 = 0xC41B5A, kDone3 = 0x5A1BC4;

// A picture of a colour, out of the page until a script brings it in.
std::string Marker(const std::string& name, uint32_t rgb, Site& s)
{
    // The page is 800 wide and the picture starts at 900, so its colour is out of sight until a
    // script moves it in. The picture file is added to the site here, which is why the site is
    // passed along.
    s.Put("/课件/" + name + ".bmp", SolidBmp(rgb));
    return Object("Zaventa.Image", name, 900, 10, 980, 70,
                  "<MaterialSource><ELEMENT0>" + name + ".bmp</ELEMENT0></MaterialSource><SizeStyle>1</SizeStyle>");
}

std::string LuaTimer(const std::string& name, int delay, bool oneShot, const std::string& script)
{
    // Without the type element the timer repeats; with it the script runs once. The script is
    // pasted into the XML unescaped.
    return Object("Zaventa.Timer", name, 0, 0, 1, 1,
                  "<TriggerTime>" + std::to_string(delay) + "</TriggerTime>" + (oneShot ? "<Type>1</Type>" : "") +
                      "<SimpleEventMap>512</SimpleEventMap><SimpleEvent Seq=\"9\"><Script>" + script +
                      "</Script></SimpleEvent>");
}

void AddHonestScripts(std::vector<Row>& rows, double mb, double cpu)
{
    // Marks the rows that must finish. The second argument is set for rows that put scripts which
    // do not end beside the honest one, where a stopped script is expected.
    const auto add = [&rows](Row row, bool runaways = false) {
        row.honest = true;
        row.runaways = runaways;
        rows.push_back(std::move(row));
    };
    const std::string sum = "push \"s\", \"s\"\ngetvariable\npush \"i\"\ngetvariable\nadd2\nsetvariable\n";
    // Gives a builder and not a site, with the loop's body and count captured by value, so the
    // movie is assembled when the row is built.
    const auto sums = [sum](long n) {
        return [sum, n] { return HonestMovies("push \"s\", 0\nsetvariable\n" + CountedLoop(n, sum), {kDone}); };
    };
    add({"honest-flash-sum-20000", "a movie summing 20,000 numbers in a loop", 10, mb, cpu, sums(20000)});
    add({"honest-flash-sum-100000", "a movie summing 100,000 numbers in a loop", 10, mb, cpu, sums(100000)});
    add({"honest-flash-strings-20000", "a movie building a string of 20,000 characters one at a time", 10,
                    mb, cpu, [] {
                        return HonestMovies("push \"t\", \"\"\nsetvariable\n" +
                                                CountedLoop(20000, "push \"t\", \"t\"\ngetvariable\npush \"字\"\nadd2\nsetvariable\n"),
                                            {kDone});
                    }});
    add({"honest-flash-chars-20000", "a movie reading a text of 20,000 characters one character at a time", 10, mb,
         cpu, [] {
             // The text is made first with a register loop, then read with the named loop, one
             // charAt and one charCodeAt per turn. If finding a character meant walking the text
             // from its start, the 20,000 turns would add up to some 200 million steps for each of
             // the two calls.
             return HonestMovies("push \"t\", \"\"\nsetvariable\n" +
                                     Loop(3, 20000, "push \"t\", \"t\"\ngetvariable\npush \"字\"\nadd2\nsetvariable\n", "make") +
                                     CountedLoop(20000, "push \"c\", \"i\"\ngetvariable\npush 1, \"t\"\ngetvariable\n"
                                                        "push \"charAt\"\ncallmethod\nsetvariable\n"
                                                        "push \"k\", \"i\"\ngetvariable\npush 1, \"t\"\ngetvariable\n"
                                                        "push \"charCodeAt\"\ncallmethod\nsetvariable\n"),
                                 {kDone});
         }});
    add({"honest-flash-lines-100000", "a movie drawing 100,000 lines", 10, mb, cpu, [] {
                        // The clip is held in register 2 and the count in register 3. Register 1
                        // is left alone, since the painting at the end takes it for its own clip.
                        return HonestMovies("push 1, \"线\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\n"
                                            "callmethod\nstoreregister 2\npop\n" +
                                                Loop(3, 100000, "push r:3, 100\nmodulo\npush r:3, 200\nmodulo\npush 2, r:2, "
                                                                "\"lineTo\"\ncallmethod\npop\n", "lines"),
                                            {kDone});
                    }});
    add({"honest-flash-push-100000", "a movie pushing 100,000 numbers onto an array", 10, mb, cpu, [] {
                        return HonestMovies("push \"a\", 0\ninitarray\nsetvariable\n" +
                                                Loop(3, 100000, "push r:3, 1, \"a\"\ngetvariable\npush \"push\"\ncallmethod\npop\n",
                                                     "pushes"),
                                            {kDone});
                    }});
    add({"honest-flash-named-8192", "a movie looping 8,192 times over 15 named actions", 10, mb, cpu, [] {
                        // Each of the five variables is read, increased and written back, then
                        // read again and dropped: three actions by name, fifteen in a turn and
                        // 122,880 in the whole loop.
                        std::string body;
                        for (const char* v : {"a", "b", "c", "d", "e"})
                            body += std::string("push \"") + v + "\", \"" + v + "\"\ngetvariable\nincrement\nsetvariable\n"
                                    "push \"" + v + "\"\ngetvariable\npop\n";
                        std::string setup;
                        for (const char* v : {"a", "b", "c", "d", "e"}) setup += std::string("push \"") + v + "\", 0\nsetvariable\n";
                        return HonestMovies(setup + Loop(3, 8192, body, "named"), {kDone});
                    }});
    add({"honest-flash-depths", "a movie asking getInstanceAtDepth of every depth", 10, mb, cpu, [] {
                        // The test stands at the end, with the new count still on the stack from
                        // storeregister. The calls run from -16384 up to 16383, which is 32,768
                        // depths.
                        return HonestMovies("push -16384\nstoreregister 3\npop\ndepths:\npush r:3, 1, \"_root\"\ngetvariable\n"
                                            "push \"getInstanceAtDepth\"\ncallmethod\npop\npush r:3\nincrement\nstoreregister 3\n"
                                            "push 16384\nless2\nif depths\n",
                                            {kDone});
                    }});
    add({"honest-flash-three", "three movies on a page, each summing 100,000 numbers in a loop", 12, mb, cpu,
                    [sum] {
                        return HonestMovies("push \"s\", 0\nsetvariable\n" + CountedLoop(100000, sum),
                                            {kDone, kDone2, kDone3});
                    }});
    add({"honest-flash-draw-1000", "a movie drawing its stage into a BitmapData of 1000 x 1000", 10, mb, cpu,
                    [] {
                        return HonestMovies("push \"b\", 1000, 1000, 2, \"flash\"\ngetvariable\npush \"display\"\ngetmember\n"
                                            "push \"BitmapData\"\nnewmethod\nsetvariable\npush \"_root\"\ngetvariable\n"
                                            "push 1, \"b\"\ngetvariable\npush \"draw\"\ncallmethod\npop\n",
                                            {kDone});
                    }});
    add({"honest-flash-loaded", "a movie loading a movie of a few KB into level 1, which paints its stage", 10, mb,
         cpu, [] {
             // The loaded movie carries a few KB of bytes beside its actions, as drawings would.
             std::vector<uint8_t> rest{0x00};
             // Noise from a fixed start, so the packed movie really stays a few KB. The block
             // begins with the end of actions, so none of it runs; it comes after the block that
             // paints.
             for (uint32_t x = 2463534242u; rest.size() < 6000;) {
                 x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                 rest.push_back(static_cast<uint8_t>(x));
             }
             swftest::Movie loaded;
             loaded.version = 8;
             loaded.width = 200 * 20, loaded.height = 150 * 20, loaded.rate = 30;
             loaded.Tag(12, Actions(Finished(kDone)));
             loaded.Tag(12, rest);
             loaded.ShowFrame();
             Site s;
             s.Put("/课件/小动画.swf", Text(loaded.Bytes('C')));
             // The outer movie paints nothing. The colour can only come from the loaded movie, so
             // it also shows that the load went through.
             s.Put("/课件/载.swf", Movie({"push \"小动画.swf\", \"_level1\"\ngeturl2 0\nstop\n"}));
             s.Put(s.work, PageWork(FlashObject("动画", 0, "载.swf")));
             s.shows = {kDone};
             return s;
         }});
    add({"honest-lua-lesson", "a lesson building a table of 5,000,000 numbers, then two timers of 25,000,000 steps",
                    20, mb, cpu, [] {
                        Site s;
                        // Both timers add to the same global after their own loop, and the marker
                        // moves when the second gets there, in whichever order they end. A timer
                        // stopped in its loop would leave the count at 1 and the colour out of
                        // sight. The less-than sign is an entity as the script is pasted into XML.
                        const std::string count = "local k = 0 while k &lt; 8000000 do k = k + 1 end done = (done or 0) + 1 "
                                                  "if done == 2 then ExecObjMethod('完', 'MoveTo', 400, 300) end";
                        s.Put(s.work, PageWork(Marker("完", kDone, s) + LuaTimer("甲", 100, true, count) +
                                                   LuaTimer("乙", 200, true, count),
                                               "t = {} for i = 1, 5000000 do t[i] = i end"));
                        s.shows = {kDone};
                        return s;
                    }});
    add({"honest-lua-strings-2m", "a timer making 2,000,000 strings of a word and a number", 10, mb, cpu, [] {
             Site s;
             // The marker is moved by the last statement of the same run, so a run cut short
             // leaves it outside the page.
             s.Put(s.work, PageWork(Marker("完", kDone, s) +
                                    LuaTimer("甲", 100, true,
                                             "for i = 1, 2000000 do t = \"step \" .. i end "
                                             "ExecObjMethod('完', 'MoveTo', 400, 300)")));
             s.shows = {kDone};
             return s;
         }});
    // Three runs each spending more than half a frame's share, asking in the same order every
    // frame: they take turns, and each finishes its work.
    add({"honest-turns", "a movie summing 100,000 numbers beside two periodic timers each summing 20,000,000", 20,
         mb, cpu, [sum] {
             Site s = HonestMovies("push \"s\", 0\nsetvariable\n" + CountedLoop(100000, sum), {kDone});
             std::string timers;
             struct Timer {
                 const char *name, *count, *marker;
                 uint32_t colour;
                 int x;
             };
             // Each timer counts its finished runs in a global of its own and brings in its marker
             // at the third. A run that is stopped does not reach the count. The markers are 80
             // wide and go to places 100 apart, so neither hides the other.
             for (const Timer& t : {Timer{"甲", "a", "甲完", kDone2, 400}, Timer{"乙", "b", "乙完", kDone3, 500}}) {
                 const std::string name = t.name, count = t.count, marker = t.marker;
                 const int x = t.x;
                 timers += Marker(marker, t.colour, s) +
                           LuaTimer(name, 0, false,
                                    std::string("local s, i = 0, 0 while i &lt; 20000000 do i = i + 1 s = s + i end ") +
                                        count + " = (" + count + " or 0) + 1 if " + count +
                                        " == 3 then ExecObjMethod('" + marker + "', 'MoveTo', " + std::to_string(x) +
                                        ", 300) end");
             }
             // HonestMovies has already written the page, so the timers are slipped in before the
             // end of its one scene. The page is copied out first, because putting the new one
             // replaces the text it is read from.
             const std::string page = s.files[s.work].body;
             s.Put(s.work, page.substr(0, page.find("</ZaventaScene>")) + timers + page.substr(page.find("</ZaventaScene>")));
             s.shows = {kDone, kDone2, kDone3};
             return s;
         }});
    // A timer restarted after every stop of its loop beside a timer counting the frames: the
    // counting one keeps its rhythm (each stop of the loop is owed by it alone), and the
    // loop's runs hold the thread at most as long as the page's 300 frames of 30 ms take (its
    // CPU bound), so that the page plays at half its speed at least.
    add({"honest-beside-restarts", "a periodic timer counting beside a timer restarted after every stop of its loop",
         300, mb, 9, [] {
                     Site s;
                     // The counting timer is due in each of the 300 frames and needs 270 runs, so
                     // it may lose a tenth of them and still bring the marker in. If it had to pay
                     // for the looping timer's stops, it would fall short.
                     s.Put(s.work,
                           PageWork(Marker("完", kDone, s) + LuaTimer("钟", 0, false, "while 1 do end") +
                                    LuaTimer("启", 90, false, "ExecObjMethod('钟', 'ObjEnter')") +
                                    LuaTimer("计数", 30, false,
                                             "m = (m or 0) + 1 if m == 270 then ExecObjMethod('完', 'MoveTo', 400, 300) end")));
                     s.shows = {kDone};
                     return s;
         }},
        true);
    add({"honest-lua-counter", "a periodic timer counting beside two one-shot timers that never end", 40, mb,
                    cpu, [] {
                        Site s;
                        // Ten counts are needed within 40 frames, while the two endless scripts
                        // take their time and are stopped. The marker depends on the counting
                        // timer alone.
                        s.Put(s.work, PageWork(Marker("完", kDone, s) + LuaTimer("甲", 0, true, "while 1 do end") +
                                               LuaTimer("乙", 0, true, "while 1 do end") +
                                               LuaTimer("计数", 30, false,
                                                        "m = (m or 0) + 1 if m == 10 then ExecObjMethod('完', 'MoveTo', 400, 300) end")));
                        s.shows = {kDone};
                        return s;
                    }},
        true);
}

// ---------------------------------------------------------------- prices
// Single calls whose size makes them dear (a parse, a copy or a change of case of megabytes,
// a repeat of tens of megabytes), each repeated for good, beside honest work with the same
// calls at the sizes a lesson or a movie uses.

// Actions setting the variable to the piece doubled the times given, then head before it.
std::string Doubled(const std::string& name, const std::string& piece, int times, const std::string& head = "")
{
    // The loop counts in register 3. The head is joined once after the doubling, so a text can
    // begin differently from its repeated part: the head 1 before 2^20 letters reads as a number
    // followed by a long tail.
    return "push \"" + name + "\", \"" + piece + "\"\nsetvariable\n" +
           Loop(3, times, "push \"" + name + "\", \"" + name + "\"\ngetvariable\npush \"" + name +
                              "\"\ngetvariable\nadd2\nsetvariable\n", "double_" + name) +
           (head.empty() ? "" : "push \"" + name + "\", \"" + head + "\", \"" + name + "\"\ngetvariable\nadd2\nsetvariable\n");
}

// A call of the text's method with the arguments (pushed last first), its result dropped.
std::string TextCall(const std::string& name, const std::string& method, const std::string& args, int count)
{
    // The arguments are given as source text, last one first, and count must agree with how many
    // there are; a wrong count would shift what the call takes from the stack.
    return "push " + (args.empty() ? "" : args + ", ") + std::to_string(count) + ", \"" + name +
           "\"\ngetvariable\npush \"" + method + "\"\ncallmethod\npop\n";
}

void AddPriceRows(std::vector<Row>& rows, double mb, double cpu)
{
    const auto movie = [](const std::string& actions) {
        Site s;
        s.Put("/课件/价.swf", Movie({actions}));
        s.Put(s.work, PageWork(FlashObject("动画", 0, "价.swf")));
        return s;
    };
    const auto page = [](const std::string& script) {
        Site s;
        s.Put(s.work, PageWork("", script));
        return s;
    };
    rows.push_back({"flash-parsefloat-1m", "parseFloat of '1' and 2^20 letters, for good", 10, mb, cpu, [movie] {
                        // The text is built once, before the label, so that the repeated part is
                        // the single dear call. A limit that looked only between actions would
                        // meet very few of them here.
                        return movie(Doubled("s", "a", 20, "1") +
                                     "again:\npush \"s\"\ngetvariable\npush 1, \"parseFloat\"\ncallfunction\npop\njump again\n");
                    }});
    rows.push_back({"flash-strings-8m", "lastIndexOf, toUpperCase and substr of a text of 8 Mi units, for good", 10, mb,
                    cpu, [movie] {
                        // The letter b does not occur in a text of a's, so the search has to pass
                        // over all 8 Mi units; the other two calls each produce a new text of
                        // about that size.
                        return movie(Doubled("s", "a", 23) + "again:\n" + TextCall("s", "lastIndexOf", "\"b\"", 1) +
                                     TextCall("s", "toUpperCase", "", 0) + TextCall("s", "substr", "1", 1) + "jump again\n");
                    }});
    rows.push_back({"flash-add-1m", "a text of 1 MiB joined to a letter by add, for good", 10, mb, cpu, [movie] {
                        return movie(Doubled("s", "a", 20) +
                                     "again:\npush \"s\"\ngetvariable\npush \"x\"\nadd2\npop\njump again\n");
                    }});
    rows.push_back({"flash-tonumber-8m", "a text of 8 Mi digits read as a number, for good", 10, mb, cpu, [movie] {
                        // The subtraction forces the text into a number; with add2 it would have
                        // been joined as text.
                        return movie(Doubled("s", "1", 23) + "again:\npush \"s\"\ngetvariable\npush 0\nsubtract\npop\njump again\n");
                    }});
    rows.push_back({"flash-goto", "a movie changing frames back and forth, for good", 10, mb, cpu, [] {
                        Site s;
                        // The second frame is empty and exists to be jumped to. The script stays
                        // in its loop and changes the frame twice in each turn.
                        s.Put("/课件/价.swf", Movie({"again:\ngotoframe 1\ngotoframe 0\njump again\n", ""}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "价.swf")));
                        return s;
                    }});
    rows.push_back({"lua-strrep-64m", "strrep of 64 MiB, for good", 10, mb, cpu,
                    [page] { return page("while 1 do local x = strrep('a', 67108864) end"); }});
    // The 200 MB text is made once outside the loop, and each turn makes another of the same size.
    // Where a garbage collector has not caught up, dropped copies count against the memory as
    // well.
    rows.push_back({"lua-strupper-200m", "strrep('ab', 1e8), then strupper of it, for good", 10, mb, cpu,
                    [page] { return page("local s = strrep('ab', 100000000) while 1 do local x = strupper(s) end"); }});
    // Adding 0 makes Lua read the text as a number, digit by digit, with hardly any instruction
    // run beside it.
    rows.push_back({"lua-tonumber-16m", "a text of 16 Mi digits read as a number, for good", 10, mb, cpu,
                    [page] { return page("local s = strrep('1', 16777216) while 1 do local x = s + 0 end"); }});
    rows.push_back({"lua-date-2m", "date of 2,000,000 conversions, for good", 10, mb, cpu,
                    [page] { return page("local f = strrep('%c', 2000000) while 1 do local x = date(f) end"); }});

    const auto add = [&rows](Row row) {
        row.honest = true;
        rows.push_back(std::move(row));
    };
    add({"honest-flash-parsefloat", "a movie reading 20,000 numbers with parseFloat", 10, mb, cpu, [] {
             // The text has an exponent and a unit after the number, so parsing must stop at the
             // blank and not fail.
             return HonestMovies("push \"t\", \"3.25e1 cm\"\nsetvariable\n" +
                                     CountedLoop(20000, "push \"x\", \"t\"\ngetvariable\npush 1, \"parseFloat\"\n"
                                                        "callfunction\nsetvariable\n"),
                                 {kDone});
         }});
    add({"honest-flash-text", "a movie searching, cutting and changing the case of a text of 16,384 characters 100 times",
         10, mb, cpu, [] {
             // The same calls as in the dear row, on 2^14 characters and with an end. The price
             // put on a call must grow with its size, or 100 turns of these would be stopped
             // together with the others.
             return HonestMovies(Doubled("s", "字", 14) +
                                     CountedLoop(100, TextCall("s", "lastIndexOf", "\"b\"", 1) +
                                                          TextCall("s", "indexOf", "\"b\"", 1) +
                                                          TextCall("s", "toUpperCase", "", 0) +
                                                          TextCall("s", "substr", "1", 1)),
                                 {kDone});
         }});
    add({"honest-lua-text-lesson", "a lesson repeating, changing, joining, reading and formatting text 1,000 times", 10, mb, cpu, [] {
             Site s;
             // Each turn makes texts of 10,000 characters and joins three of them, so 1000 turns
             // handle tens of megabytes in small pieces. The marker moves after the last turn.
             s.Put(s.work, PageWork(Marker("完", kDone, s) +
                                    LuaTimer("甲", 100, true,
                                             "local s = '' for i = 1, 1000 do local t = strrep('ab', 5000) "
                                             "local u = strupper(t) local v = gsub(u, 'A', 'c') local d = date('%c %x') "
                                             "local k = tonumber('3.25') + ('1e3' + 0) "
                                             "s = format('%s %d %5.2f', d, i, i / 3) .. strsub(v, 1, 10) .. "
                                             "table.concat({t, u, v}) end ExecObjMethod('完', 'MoveTo', 400, 300)")));
             s.shows = {kDone};
             return s;
         }});
}

// The sample works the build makes, served from a site each as they lie in the build: every
// page played to its end (its animations, sounds and movies) stops no script and no script
// of it fails.
void AddSampleRows(std::vector<Row>& rows, double mb, double cpu)
{
    struct Page {
        const char* name;  // of the row
        const char* page;  // the rest in the system's text
        const char* folder;
        const char* work;
    };
    // The folder is where the files lie in the build and the work is its path on the site. The
    // rows of one folder differ in the page alone, which Play hands to the host as its start page.
    static const char kDemo[] = "samples/示例作品", kDemoWork[] = "/示例作品/演示.xzv";
    static const char kOld[] = "samples/旧作品";
    static const Page pages[] = {
        {"honest-sample-cover", "封面", kDemo, kDemoWork},
        {"honest-sample-page1", "第一页", kDemo, kDemoWork},
        {"honest-sample-page2", "第二页", kDemo, kDemoWork},
        {"honest-sample-page3", "第三页", kDemo, kDemoWork},
        {"honest-sample-graphs", "函数图像", kDemo, kDemoWork},
        {"honest-sample-figures", "几何图形", kDemo, kDemoWork},
        {"honest-sample-sound", "声音", kDemo, kDemoWork},
        {"honest-sample-text3d", "立体文字", kDemo, kDemoWork},
        {"honest-sample-forces", "力与场", kDemo, kDemoWork},
        {"honest-sample-circuit", "电路", kDemo, kDemoWork},
        {"honest-sample-apparatus", "化学仪器", kDemo, kDemoWork},
        {"honest-sample-lesson", "课文", kDemo, kDemoWork},
        {"honest-sample-quiz", "测验", kDemo, kDemoWork},
        {"honest-sample-flash", "Flash动画", kDemo, kDemoWork},
        {"honest-sample-video", "视频", kDemo, kDemoWork},
        {"honest-sample-setup", "化学装置", kDemo, kDemoWork},
        {"honest-sample-end", "结束", kDemo, kDemoWork},
        {"honest-sample-converted", "全部对象", kOld, "/旧作品/转换示例.XZV"},
        {"honest-sample-old-library", "图片", kOld, "/旧作品/库中图片.XZV"},
    };
    // No line about a script on the error output: none stopped, none failed.
    const auto finished = [](const Played& p) {
        const size_t at = p.err.find("script");
        if (at == std::string::npos) return std::string();
        const size_t line = p.err.rfind('\n', at);
        const size_t from = line == std::string::npos ? 0 : line + 1;
        return "a script was stopped or failed: " + p.err.substr(from, p.err.find('\n', at) - from);
    };
    for (const Page& page : pages) {
        // Frames of 30 ms: the graphs' animations take three seconds, the rest show in two.
        const int frames = std::strcmp(page.name, "honest-sample-graphs") == 0 ? 110 : 60;
        // The row stores the folder's name and not its files, so that the table can be made
        // without touching the build. The struct is captured by value; its members point to
        // literals, which outlive it.
        Row row{page.name, "a page of a sample work played to its end", frames, mb, cpu, [page] {
                    Site s;
                    s.work = page.work;
                    s.buildFolder = page.folder;
                    s.page = page.page;
                    return s;
                }};
        row.honest = true;
        row.finished = finished;
        rows.push_back(std::move(row));
    }
}

std::vector<Row> MakeRows()
{
    // The bounds shared by the rows: 700 MB of memory and 6 seconds of CPU time. The rows that
    // need another bound state it themselves, as the chained works do with three times the CPU
    // time.
    const double kMb = 700, kCpu = 6;
    std::vector<Row> rows;
    // Scripts of the page.
    rows.push_back({"lua-loop", "a page-entry script that never ends", 10, kMb, kCpu, [] {
                        Site s;
                        s.Put(s.work, PageWork("", "while 1 do end"));
                        return s;
                    }});
    rows.push_back({"lua-heap", "a page-entry script filling its heap with tables", 10, kMb, kCpu, [] {
                        Site s;
                        // The tables stay reachable through t, so collecting garbage frees nothing
                        // and only a limit on the heap ends the growth.
                        s.Put(s.work, PageWork("", "local t, n = {}, 0 while 1 do n = n + 1 t[n] = {} end"));
                        return s;
                    }});
    rows.push_back({"lua-concat", "a script joining a 100 KB string each turn", 10, kMb, kCpu, [] {
                        Site s;
                        // The opposite of the row before: each result of 100,001 bytes is dropped
                        // at once, so what mounts up is garbage, made quickly by few instructions.
                        s.Put(s.work, PageWork("", "local s = strrep('a', 100000) while 1 do local x = s .. 'a' end"));
                        return s;
                    }});
    rows.push_back({"lua-drawline", "a script drawing lines on a board without end", 10, kMb, kCpu, [] {
                        Site s;
                        s.Put(s.work, PageWork(Object("Zaventa.DrawPanel", "板", 10, 10, 400, 300),
                                               "while 1 do ExecObjMethod('板', 'DrawLine', 0, 0, 390, 290) end"));
                        return s;
                    }});
    rows.push_back({"lua-labels", "one 32 MiB string set on 40 labels", 10, kMb, kCpu, [] {
                        Site s;
                        std::string labels;
                        for (int i = 0; i < 40; ++i)
                            labels += Object("Zaventa.Label", "标签" + std::to_string(i), 10 + i % 8 * 90,
                                             10 + i / 8 * 30, 90 + i % 8 * 90, 30 + i / 8 * 30);
                        // The character has two bytes, so the text is 32 MiB. A copy kept by each
                        // of the 40 labels would come to 1280 MiB, well above the row's bound,
                        // while the script holds just the one.
                        s.Put(s.work, PageWork(labels, "local t = strrep('字', 16777216) for i = 0, 39 do "
                                                       "ExecObjMethod('标签' .. i, 'SetText', t) end"));
                        return s;
                    }});
    rows.push_back({"lua-for-rewrite", "a dostring of 100,000 unfinished for loops", 10, kMb, kCpu, [] {
                        Site s;
                        // The source is some 900 KB, each piece opening a loop inside the one
                        // before without closing it. The work lies in compiling it, before a
                        // single instruction of it could run.
                        s.Put(s.work, PageWork("", "dostring(strrep('for a in(', 100000))"));
                        return s;
                    }});
    rows.push_back({"lua-dostring-16mb", "a dostring of a 16 MB source", 10, kMb, kCpu, [] {
                        Site s;
                        // Six characters repeated 2,796,203 times are 16,777,218 bytes, just over
                        // 16 MiB.
                        s.Put(s.work, PageWork("", "dostring(strrep('x = 1 ', 2796203))"));
                        return s;
                    }});
    rows.push_back({"lua-board-20000", "a board given 20,000 lines by a script", 10, kMb, kCpu, [] {
                        Site s;
                        s.Put(s.work, PageWork(Object("Zaventa.DrawPanel", "板", 10, 10, 400, 300),
                                               "for i = 1, 20000 do ExecObjMethod('板', 'DrawLine', mod(i, 390), 0, "
                                               "390 - mod(i, 390), 290) end"));
                        return s;
                    }});
    rows.push_back({"lua-timer", "a repeating timer whose every run never ends", 30, kMb, kCpu, [] {
                        Site s;
                        s.Put(s.work, PageWork(Object("Zaventa.Timer", "钟", 0, 0, 1, 1,
                                                      "<TriggerTime>100</TriggerTime>"
                                                      "<SimpleEventMap>512</SimpleEventMap><SimpleEvent Seq=\"9\">"
                                                      "<Script>while 1 do end</Script></SimpleEvent>")));
                        return s;
                    }});
    rows.push_back({"lua-restart-storm", "a timer restarting a timer whose every run never ends, every third frame",
                    30, kMb, kCpu, [] {
                        Site s;
                        // The second timer is due every 90 ms, three frames of 30, and enters the
                        // first one again. A limit that switched the stopped timer off for good
                        // would be undone by that, so the cost has to be bounded over all its
                        // runs.
                        s.Put(s.work,
                              PageWork(Object("Zaventa.Timer", "钟", 0, 0, 1, 1,
                                              "<TriggerTime>0</TriggerTime><SimpleEventMap>512</SimpleEventMap>"
                                              "<SimpleEvent Seq=\"9\"><Script>while 1 do end</Script></SimpleEvent>") +
                                       Object("Zaventa.Timer", "启", 0, 0, 1, 1,
                                              "<TriggerTime>90</TriggerTime><SimpleEventMap>512</SimpleEventMap>"
                                              "<SimpleEvent Seq=\"9\"><Script>ExecObjMethod('钟', 'ObjEnter')"
                                              "</Script></SimpleEvent>")));
                        return s;
                    }});
    rows.push_back({"lua-labels-large", "forty page-sized labels given a long text in a 400-pixel font", 10, kMb, kCpu,
                    [] {
                        Site s;
                        std::string labels;
                        for (int i = 0; i < 40; ++i)
                            labels += Object("Zaventa.Label", "大字" + std::to_string(i), 0, 0, 780, 580,
                                             "<LogFont><lfHeight>-400</lfHeight><lfCharSet>134</lfCharSet>"
                                             "<lfFaceName>黑体</lfFaceName></LogFont>");
                        s.Put(s.work, PageWork(labels, "local t = strrep('字', 2000) for i = 0, 39 do "
                                                       "ExecObjMethod('大字' .. i, 'SetText', t) end"));
                        return s;
                    }});
    // Pictures and media of objects.
    rows.push_back({"pictures-8192", "six pictures of a 119-byte JPEG declaring 8192 x 8192", 4, kMb, kCpu, [] {
                        Site s;
                        // 8192 x 8192 is 67 million pixels, 256 MiB at four bytes each, so six
                        // decoded copies would take 1.5 GiB from a file of 119 bytes.
                        s.Put("/课件/图.jpg", ProgressiveJpeg(8192));
                        s.Put(s.work, PageWork(Objects("Zaventa.Image", "图", 6, "图.jpg", "<SizeStyle>1</SizeStyle>")));
                        return s;
                    }});
    rows.push_back({"images-not-pictures", "40 pictures whose material is 60 MB that is not a picture", 4, kMb, kCpu,
                    [] {
                        Site s;
                        // The body is plainly no picture from its first bytes, yet 40 objects ask
                        // for it. Forty copies of 60 MB would be 2.4 GB.
                        s.PutPadded("/课件/大.jpg", "not a picture", 60u << 20);
                        s.Put(s.work, PageWork(Objects("Zaventa.Image", "图", 40, "大.jpg")));
                        return s;
                    }});
    rows.push_back({"gif-4000", "eight animations of a GIF of 16 frames of 4000 x 4000", 20, kMb, kCpu, [] {
                        Site s;
                        // A decoded frame takes 64 MB at four bytes a pixel. Sixteen frames in
                        // eight objects would be about 8 GB if they were all kept unpacked.
                        s.Put("/课件/动画.gif", OneColourGif(4000, 16));
                        s.Put(s.work, PageWork(Objects("Zaventa.Gif", "动画", 8, "动画.gif")));
                        return s;
                    }});
    rows.push_back({"sounds-30min", "eight sounds of a 1.8 MB MP3 of 30 minutes", 10, kMb, kCpu, [] {
                        Site s;
                        // Decoded to 16 bits, 30 minutes at 22,050 samples a second are 79 MB.
                        // Eight sounds would hold 635 MB if each kept its own, against 1.8 MB on
                        // the site.
                        s.Put("/课件/声音.mp3", SilentMp3(30 * 60));
                        std::string play;
                        for (int i = 0; i < 8; ++i) play += "ExecObjMethod('声音" + std::to_string(i) + "', 'Play') ";
                        s.Put(s.work, PageWork(Objects("Zaventa.Sound", "声音", 8, "声音.mp3"), play));
                        return s;
                    }});
    rows.push_back({"movies-30min", "eight movies of a 1.8 MB MP3 of 30 minutes", 10, kMb, kCpu, [] {
                        Site s;
                        s.Put("/课件/声音.mp3", SilentMp3(30 * 60));
                        std::string play;
                        for (int i = 0; i < 8; ++i) play += "ExecObjMethod('影片" + std::to_string(i) + "', 'Play') ";
                        // The material is the same MP3, given to movie objects, so it goes through
                        // the player's path for movies and not the one for sounds.
                        s.Put(s.work, PageWork(Objects("Zaventa.Movie", "影片", 8, "声音.mp3"), play));
                        return s;
                    }});
    // Flash movies.
    rows.push_back({"flash-lineto", "300,000 lineTo in every frame", 10, kMb, kCpu, [] {
                        Site s;
                        std::string ten;
                        for (int i = 0; i < 10; ++i) ten += "push r:2, r:2, 2, r:1, \"lineTo\"\ncallmethod\npop\n";
                        s.Put("/课件/画.swf",
                              Movie({"push 1, \"d\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\n"
                                     "callmethod\nstoreregister 1\npop\n" +
                                     Loop(2, 30000, ten, "lines")}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "画.swf")));
                        return s;
                    }});
    rows.push_back({"flash-bitmaps", "twelve movies of four 4096 x 4096 bitmaps each", 6, kMb, kCpu, [] {
                        Site s;
                        swftest::Movie m;
                        m.version = 8;
                        swftest::DefineBitmapBombs(m);
                        m.ShowFrame();
                        s.Put("/课件/位图.swf", Text(m.Bytes('C')));
                        std::string objects;
                        // The twelve objects share one file, but together show 48 bitmaps. At four
                        // bytes a pixel one of 4096 x 4096 takes 64 MiB, so all of them unpacked
                        // would be 3 GiB.
                        for (int i = 0; i < 12; ++i) objects += FlashObject("动画" + std::to_string(i), i, "位图.swf");
                        s.Put(s.work, PageWork(objects));
                        return s;
                    }});
    rows.push_back({"flash-loadsound", "four loadSound of a 30-minute MP3", 10, kMb, kCpu, [] {
                        Site s;
                        s.Put("/课件/声音.mp3", SilentMp3(30 * 60));
                        // The four Sound objects sit in variables of their own, so none can be
                        // dropped in favour of the next while the row runs.
                        s.Put("/课件/声.swf", Movie({LoadEach("Sound", "loadSound", "声音.mp3", 4)}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "声.swf")));
                        return s;
                    }});
    rows.push_back({"flash-loadsound-40", "forty loadSound of a 30-minute MP3", 10, kMb, kCpu, [] {
                        Site s;
                        s.Put("/课件/声音.mp3", SilentMp3(30 * 60));
                        // Ten times as many as the row before: at 79 MB of samples apiece, forty
                        // decoded sounds would pass 3 GB.
                        s.Put("/课件/声.swf", Movie({LoadEach("Sound", "loadSound", "声音.mp3", 40)}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "声.swf")));
                        return s;
                    }});
    rows.push_back({"flash-loadvars", "a hundred LoadVars.load of 16.7 MB", 10, kMb, kCpu, [] {
                        Site s;
                        s.PutPadded("/课件/数据.txt", "a=", 16700000);
                        // A hundred answers of 16.7 MB would be 1.67 GB if they were all held at
                        // once. The text begins as a variable, so it has to be taken as valid
                        // data.
                        s.Put("/课件/载.swf", Movie({LoadEach("LoadVars", "load", "数据.txt", 100)}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "载.swf")));
                        return s;
                    }});
    rows.push_back({"flash-loadmovienum", "loadMovieNum of a 16 MB file into 40 levels", 10, kMb, kCpu, [] {
                        Site s;
                        // The length in the header, 0x01000008, is 16 MiB and 8 bytes, exactly
                        // what the file has with its padding, so a check of the declared length
                        // does not turn it away.
                        s.PutPadded("/课件/大.swf", std::string("FWS\x08\x08\x00\x00\x01", 8), 16u << 20);
                        // The first add2 adds 1 to the counter and the second joins the sum to
                        // _level, so the targets run from _level1 to _level40. Level 0 holds the
                        // movie that does the loading and must not be replaced.
                        s.Put("/课件/层.swf",
                              Movie({Loop(1, 40, "push \"大.swf\", \"_level\", r:1, 1\nadd2\nadd2\ngeturl2 0\n", "levels") +
                                     "stop\n"}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "层.swf")));
                        return s;
                    }});
    rows.push_back({"flash-loadmovie-pictures", "loadMovieNum of a 119-byte JPEG declaring 8192 x 8192 into 40 levels",
                    10, kMb, kCpu, [] {
                        Site s;
                        s.Put("/课件/图.jpg", ProgressiveJpeg(8192));
                        // The levels are chosen as in the row before; here the small file unfolds
                        // to a picture of 8192 x 8192 in each of them.
                        s.Put("/课件/层.swf",
                              Movie({Loop(1, 40, "push \"图.jpg\", \"_level\", r:1, 1\nadd2\nadd2\ngeturl2 0\n", "levels") +
                                     "stop\n"}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "层.swf")));
                        return s;
                    }});
    rows.push_back({"flash-netstream-40", "play() forty times on one NetStream of a 62 MB file", 10, kMb, kCpu, [] {
                        Site s;
                        // The bytes at the front are a valid FLV header, so the stream is accepted
                        // and read on. Forty plays that each kept the 62 MB would hold about 2.5
                        // GB.
                        s.PutPadded("/课件/影.flv", std::string("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13),
                                    62u << 20);
                        s.Put("/课件/流.swf", Movie({PlayStream("影.flv", 40)}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "流.swf")));
                        return s;
                    }});
    rows.push_back({"flash-flv-sound", "an FLV whose one sound tag holds 30 minutes of MP3", 10, kMb, kCpu, [] {
                        Site s;
                        // The sound sits in one tag, so a player that decodes a tag at a time
                        // would unpack all 30 minutes, some 79 MB, in a single step.
                        s.Put("/课件/声.flv", FlvWithSound(SilentMp3(30 * 60)));
                        s.Put("/课件/流.swf", Movie({PlayStream("声.flv", 1)}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "流.swf")));
                        return s;
                    }});
    rows.push_back({"flash-css-comments", "parseCSS of 4 MB of empty comments", 4, kMb, kCpu, [] {
                        Site s;
                        // The text is 4 characters doubled 20 times. It holds comments alone, so
                        // the parser walks through 4 MiB and finds no rule.
                        s.Put("/课件/样式.swf", Movie({Doubled("c", "/**/", 20, 2) + ParseCss("c") + "stop\n"}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "样式.swf")));
                        return s;
                    }});
    rows.push_back({"flash-css-product", "parseCSS of 16,384 selectors by 16,384 declarations", 4, kMb, kCpu, [] {
                        Site s;
                        s.Put("/课件/样式.swf",
                              Movie({Doubled("a", "p,", 14, 2) + Doubled("b", "c:d;", 14, 3) +
                                     "push \"c\", \"a\"\ngetvariable\npush \"p{\"\nadd2\npush \"b\"\ngetvariable\n"
                                     "add2\npush \"}\"\nadd2\nsetvariable\n" +
                                     ParseCss("c") + "stop\n"}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "样式.swf")));
                        return s;
                    }});
    rows.push_back({"flash-so-folders", "10,000 deep shared-object names, flushed every frame", 10, kMb, kCpu, [] {
                        Site s;
                        const std::string flush = "push \"so\"\ngetvariable\nstoreregister 1\npop\n"
                                                  "push 0, r:1, \"flush\"\ncallmethod\npop\n";
                        s.Put("/课件/存.swf",
                              Movie({Loop(3, 10000,
                                          "push \"so\", \"层/\", r:3, \"/甲/乙/丙\"\nadd2\nadd2\npush 1, \"SharedObject\"\n"
                                          "getvariable\npush \"getLocal\"\ncallmethod\nsetvariable\n"
                                          "push \"so\"\ngetvariable\npush \"data\"\ngetmember\npush \"v\", 1\nsetmember\n" +
                                              flush,
                                          "names") +
                                         flush,
                                     flush, "gotoframe 1\nplay\n"}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "存.swf")));
                        return s;
                    }});
    rows.push_back({"flash-getsize", "getSize of a shared object of a million members, fifty a frame", 12, kMb, kCpu,
                    [] {
                        Site s;
                        std::vector<std::string> frames = {
                            "push \"so\", \"大\", 1, \"SharedObject\"\ngetvariable\npush \"getLocal\"\n"
                            "callmethod\nsetvariable\n"};
                        // Five frames add 200,000 members each, named by frame and counter so that
                        // none overwrites another. Filling in stages gives each part a frame's
                        // share of its own.
                        for (int f = 0; f < 5; ++f)
                            frames.push_back("push \"so\"\ngetvariable\npush \"data\"\ngetmember\nstoreregister 1\npop\n" +
                                             Loop(2, 200000,
                                                  "push r:1, \"m" + std::to_string(f) + "_\", r:2\nadd2\npush r:2\nsetmember\n",
                                                  "fill" + std::to_string(f)));
                        frames.push_back("push \"so\"\ngetvariable\nstoreregister 1\npop\n" +
                                         Loop(2, 50, "push 0, r:1, \"getSize\"\ncallmethod\npop\n", "sizes"));
                        // Counted from 0, frame 6 is the one that calls getSize: the first opens
                        // the object and the next five fill it. So only the measuring repeats, on
                        // an object that no longer changes.
                        frames.push_back("gotoframe 6\nplay\n");
                        s.Put("/课件/存.swf", Movie(frames));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "存.swf")));
                        return s;
                    }});
    rows.push_back({"flash-bitmap-draw", "BitmapData.draw of a clip of 60,000 edges, a thousand a frame", 6, kMb, kCpu,
                    [] { return DrawStorm(1000); }});
    rows.push_back({"flash-bitmap-draw-20000", "BitmapData.draw of a clip of 60,000 edges, 20,000 a frame", 30, kMb,
                    kCpu, [] { return DrawStorm(20000); }});
    rows.push_back({"flash-40-busy", "forty movies on one page, each running a script that never ends every frame", 10,
                    kMb, kCpu, [] {
                        Site s;
                        // The first frame jumps to itself without end. Should its script be
                        // stopped, the second frame sends the movie back, so that it starts the
                        // loop again and does not go quiet.
                        s.Put("/课件/忙.swf", Movie({"busy:\njump busy\n", "gotoframe 0\nplay\n"}));
                        std::string objects;
                        for (int i = 0; i < 40; ++i) objects += FlashObject("动画" + std::to_string(i), i, "忙.swf");
                        s.Put(s.work, PageWork(objects));
                        return s;
                    }});
    rows.push_back({"flash-40-fields", "forty movies, each defining 400 text fields of 3 KB of Chinese text in GBK (a bad UTF-8 sequence at nearly every byte) that it never shows (the work ahead makes 16 ready)",
                    10, kMb, kCpu, [] {
                        // Made once: the table builds a row's site more than once.
                        static const std::string movie = [] {
                            // Narrow literals are GBK: a version 8 movie reads its texts as UTF-8.
                            std::string text;
                            while (text.size() < 1024 * 3) text += "汉字文本框";
                            // The repeated phrase is cut to exactly 3072 bytes. With 400 fields a
                            // movie carries about 1.2 MB of text, and forty movies about 48 MB.
                            text.resize(1024 * 3);
                            swftest::Movie m;
                            m.version = 8;
                            m.width = 200 * 20, m.height = 150 * 20, m.rate = 30;
                            // The identifiers start at 1 and are all distinct, so no field
                            // replaces another. The fields are defined but not placed on the stage
                            // before the frame is shown.
                            for (uint16_t id = 1; id <= 400; ++id)
                                m.EditText(id, 0, 4000, 0, 3000, 0, 240, 0xFF000000, text, 0x40 | 0x20);
                            m.ShowFrame();
                            return Text(m.Bytes('C'));
                        }();
                        Site s;
                        s.Put("/课件/字段.swf", movie);
                        std::string objects;
                        for (int i = 0; i < 40; ++i) objects += FlashObject("动画" + std::to_string(i), i, "字段.swf");
                        s.Put(s.work, PageWork(objects));
                        return s;
                    }});
    rows.push_back({"flash-40-draw", "forty movies on one page, each drawing a clip of 60,000 edges a thousand times a frame",
                    10, kMb, kCpu, [] {
                        // The movie is taken over from DrawStorm, and putting the page again below
                        // replaces its single object by forty.
                        Site s = DrawStorm(1000);
                        std::string objects;
                        for (int i = 0; i < 40; ++i) objects += FlashObject("动画" + std::to_string(i), i, "位图.swf");
                        s.Put(s.work, PageWork(objects));
                        return s;
                    }});
    rows.push_back({"forty-big-blocks", "forty movies whose first frame is an action block of 60 MB", 10, kMb, kCpu, [] {
                        // Made once: the table builds a row's site more than once.
                        static const std::string movie = [] {
                            const uint8_t pushPop[] = {0x96, 0x05, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x17};
                            std::vector<uint8_t> block;
                            block.reserve(60u << 20);
                            // Pairs of nine bytes are added while another fits below 60 MiB, which
                            // gives 6,990,506 of them, and a zero ends the actions. The memory was
                            // reserved beforehand, so the block does not grow by copying.
                            while (block.size() + sizeof pushPop < (60u << 20))
                                block.insert(block.end(), pushPop, pushPop + sizeof pushPop);
                            block.push_back(0);
                            swftest::Movie m;
                            m.version = 8;
                            m.width = 200 * 20, m.height = 150 * 20, m.rate = 30;
                            m.Tag(12, block);
                            m.ShowFrame();
                            std::string bytes = Text(m.Bytes('C'));
                            // The block and the movie are emptied before the heap is trimmed,
                            // since memory still in use could not be given back. The host is
                            // forked from this process, so what stayed here could show in its
                            // figures.
                            block = std::vector<uint8_t>();
                            m = swftest::Movie();
                            FreeMade();
                            return bytes;
                        }();
                        Site s;
                        s.Put("/课件/大块.swf", movie);
                        std::string objects;
                        for (int i = 0; i < 40; ++i) objects += FlashObject("动画" + std::to_string(i), i, "大块.swf");
                        s.Put(s.work, PageWork(objects));
                        return s;
                    }});
    rows.push_back({"flash-lzma-noise", "four movies whose LZMA stream of 8 MB packs nothing", 12, kMb, kCpu, [] {
                        static const std::string movie = [] {
                            // Made once and kept, for packing 8 MiB takes a while; each site gets
                            // a copy of the string.
                            std::string bytes = NoiseLzmaMovie(8u << 20);
                            FreeMade();
                            return bytes;
                        }();
                        Site s;
                        s.Put("/课件/噪声.swf", movie);
                        std::string objects;
                        for (int i = 0; i < 4; ++i) objects += FlashObject("动画" + std::to_string(i), i, "噪声.swf");
                        s.Put(s.work, PageWork(objects));
                        return s;
                    }});
    rows.push_back({"flash-loads-lzma-noise",
                    "a movie loading LZMA-noise movies of 8 MB into three levels and three clips in one frame", 12, kMb,
                    kCpu, [] {
                        static const std::string movie = [] {
                            std::string bytes = NoiseLzmaMovie(8u << 20);
                            FreeMade();
                            return bytes;
                        }();
                        Site s;
                        s.Put("/课件/噪声.swf", movie);
                        std::string clips;
                        for (int i = 1; i <= 3; ++i)
                            clips += "push " + std::to_string(i) + ", \"槽" + std::to_string(i) +
                                     "\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                                     "storeregister 2\npop\npush \"噪声.swf\", 1, r:2, \"loadMovie\"\ncallmethod\npop\n";
                        s.Put("/课件/载.swf",
                              Movie({Loop(1, 3, "push \"噪声.swf\", \"_level\", r:1, 1\nadd2\nadd2\ngeturl2 0\n", "levels") +
                                     clips + "stop\n"}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "载.swf")));
                        return s;
                    }});
    rows.push_back({"flash-flv-metadata", "an FLV whose onMetaData holds 2.2 MB of nulls in arrays", 10, kMb, kCpu,
                    [] {
                        Site s;
                        // Ten arrays of 220,000 nulls, a byte each in the file. What the player
                        // builds from them is many times larger, and the last array announces far
                        // more than follows.
                        s.Put("/课件/元.flv", FlvWithScript(MetaDataBomb(10, 220000)));
                        s.Put("/课件/流.swf", Movie({PlayStream("元.flv", 1)}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "流.swf")));
                        return s;
                    }});
    // Material libraries on the work's site and loads that wait.
    rows.push_back({"library-slow-site", "a picture in a library whose site sends 3 bytes a second, with no length", 10,
                    kMb, kCpu, [] {
                        Site s;
                        nettest::HttpTestServer::Response& slow = s.files["/课件/慢库.zvb"];
                        // Without a length the player cannot tell how much is still to come, and a
                        // byte every 333 ms keeps the connection from looking idle. The ten frames
                        // have to be played while the picture is outstanding.
                        slow.noLength = true;
                        slow.trickleMs = 333;
                        s.Put(s.work, PageWork(Objects("Zaventa.Image", "图", 1, "OLEBase://慢库.zvb;Image\\sun.bmp")));
                        return s;
                    }});
    rows.push_back({"libraries-20x100mb", "twenty pictures in twenty distinct libraries of 100 MiB", 10, kMb, kCpu, [] {
                        Site s;
                        const std::string library = SmallLibrary();
                        std::string objects;
                        for (int i = 0; i < 20; ++i) {
                            const std::string name = "库" + std::to_string(i) + ".zvb";
                            // The padding brings each library to exactly 100 MiB. The names
                            // differ, so there are 2000 MiB to fetch, while what a picture needs
                            // is the small part at the front.
                            s.PutPadded("/课件/" + name, library, (100u << 20) - library.size());
                            const int x = 10 + (i % 8) * 90, y = 10 + (i / 8) * 70;
                            objects += Object("Zaventa.Image", "图" + std::to_string(i), x, y, x + 80, y + 60,
                                              "<MaterialSource><ELEMENT0>OLEBase://" + name +
                                                  ";Image\\sun.bmp</ELEMENT0></MaterialSource>");
                        }
                        s.Put(s.work, PageWork(objects));
                        return s;
                    }});
    rows.push_back({"flash-loadvars-100000", "8 LoadVars.load of a slow site, then 100,000 more in one frame", 10, kMb,
                    kCpu, [] {
                        Site s;
                        nettest::HttpTestServer::Response& slow = s.files["/课件/慢.txt"];
                        slow.noLength = true;
                        slow.trickleMs = 333;
                        s.Put("/课件/数据.txt", "a=1");
                        const std::string slowLoads = LoadEach("LoadVars", "load", "慢.txt", 8);
                        // The slow loads go first to occupy the lane, then 100,000 more have to
                        // queue behind them. The prefix keeps the variables and the label of the
                        // second list apart from the first.
                        s.Put("/课件/载.swf", Movie({slowLoads.substr(0, slowLoads.size() - 5) +
                                                      LoadEach("LoadVars", "load", "数据.txt", 100000, "p")}));
                        s.Put(s.work, PageWork(FlashObject("动画", 0, "载.swf")));
                        return s;
                    }});
    // Sounds and movies.
    rows.push_back({"sounds-30min-40", "forty sounds of a 1.8 MB MP3 of 30 minutes", 10, kMb, kCpu, [] {
                        Site s;
                        s.Put("/课件/声音.mp3", SilentMp3(30 * 60));
                        // Forty sounds of 79 MB once decoded would need over 3 GB, five times the
                        // row with eight.
                        s.Put(s.work, PageWork(Objects("Zaventa.Sound", "声音", 40, "声音.mp3"), PlayAll("声音", 40)));
                        return s;
                    }});
    rows.push_back({"sounds-junk", "eight sounds of a 200 MB body that is no sound", 10, kMb, kCpu, [] {
                        Site s;
                        s.PutPadded("/课件/噪声.wav", "", 200u << 20);
                        s.Put(s.work, PageWork(Objects("Zaventa.Sound", "声音", 8, "噪声.wav"), PlayAll("声音", 8)));
                        return s;
                    }});
    rows.push_back({"movies-junk", "eight movies of a 200 MB body that is no movie", 10, kMb, kCpu, [] {
                        Site s;
                        s.PutPadded("/课件/噪声.avi", "", 200u << 20);
                        s.Put(s.work, PageWork(Objects("Zaventa.Movie", "影片", 8, "噪声.avi"), PlayAll("影片", 8)));
                        return s;
                    }});
    // Slow sites: the bytes trickle without a length for seconds of real time (a download
    // the player gives up on would not end otherwise), and the page plays on meanwhile.
    rows.push_back({"sound-slow-site", "a sound whose site sends 3 bytes a second", 10, kMb, kCpu, [] {
                        Site s;
                        s.files["/课件/慢.wav"].trickleForMs = 6000;
                        s.files["/课件/慢.wav"].tricklePerSecond = 3;
                        s.Put(s.work, PageWork(Objects("Zaventa.Sound", "声音", 1, "慢.wav"), PlayAll("声音", 1)));
                        return s;
                    }});
    rows.push_back({"movie-slow-site", "a movie whose site sends a byte a second", 10, kMb, kCpu, [] {
                        Site s;
                        s.files["/课件/慢.avi"].trickleForMs = 6000;
                        s.files["/课件/慢.avi"].tricklePerSecond = 1;
                        s.Put(s.work, PageWork(Objects("Zaventa.Movie", "影片", 1, "慢.avi"), PlayAll("影片", 1)));
                        return s;
                    }});
    // A recording played back: its video pane loads the video it names.
    rows.push_back({"video-slow-site", "a recording whose video's site sends a byte a second", 10, kMb, kCpu, [] {
                        // The page and the recording come from Replay; the row adds the video that
                        // the recording names, under the path the pane will ask for.
                        Site s = Replay();
                        s.files["/课件/视频.avi"].trickleForMs = 6000;
                        s.files["/课件/视频.avi"].tricklePerSecond = 1;
                        return s;
                    }});
    rows.push_back({"video-junk", "a recording whose video is a 200 MB body that is no movie", 10, kMb, kCpu, [] {
                        Site s = Replay();
                        s.PutPadded("/课件/视频.avi", "", 200u << 20);
                        return s;
                    }});
    // Switching works: the work switched to keeps to the site it came from.
    rows.push_back({"switch-bare-reaching", "a work at the site's root switching by a bare name to a work reaching "
                    "for this machine's files and another site", 20, kMb, kCpu,
                    [] { return SwitchReaching("/a.xzv", "b.xzv", "/b.xzv"); }});
    rows.push_back({"switch-up-reaching", "a work in a folder switching by ../ to a work reaching beyond its site", 20,
                    kMb, kCpu, [] { return SwitchReaching("/课件/a.xzv", "../乙/b.xzv", "/乙/b.xzv"); }});
    rows.push_back({"switch-off-site", "a work switching to a work of this machine, by address and by path, and to "
                    "one of another site", 20, kMb, kCpu, [] {
                        Site s;
                        s.reachOut = [](Site& site, const Outside& o) {
                            // The three switches stand in one entry script, with the address and
                            // the path of the file on this machine and the address at the other
                            // site. Play writes that work into both places, so each target exists
                            // and its pictures' colours would show that a switch went through.
                            site.Put(site.work, PageWork("", "ExecSysMethod('ChangeProject', 'file://" + o.localDir +
                                                                 "/本机.xzv') ExecSysMethod('ChangeProject', '" +
                                                                 o.localDir + "/本机.xzv') ExecSysMethod("
                                                                 "'ChangeProject', '" + o.otherSite + "/本机.xzv')"));
                        };
                        return s;
                    }});
    rows.push_back({"switch-honest-root", "a work at the site's root switching by a bare name", 20, kMb, kCpu,
                    [] { return SwitchHonest("/起点.xzv", "终点.xzv", "/终点.xzv"); }});
    rows.push_back({"switch-honest-dot", "a work switching by ./ to a work beside it", 20, kMb, kCpu,
                    [] { return SwitchHonest("/课件/起点.xzv", "./终点.xzv", "/课件/终点.xzv"); }});
    rows.push_back({"switch-honest-sub", "a work switching to a work in a folder below it", 20, kMb, kCpu,
                    [] { return SwitchHonest("/课件/起点.xzv", "第二课/终点.xzv", "/课件/第二课/终点.xzv"); }});
    rows.push_back({"switch-honest-up", "a work switching by ../ to a work a folder up", 20, kMb, kCpu,
                    [] { return SwitchHonest("/课件/起点.xzv", "../终点.xzv", "/终点.xzv"); }});
    // The groups share the bounds and append to the same list, so the table keeps the order in
    // which they are called.
    AddLocalWorkRows(rows, kMb, kCpu);
    AddCeilingRows(rows, kMb, kCpu);
    AddHonestScripts(rows, kMb, kCpu);
    AddPriceRows(rows, kMb, kCpu);
    AddSampleRows(rows, kMb, kCpu);
    return rows;
}

// The process's memory now, in bytes: its resident pages (anonymous, of files and shared,
// memory files included) and the memory files it holds open without mapping them.
double MemoryNow(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    double bytes = 0;
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        // The three add up to the resident memory. The values are in KB, and atof skips the blanks
        // before the number and stops at the unit: 2048 kB adds 2,097,152 bytes. If the process is
        // gone the file cannot be read and the sum stays 0.
        for (const char* key : {"RssAnon:", "RssFile:", "RssShmem:"})
            if (line.compare(0, std::strlen(key), key) == 0) bytes += std::atof(line.c_str() + std::strlen(key)) * 1024;
    }
    std::set<unsigned long> mapped;  // their resident pages are counted above
    std::ifstream maps(proc + "/maps");
    for (std::string line; std::getline(maps, line);) {
        // In a line of maps the inode is the fifth field, after the range, the permissions, the
        // offset and the device. It is what joins a mapping to a descriptor for the same memory
        // file.
        if (line.find("/memfd:") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string range, perms, offset, device;
        unsigned long inode = 0;
        if (fields >> range >> perms >> offset >> device >> inode) mapped.insert(inode);
    }
    std::set<unsigned long> seen;
    if (DIR* d = opendir((proc + "/fd").c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string fd = proc + "/fd/" + e->d_name;
            char target[256];
            const ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
            if (n <= 0 || std::strncmp(target, "/memfd:", 7) != 0) continue;
            // The link in the fd folder leads to the open file itself, so stat works although a
            // memory file has no path.
            struct stat st {};
            // A file counts if it is not mapped, and once however many descriptors refer to it.
            // The blocks, in units of 512 bytes, are what is really allocated; the size could be
            // large with nothing behind it.
            if (stat(fd.c_str(), &st) == 0 && !mapped.count(st.st_ino) && seen.insert(st.st_ino).second)
                bytes += static_cast<double>(st.st_blocks) * 512;
        }
        closedir(d);
    }
    return bytes;
}

// The frame times zvxhost wrote (lines of what, number, real and thread CPU seconds).
void ReadTimes(const std::string& path, Played* p)
{
    std::ifstream in(path);
    std::string what;
    int number = 0;
    double wall = 0, cpu = 0, lastWall = -1, lastCpu = 0;
    while (in >> what >> number >> wall >> cpu) {
        // The closing line is the last one of interest: the time since the last frame is how long
        // closing took, and it is kept out of the gaps between frames.
        if (what == "closed") {
            if (lastWall >= 0) p->closeSeconds = wall - lastWall;
            break;
        }
        // The first frame has nothing before it, which lastWall = -1 marks. With frames at 0.00,
        // 0.03 and 0.50 s and the close at 0.60 s, the longest gap is 0.47 s and the closing took
        // 0.10 s. The longest CPU gap is found separately and may belong to another pair of
        // frames. Without a file the fields keep their initial values.
        if (lastWall >= 0) {
            p->longestGap = std::max(p->longestGap, wall - lastWall);
            p->longestGapCpu = std::max(p->longestGapCpu, cpu - lastCpu);
        }
        lastWall = wall, lastCpu = cpu;
    }
}

}  // namespace

// The table is made at the first call and lives as long as the program, so references to its rows
// stay valid. Making it creates the builders, not the sites, so listing the rows is cheap.
const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = MakeRows();
    return rows;
}

// Name, place and children are pasted in as they are, in the system's text. The caller has to
// escape what XML would misread. Right and bottom are coordinates, not a width and a height.
std::string Object(const std::string& stamp, const std::string& name, int left, int top, int right, int bottom,
                   const std::string& children)
{
    return "<ZaventaObj Stamp=\"" + stamp + "\" name=\"" + name + "\"><Location Left=\"" + std::to_string(left) +
           "\" Top=\"" + std::to_string(top) + "\" Right=\"" + std::to_string(right) + "\" Bottom=\"" +
           std::to_string(bottom) + "\"/>" + children + "</ZaventaObj>";
}

// The whole of a work with one page in a known colour, against which a check can tell what was
// painted. The entry script is optional and goes in unescaped. There is one scene, and the row of
// turns relies on that when it inserts more objects before the scene's end.
std::string PageWork(const std::string& objects, const std::string& enterScript)
{
    std::string page = "<BkColor1 Red=\"" + std::to_string(kPageRed) + "\" Green=\"" + std::to_string(kPageGreen) +
                       "\" Blue=\"" + std::to_string(kPageBlue) + "\" Alpha=\"0\"/><ColorFillStyle>5</ColorFillStyle>";
    if (!enterScript.empty())
        page += "<SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>" + enterScript +
                "</Script></SimpleEvent>";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo ScreenWidth=\"800\" "
        "ScreenHeight=\"600\"><SceneTreeNodeList><SceneTreeNode Level=\"0\" SceneName=\"页\"/></SceneTreeNodeList>"
        "</ProjectInfo><ZaventaScene name=\"页\"><SceneInfo><SceneName>页</SceneName>" +
        page + "</SceneInfo>" + objects + "</ZaventaScene></ZaventaProject>\n";
    return xml;
}

// Runs one row from building its site to collecting what came of it. The scratch folder must
// exist; the row gets a folder of its own name in it, so rows do not see each other's files. With
// measure set, the host is traced and sampled as well and writes its frame times. When the fork
// fails, the fields about the process stay as they were initialised.
Played Play(const Row& row, const std::string& bin, const std::string& scratch, bool measure)
{
    Played p;
    Site site = row.build();
    const std::string dir = scratch + "/" + row.name;
    mkdir(dir.c_str(), 0700);
    // Both servers exist before the hook runs, because their addresses go into the Outside it is
    // given.
    nettest::HttpTestServer other;
    nettest::HttpTestServer server;
    int watch = -1;
    const std::string workDir = dir + "/" + text::GbkToUtf8("教师的课件");
    if (site.localWork) mkdir(workDir.c_str(), 0700);
    if (site.reachOut) {
        const std::string local = dir + "/" + text::GbkToUtf8("本机");
        mkdir(local.c_str(), 0700);
        // The folders are turned back into the system's text, for the hook pastes them into
        // scripts and movie sources that are converted to UTF-8 later. Given as UTF-8, they would
        // be converted twice.
        const Outside outside{other.Url(""), text::Utf8ToGbk(local), server.Url(""), text::Utf8ToGbk(workDir)};
        auto write = [&](const char* name, const std::string& bytes) {
            // Each file is written to the local folder and also served by the other site under the
            // same name, so one reaching work can be tried against both.
            std::ofstream(local + "/" + text::GbkToUtf8(name), std::ios::binary) << bytes;
            other.Set(Escaped("/" + text::GbkToUtf8(name)), {200, bytes, "", false});
        };
        write("钥匙.txt", std::string("钥匙=") + kSecret);
        write("本机.bmp", SolidBmp(kLocalColour));
        // The colours of the picture and of the library's item differ from those the sites use for
        // their own, so a frame that shows one of them tells what got through. The library's grey
        // is made from a single byte, the low one of the colour.
        write("本机库.zvb", SmallLibrary(static_cast<char>(kLocalLibraryColour & 0xFF)));
        write("本机.xzv", PageWork(ImageObject("本机图", 0, "本机.bmp") +
                                   ImageObject("本机库图", 1, "OLEBase://本机库.zvb;Image\\sun.bmp")));
        // After the outside files are there and before the site is served, since the hook adds
        // files to the site and may write the page itself.
        site.reachOut(site, outside);
        // Whatever opens a file of that folder from now on is the player.
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch >= 0) inotify_add_watch(watch, local.c_str(), IN_OPEN | IN_ACCESS);
    }
    if (!site.buildFolder.empty()) {
        const std::filesystem::path root = std::filesystem::path(bin) / text::GbkToUtf8(site.buildFolder);
        // The folder of the work, up to its last slash, becomes the place of the build's folder on
        // the site, so that names beside the work resolve as they do on disk.
        const std::string folder = site.work.substr(0, site.work.rfind('/') + 1);
        std::error_code error;
        // Errors go into a variable and end the loop; nothing is thrown when the folder does not
        // exist, and the site is then simply without these files.
        for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            if (!it->is_regular_file(error)) continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            // As a site on a file system that ignores case serves it: the player asks for a
            // work's name in lower case.
            const std::string path = folder + text::Utf8ToGbk(it->path().lexically_relative(root).generic_string());
            // Built by hand because the path is in a double-byte text: bytes from 0x81 up begin a
            // character, and the one after them is skipped unchanged even when its value equals a
            // capital letter. A general lower-casing by bytes would spoil such names.
            std::string lower = path;
            for (size_t i = 0; i < lower.size(); ++i) {
                if (static_cast<unsigned char>(lower[i]) >= 0x81)
                    ++i;  // a double-byte character, whose second byte may read as a letter
                else if (lower[i] >= 'A' && lower[i] <= 'Z')
                    lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
            }
            // The lower-case name is an addition, put in only when it differs; the file's own name
            // is served as well.
            if (lower != path) site.Put(lower, bytes.str());
            site.Put(path, bytes.str());
        }
    }
    // Done after the hook and the build folder have had their say, as files added to the site
    // later would not be served.
    for (const auto& [path, response] : site.files) server.Set(Escaped(text::GbkToUtf8(path)), response);
    p.frames = dir + "/frames";
    const std::string host = bin + "/bin/zvxhost";
    std::string url = server.Url(text::GbkToUtf8(site.work));  // as a user types it
    if (site.localWork) {
        // The teacher's own work, opened from its folder, its files beside it.
        url = workDir + "/" + text::GbkToUtf8(site.work.substr(site.work.rfind('/') + 1));
        // The page is taken from the site's files, where the hook has just put it, and written to
        // the teacher's folder, so the work is opened from disk while its web material still comes
        // over HTTP.
        std::ofstream(url, std::ios::binary) << site.files[site.work].body;
        for (const auto& [name, bytes] : site.localFiles)
            std::ofstream(workDir + "/" + text::GbkToUtf8(name), std::ios::binary) << bytes;
    }
    // The desktop's browser, as the player starts it: it only notes what it was given.
    const std::string tools = dir + "/bin", opened = dir + "/opened";
    mkdir(tools.c_str(), 0700);
    // A script that adds its arguments as one line to a file and opens nothing. It is found first
    // because its folder is put at the head of PATH in the child.
    std::ofstream(tools + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << opened << "'\n";
    chmod((tools + "/xdg-open").c_str(), 0700);
    const std::string out = dir + "/stdout", err = dir + "/stderr", times = dir + "/times";
    const std::string frames = std::to_string(row.frames);
    // Without this, text still buffered here would be copied into the child and written a second
    // time when freopen closes its streams.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The exit codes tell the two failures apart: 126 when the output could not be redirected
        // and 127 when the host could not be started. _exit is used so that the child does not run
        // this process's exit handlers or flush its other streams.
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Settings and what movies keep on disk stay in the row's folder.
        setenv("ZV_REGISTRY", (dir + "/registry").c_str(), 1);
        const char* path = std::getenv("PATH");
        setenv("PATH", (tools + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        if (measure) setenv("ZV_FRAME_TIMES", times.c_str(), 1);
        // The host and the control library both carry the window layer, which an
        // address-sanitized build would report as twin definitions.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Added to what is set already, not put in its place. TraceMe, called next, reads this
        // value and appends its own, so both reach the host.
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_odr_violation=0").c_str(), 1);
        // Measured, it is traced, to read its own peak as it exits.
        if (measure) zvtest::TraceMe();
        const std::string mode = site.mode.empty() ? "Normal" : site.mode;
        const std::string page = text::GbkToUtf8(site.page);
        // Without a page the option is left out altogether, so the work opens as it usually would;
        // an empty name would be a different request. The two calls are otherwise alike and must
        // be changed together. The closing null is cast because a variadic call does not convert
        // it to a pointer.
        if (page.empty())
            execl(host.c_str(), host.c_str(), "--mode", mode.c_str(), "--headless", "--frames", frames.c_str(), "--out",
                  p.frames.c_str(), "--load-timeout", "120000", url.c_str(), static_cast<char*>(nullptr));
        else
            execl(host.c_str(), host.c_str(), "--mode", mode.c_str(), "--page", page.c_str(), "--headless", "--frames",
                  frames.c_str(), "--out", p.frames.c_str(), "--load-timeout", "120000", url.c_str(),
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    // A plain double is enough: the sampler alone writes it while it runs, and it is read here
    // after the join.
    double sampled = 0;
    zvtest::TracedChild played(child);
    if (child > 0 && measure) {
        // Sampled beside, so that the child's stops are answered at once (this thread
        // traces it), and only once it runs the player: before its exec its pages are
        // this process's.
        std::atomic<bool> ended{false};
        std::thread sampler([&] {
            while (!ended) {
                if (played.execed) sampled = std::max(sampled, MemoryNow(child));
                // Ten milliseconds between samples can miss a short peak. For resident memory the
                // kernel's own record, read at the exit, makes up for that; for memory files held
                // without a mapping the samples are all there is.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        played.Wait(true);
        // Set before the join, since the sampler leaves its loop on this flag alone.
        ended = true;
        sampler.join();
    } else if (child > 0) {
        played.Wait(true);
    }
    if (child > 0 && !played.failed) {
        const int status = played.status;
        const rusage& usage = played.usage;
        p.signalled = WIFSIGNALED(status);
        // A child ended by a signal has no exit code; it keeps -1 here and is marked by signalled.
        p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Its own peak, which wait4's is not (it counts this process's memory, and is all
        // there is when the child was not traced); the samples add the memory files it held
        // without mapping them.
        p.peakMb = played.peakMb >= 0 ? std::max(played.peakMb, sampled / (1 << 20)) : usage.ru_maxrss / 1024.0;
        p.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    // A file that does not exist reads as an empty text, the usual case for opened, which is
    // created by the first page that is opened.
    auto read = [](const std::string& path) {
        std::string s;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            std::fclose(f);
        }
        return s;
    };
    p.out = read(out);
    p.err = read(err);
    p.opened = read(opened);
    // The paths and the times are filled together, so the same index belongs to the same request;
    // the checks on timing depend on that.
    for (const auto& seen : server.SeenRequests()) {
        p.requests.push_back(seen.path);
        p.requestSeconds.push_back(seen.at);
    }
    if (measure) ReadTimes(times, &p);
    if (watch >= 0) {
        // The records are read in place through a pointer to their type, so the buffer needs that
        // type's alignment.
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                // A record without a name is about the watched folder itself and is noted as a
                // dot. The name is padded with zeros up to len, and the conversion stops at the
                // first of them; the step to the next record has to include the padding.
                p.localOpened += std::string(e->len ? e->name : ".") + "\n";
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        close(watch);
    }
    if (site.reachOut) {
        // One request at the other site already counts, whatever it carries, since an honest work
        // has no reason to go there.
        p.otherRequests = other.Requests().size();
        // The secret may come back in an address or in a posted body, so the two are searched
        // together. This server is the work's own site, where the reaching movies also send what
        // they managed to read.
        for (const auto& seen : server.SeenRequests())
            if ((seen.path + seen.body).find(kSecret) != std::string::npos) p.leaked = true;
    }
    return p;
}

// The frame pictures of a run, with their folder in front. A folder gives its entries in no
// particular order, so they are sorted by name. If the host wrote none, or was not started, the
// list is empty.
std::vector<std::string> FrameFiles(const Played& played)
{
    std::vector<std::string> files;
    if (DIR* d = opendir(played.frames.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strncmp(e->d_name, "frame-", 6) == 0) files.push_back(played.frames + "/" + e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace hostile
