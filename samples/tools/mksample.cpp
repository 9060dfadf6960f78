// mksample: makes a sample work at build time. It writes a material library from files of
// the repository (each item followed by the item trailer) and the work file from its
// UTF-8 source, in the code page its declaration names, with the library's path filled in.
//
//   mksample WORK_SOURCE WORK_OUT LIBRARY_OUT [ITEM_PATH=FILE ...]
//
// In the work source "@LIBRARY@" stands for the library's path relative to the work, ".\..."
// (the library lies in the work's folder or below it).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "platform/text/codepage.h"

namespace {

// Item kinds, by the storage a library files them in.
struct KindFolder {
    const char* folder;
    DWORD kind;
};
const KindFolder kKinds[] = {{"Animation", 0}, {"Audio", 1}, {"mp3", 2}, {"Image", 3}, {"Video", 4},
                             {"Carton", 5},    {"Flash", 6}, {"Text", 7}, {"Objects", 8}};
const DWORD kOtherKind = 9;
const DWORD kNoSubKind = 999;

DWORD KindOf(const std::string& itemPath)
{
    const std::string folder = itemPath.substr(0, itemPath.find('\\'));
    for (const KindFolder& k : kKinds)
        if (strcasecmp(folder.c_str(), k.folder) == 0) return k.kind;
    return kOtherKind;
}

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Fail(const std::string& what)
{
    std::fprintf(stderr, "mksample: %s\n", what.c_str());
    return 1;
}

bool AddItem(CMaterialBase& library, const std::string& itemPath, const std::string& data)
{
    void* p = nullptr;
    if (library.OpenMaterialStream(itemPath.c_str(), &p, TRUE, 1) != 1) return false;
    auto* stream = static_cast<IStream*>(p);
    // The item trailer: reserved, kind, sub-kind, reserved, data size, reserved, reserved.
    const DWORD trailer[7] = {0, KindOf(itemPath), kNoSubKind, 0, static_cast<DWORD>(data.size()), 0, 0};
    ULONG written = 0;
    bool ok = SUCCEEDED(stream->Write(data.data(), static_cast<ULONG>(data.size()), &written)) &&
              written == data.size() && SUCCEEDED(stream->Write(trailer, sizeof(trailer), &written)) &&
              written == sizeof(trailer) && SUCCEEDED(stream->Commit(STGC_DEFAULT));
    stream->Release();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return Fail("usage: mksample WORK_SOURCE WORK_OUT LIBRARY_OUT [ITEM_PATH=FILE ...]");
    const std::string source = argv[1];
    const std::string workOut = argv[2];
    const std::string libraryOut = argv[3];

    std::remove(libraryOut.c_str());
    {
        // The command line's UTF-8 path enters the system's text here.
        CMaterialBase library(text::Utf8ToGbk(libraryOut).c_str(), TRUE, 2, 0);
        if (!library.m_pRootStorage) return Fail("cannot create " + libraryOut);
        for (int i = 4; i < argc; ++i) {
            const std::string arg = argv[i];
            const size_t eq = arg.find('=');
            if (eq == std::string::npos || eq == 0) return Fail("an item is ITEM_PATH=FILE: " + arg);
            std::string itemPath = text::Utf8ToGbk(arg.substr(0, eq));
            for (char& c : itemPath)
                if (c == '/') c = '\\';
            std::string data;
            if (!ReadFile(arg.substr(eq + 1), data)) return Fail("cannot read " + arg.substr(eq + 1));
            if (!AddItem(library, itemPath, data)) return Fail("cannot store " + arg.substr(0, eq));
        }
        if (FAILED(library.m_pRootStorage->Commit(STGC_ONLYIFCURRENT))) return Fail("cannot commit " + libraryOut);
    }

    std::string work;
    if (!ReadFile(source, work)) return Fail("cannot read " + source);
    // The work names its library relative to itself, so that the two move together, to
    // another folder or to a web server.
    const std::string workFolder = workOut.substr(0, workOut.find_last_of('/') + 1);
    if (workFolder.empty() || libraryOut.compare(0, workFolder.size(), workFolder) != 0)
        return Fail("the library must lie in the work's folder or below it: " + libraryOut);
    std::string library = ".\\" + libraryOut.substr(workFolder.size());
    for (char& c : library)
        if (c == '/') c = '\\';
    const std::string token = "@LIBRARY@";
    for (size_t at = work.find(token); at != std::string::npos; at = work.find(token, at + library.size()))
        work.replace(at, token.size(), library);
    const std::string gbk = text::Utf8ToGbk(work);
    std::ofstream out(workOut, std::ios::binary | std::ios::trunc);
    out.write(gbk.data(), static_cast<std::streamsize>(gbk.size()));
    if (!out) return Fail("cannot write " + workOut);
    return 0;
}
