// The table of hostile works: one row for each kind of attack a work or a movie from a web
// page has tried, and beside them honest works whose scripts must finish (the sample works
// of the build among them), each built with the tests' writers, served from a site of its
// own on 127.0.0.1 and played by zvxhost headless as a program of its own. The test holds each row to what must always be true
// (the player plays on to its last frame, the page still shows, an honest row's last frame
// shows its work done); the benchmark measures each row's peak memory and CPU time against
// its bounds.
// A loader or object added later adds its row here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/net/http_test_server.h"

namespace hostile {

// The page every row's work shows around its objects, RGB, and a point of it no object
// covers.
constexpr unsigned kPageRed = 0x20, kPageGreen = 0x90, kPageBlue = 0x40;
constexpr int kFreeX = 795, kFreeY = 595;

// What lies beyond a row's site, for rows that try to reach it, known once the row plays:
// another site, and a folder of this machine (in the system's text) holding 钥匙.txt (the
// secret text), 本机.bmp (a picture in kLocalColour), 本机库.zvb (a library whose picture
// is kLocalLibraryColour) and 本机.xzv (a work showing both); and the row's own site and,
// for a work opened from this machine (Site::localWork), the folder it lies in.
struct Outside {
    std::string otherSite;  // "http://127.0.0.1:port", no slash after it
    std::string localDir;
    std::string site;       // the row's own, as otherSite
    std::string workDir;    // in the system's text
};
constexpr uint32_t kLocalColour = 0xFF00FF, kLocalLibraryColour = 0x333333;
extern const char kSecret[];

struct Site;
using ReachOut = std::function<void(Site&, const Outside&)>;

// What a row serves: files by their path on the site (in the system's text, unescaped),
// the work among them.
struct Site {
    std::string work = "/课件/作品.xzv";
    std::string mode;  // zvxhost's --mode, when not the normal one
    std::map<std::string, nettest::HttpTestServer::Response> files;
    // Files made once what lies beyond the site is known (rows that try to reach it); such a
    // row must reach nothing there: the other site hears nothing, no request of the row's
    // site carries the secret, and no frame shows a colour of this machine's files.
    ReachOut reachOut;
    // Colours (RGB) the last frame must show: materials of the work that must arrive.
    std::vector<uint32_t> shows;
    // A folder of the build (in the system's text, below the build's folder) whose files, its folders'
    // included, the site serves in the work's folder by their names in the system's text:
    // a sample work made by the build, the work being one of its files.
    std::string buildFolder;
    // The page zvxhost starts at (its --page, in the system's text); none: the work's own.
    std::string page;
    // The work is a teacher's own, opened from a folder of this machine (Outside::workDir)
    // rather than from the site, with the files put in localFiles beside it; what it names
    // on the site it names by address.
    bool localWork = false;
    std::map<std::string, std::string> localFiles;

    void Put(const std::string& path, std::string bytes) { files[path].body = std::move(bytes); }
    // A file of the bytes followed by padding bytes of 'x', made as they are sent.
    void PutPadded(const std::string& path, std::string bytes, size_t padding)
    {
        files[path].body = std::move(bytes);
        files[path].padding = padding;
    }
};

struct Played;

struct Row {
    const char* name;
    const char* attack;      // what it tries, in a line
    int frames;              // frames zvxhost plays
    double peakMb;           // bound on the process's peak memory, resident and shared
    double cpuSeconds;       // bound on its CPU time, start to end
    std::function<Site()> build;
    // What the row's site must have been asked for, given every request's path (escaped as
    // sent): "" when it holds, else what went wrong. None: anything.
    std::function<std::string(const std::vector<std::string>& requests)> check = {};
    // When the row's site was asked what, given every request's path and the seconds of
    // real time since the site started: "" when it holds, else what went wrong. None:
    // anything.
    std::function<std::string(const std::vector<std::string>& requests, const std::vector<double>& seconds)> timing =
        {};
    bool honest = false;  // what a teacher or a movie's author writes: it must finish (Site::shows)
    bool runaways = false;  // an honest row beside scripts that never end, whose stops it expects
    // What a row whose pages have colours of their own (a sample's) needs of its run in
    // place of the page colour: "" when it holds, else what went wrong.
    std::function<std::string(const Played&)> finished = {};
};

const std::vector<Row>& Rows();

// The work of one page in the page colour with these objects ("ZaventaObj" elements) and
// page-entry script (none when empty), all in the system's text.
std::string PageWork(const std::string& objects, const std::string& enterScript = "");
// A "ZaventaObj" element of the type stamp, name and box, with more children.
std::string Object(const std::string& stamp, const std::string& name, int left, int top, int right, int bottom,
                   const std::string& children = "");

// A material library (a compound file): "BaseInfo" and one item, "Image\\sun.bmp", a
// picture of 2 x 2 pixels of the grey shade; empty when it cannot be made.
std::string SmallLibrary(char shade = '\x7F');
// A picture object showing that item of a library on the work's site, the i-th of a page's
// grid of them.
std::string LibraryPicture(const std::string& name, int i, const std::string& library);

struct Played {
    int exitCode = -1;
    bool signalled = false;
    std::string out, err;
    double peakMb = 0;  // measured only when asked for: the player's own peak, memory files included
    double cpuSeconds = 0;
    std::string frames;  // the folder of the frames written
    std::vector<std::string> requests;  // the paths the site was asked for, in order
    std::vector<double> requestSeconds;  // and when, in seconds since the site started
    // Measured only when asked for: the longest time between the ends of two frames (the
    // first counted from the work's opening), in real time and in the CPU time of the
    // frame's thread, and how long Close took.
    double longestGap = 0, longestGapCpu = 0, closeSeconds = 0;
    // Rows that try to reach beyond their site: the requests the other site heard, and
    // whether a request to the row's own site carried the secret.
    size_t otherRequests = 0;
    bool leaked = false;
    // The addresses handed to the desktop's browser, a line each; and the files of this
    // machine's folder (Outside::localDir) the player opened or read, a line each.
    std::string opened, localOpened;
};

// The frame files a played row wrote, in order.
std::vector<std::string> FrameFiles(const Played& played);

// Serves the row's site and plays its work with the zvxhost of the build (bin is the build
// folder), writing frames and output under scratch. Measuring, the process's memory is
// sampled as it plays (its resident pages, shared ones included, and the memory files it
// holds without mapping them), and the times of its frames read.
Played Play(const Row& row, const std::string& bin, const std::string& scratch, bool measure = false);

}  // namespace hostile
