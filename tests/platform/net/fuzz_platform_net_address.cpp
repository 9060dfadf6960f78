// libFuzzer target of address and path parsing: the input is an address or path as a work
// writes it (GBK). It is classified, its site taken, and a file address resolved on the
// disk; the text is also resolved as a path, inside a folder of Chinese and mixed-case
// names with a drive table naming it, and read as a mounts table.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/net/address.h"
#include "platform/win/path.h"

namespace {

void MakeFolder()
{
    char dir[] = "/tmp/zv-fuzz-pathXXXXXX";
    if (!mkdtemp(dir)) return;
    const std::string root = dir;
    for (const char* sub : {u8"/课件", u8"/课件/图片", u8"/Sub", u8"/Sub/Deeper"}) mkdir((root + sub).c_str(), 0755);
    for (const char* file : {u8"/课件/图片/封面.PNG", u8"/Sub/File.TXT", u8"/sub.txt"})
        if (FILE* f = std::fopen((root + file).c_str(), "wb")) std::fclose(f);
    setenv("ZV_DRIVES", ("C=" + root + ";D=" + root + "/Sub;*=" + root + u8"/课件").c_str(), 1);
    if (chdir(dir) != 0) std::perror(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    static const bool ready = [] {
        MakeFolder();
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const zvnet::Address address = zvnet::ParseAddress(text);
    zvnet::SiteOf(text);
    if (address.kind == zvnet::AddressKind::File) zvnet::ResolveFileAddress(address);
    zvpath::Resolve(text);
    zvpath::FirstCdromMount(text);
    return 0;
}
