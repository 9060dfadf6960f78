/*
 * Writes old works and libraries as compound files. Page and header fields go through a CArchive
 * into memory and the finished bytes become streams; a library also puts the data of some items
 * into folders beside the file. Objects are stored through CObject adapters that give the archive
 * an old class name and schema, and the schema or version decides which groups of fields exist.
 * The adapters keep references to the caller's structures, which must live until the bytes are
 * returned. A storage or stream that can't be created or opened raises a runtime_error.
 */
#include "old_work_builder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/mfc/CObject.h"
#include "platform/storage/docfile.h"
#include "platform/storage/oleconv.h"
#include "platform/storage/olestreamfile.h"
#include "platform/text/codepage.h"

namespace oldwork {

namespace {

// A sink for the archive: writes append, so position and length are the same number, and a read
// reports the end of the file.
class MemFile : public CFile {
public:
    std::vector<BYTE> bytes;
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void* buffer, UINT count) override
    {
        const BYTE* p = static_cast<const BYTE*>(buffer);
        bytes.insert(bytes.end(), p, p + count);
    }
    ULONGLONG GetPosition() const override { return bytes.size(); }
    ULONGLONG GetLength() const override { return bytes.size(); }
};

// Run-time class records carrying the old class names, one per name and schema (the
// archive writes a class once and refers to it by index afterwards).
CRuntimeClass* ClassRecord(const char* name, WORD schema)
{
    // A map doesn't move its entries, so the same name and schema give the same record address on
    // every call, by which the archive recognises a class it has already written.
    static std::map<std::pair<std::string, WORD>, CRuntimeClass> records;
    auto it = records.try_emplace({name, schema}, CRuntimeClass{name, 0, schema, nullptr, nullptr, nullptr}).first;
    // The name must point into the map's own key, since the caller's string may be gone before the
    // record is used again.
    it->second.m_lpszClassName = it->first.first.c_str();
    return &it->second;
}

void Check(HRESULT hr, const char* what)
{
    if (FAILED(hr)) throw std::runtime_error(what);
}

class PathWriter : public CObject {
public:
    explicit PathWriter(const Object& o) : o_(o) {}
    CRuntimeClass* GetRuntimeClass() const override { return ClassRecord("CAniPathData", o_.pathSchema); }
    void Serialize(CArchive& ar) override
    {
        ar << 0 << 0 << 0 << 0;
        ar << o_.pathLoop << o_.pathTime << o_.pathStyle << o_.pathMode;
        if (o_.pathSchema >= 3) ar << o_.pathAtEnter;
        ar.WriteCount(o_.path.size());
        for (const POINT& p : o_.path) ar << p.x << p.y << DWORD(1000);
    }

private:
    const Object& o_;
};

class ObjectWriter : public CObject {
public:
    explicit ObjectWriter(const Object& o) : o_(o) {}
    CRuntimeClass* GetRuntimeClass() const override { return ClassRecord(o_.className.c_str(), o_.schema); }
    void Serialize(CArchive& ar) override
    {
        int v = o_.schema;
        ar << o_.initActive << 0 << 0 << 0;
        ar << o_.location.left << o_.location.top << o_.location.right << o_.location.bottom;
        ar << CString() << CString(o_.name.c_str()) << 0 << 0 << DWORD(0) << DWORD(0);
        // Groups of fields open at schemas 1, 3 and 259. Schema 2, for example, stores the path
        // link but no event scripts, and below 259 the object's materials are left out.
        if (v >= 1) {
            ar << 0;
            // Kept in a member because the archive tells objects apart by address: a local writer
            // would be freed, and another path could then get the same address.
            path_ = o_.path.empty() ? nullptr : std::make_unique<PathWriter>(o_);
            ar.WriteObject(path_.get());
        }
        if (v >= 3) {
            ar << 0 << 1 << 0 << 100 << 10 << 1 << 0 << CString() << 0 << 0;
            ar << DWORD(0) << o_.simpleEventMap << DWORD(0) << DWORD(0);
            // 32 events of three strings each; the script goes into the first string of event 0.
            for (int i = 0; i < 32; ++i) ar << CString(i == 0 ? o_.script.c_str() : "") << CString() << CString();
        }
        if (v >= 259) ar << 0;
        ar.WriteCount(0);  // legacy records
        if (v >= 3) {
            ar.WriteCount(0);
            ar.WriteCount(0);
            ar.WriteCount(0);
        }
        if (v >= 259) {
            ar.WriteCount(o_.materials.size());
            for (const Material& m : o_.materials) ar << m.sourceKind << CString(m.path.c_str());
        }
        // Either callable may be unset, and calling an empty std::function throws. If both are
        // set, body's bytes come first.
        if (o_.body) o_.body(ar);
        if (o_.fields) o_.fields(ar);
    }

private:
    const Object& o_;
    std::unique_ptr<PathWriter> path_;
};

void WriteSceneHeader(CArchive& ar, const Page& page)
{
    ar << CString(page.name.c_str()) << page.version << LONGLONG(1000000000);
    ar << DWORD(1) << page.bkColor << page.bkColor << DWORD(100) << DWORD(4) << 0;
    if (page.version == 3) ar << page.bgImageKind;
    ar << CString(page.bgImage.c_str()) << DWORD(0) << DWORD(0) << page.enterEffect;
    // 256 blank bytes, three ints at offset 256 and 100 more blank bytes make 368, the same layout
    // as an effect in ImageBodyOf.
    BYTE effect[368] = {};
    int params[3] = {2, 1, 5};
    std::memcpy(effect + 256, params, sizeof params);
    ar.Write(effect, sizeof effect);
    ar << DWORD(1) << DWORD(0xC0C0C0) << DWORD(20) << DWORD(0) << DWORD(0) << CString("页面说明");
    if (page.version == 3) {
        ar << DWORD(0xCC3) << DWORD(0) << DWORD(0) << DWORD(1);
        for (int i = 0; i < 96; ++i) ar << CString();
        ar.WriteCount(0);
        ar.WriteCount(0);
    }
    ar.WriteCount(0);
}

template <class F>
std::vector<BYTE> Archive(F fill)
{
    MemFile f;
    CArchive ar(&f, CArchive::store);
    fill(ar);
    // Closing flushes the archive's buffer into the file; bytes copied before that could be
    // incomplete.
    ar.Close();
    return f.bytes;
}

void PutStream(IStorage* stg, const std::string& name, const std::vector<BYTE>& bytes)
{
    IStream* s = nullptr;
    Check(stg->CreateStream(CT2COLE(name.c_str()), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &s),
          "create stream");
    ULONG written = 0;
    // Without bytes the stream stays empty, which is how a page with emptyStream set comes out.
    if (!bytes.empty()) s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    s->Release();
}

IStorage* PutStorage(IStorage* parent, const std::string& name)
{
    IStorage* s = nullptr;
    Check(parent->CreateStorage(CT2COLE(name.c_str()), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &s),
          "create storage");
    return s;
}

IStorage* CreateFile(const std::string& diskPath)
{
    IStorage* root = nullptr;
    std::u16string name = text::Utf8ToUtf16(diskPath);
    Check(StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &root),
          "create file");
    return root;
}

void WriteDiskFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

// Kinds whose data lies inside the stream; for the others it goes to a file on disk.
bool InStream(DWORD kind) { return kind == 3 || kind == 5 || kind == 7 || kind == 8; }

// The library's storages into root; file-resident data into diskFolder.
void FillLibrary(IStorage* root, const Library& lib, const std::string& diskFolder, const std::string& folderName)
{
    PutStream(root, "BaseInfo", Archive([&](CArchive& ar) {
                  ar << lib.version << DWORD(0);
                  char text[64] = {};
                  ar.Write(text, sizeof text);
                  ar << DWORD(1) << CString(folderName.c_str()) << DWORD(0);
              }));
    PutStream(root, "BaseInfoEx", Archive([](CArchive& ar) { ar << DWORD(1) << DWORD(1); }));
    mkdir(diskFolder.c_str(), 0777);
    // Each kind gets its storage and folder even without items. An item's kindFolder must match
    // one of these spellings exactly, Unkown included, or the item is written nowhere.
    const char* kinds[] = {"Animation", "Audio", "mp3", "Image", "Video", "Carton", "Flash", "Text", "Objects", "Unkown"};
    for (const char* kind : kinds) {
        IStorage* k = PutStorage(root, kind);
        mkdir((diskFolder + "/" + kind).c_str(), 0777);
        for (const Item& item : lib.items) {
            if (item.kindFolder != kind) continue;
            IStorage* target = k;
            if (!item.storagePath.empty()) target = PutStorage(k, item.storagePath);
            std::vector<BYTE> bytes;
            if (InStream(item.kind)) bytes.assign(item.data.begin(), item.data.end());
            else WriteDiskFile(diskFolder + "/" + kind + "/" + text::GbkToUtf8(item.name), item.data);
            // The 28-byte trailer follows the data and records the size the data had before it: 5
            // bytes give a stream of 33 with 5 in the trailer's fifth field. For a file-resident
            // item the stream is the trailer alone and that field is 0.
            DWORD trailer[7] = {0, item.kind, item.subKind, 0, static_cast<DWORD>(bytes.size()), 0, 0};
            const BYTE* t = reinterpret_cast<const BYTE*>(trailer);
            bytes.insert(bytes.end(), t, t + sizeof trailer);
            PutStream(target, item.name, bytes);
            if (target != k) target->Release();
        }
        k->Release();
    }
}

}  // namespace

std::vector<BYTE> PageBytes(const Page& page)
{
    return Archive([&](CArchive& ar) {
        WriteSceneHeader(ar, page);
        ar.WriteCount(page.objects.size());
        // Kept until the page is written: the archive tells objects apart by address.
        std::vector<std::unique_ptr<ObjectWriter>> writers;
        for (const Object& o : page.objects) {
            writers.push_back(std::make_unique<ObjectWriter>(o));
            ar.WriteObject(writers.back().get());
        }
        // This count is a plain four-byte number, whereas WriteCount uses two bytes for small
        // counts.
        ar << static_cast<DWORD>(page.oleItems.size());
        for (const CObject* item : page.oleItems) ar.WriteObject(item);
    });
}

std::vector<BYTE> ProjectInformationBytes(const Work& work)
{
    return Archive([&](CArchive& ar) {
        ar << CString(work.projectName.c_str()) << LONGLONG(1000000000) << DWORD(600) << DWORD(800)
           << CString(work.backGroundSound.c_str()) << DWORD(0) << CString(work.pages.empty() ? "" : work.pages[0].name.c_str())
           << work.headerVersion << CString("作品说明");
        if (work.headerVersion == 3) ar << DWORD(0);
        // The project's own name leads the list with 0 and the pages follow with 1, so two pages
        // give a count of 3.
        ar.WriteCount(work.pages.size() + 1);
        ar << CString(work.projectName.c_str()) << 0;
        for (const Page& p : work.pages) ar << CString(p.name.c_str()) << 1;
    });
}

void WriteWork(const std::string& diskPath, const Work& work)
{
    IStorage* root = CreateFile(diskPath);
    if (work.hasProjectInformation) PutStream(root, "ProjectInformation", ProjectInformationBytes(work));
    if (work.hasVersion) PutStream(root, "_Version", Archive([&](CArchive& ar) { ar << work.version; }));
    for (const Page& page : work.pages) {
        std::vector<BYTE> bytes;
        if (!page.emptyStream) bytes = PageBytes(page);
        // From version 0x03000000 on, and also without a version stream, a page is a stream inside
        // a storage of the same name; with a lower version the stream lies in the root.
        if (!work.hasVersion || work.version >= 0x03000000) {
            IStorage* stg = PutStorage(root, page.name);
            PutStream(stg, page.name, bytes);
            stg->Release();
        } else {
            PutStream(root, page.name, bytes);
        }
    }
    if (work.hasLibrary) {
        IStorage* lib = PutStorage(root, "_MaterialBase");
        // The path must contain a slash: /tmp/a/old.zvn gives the folder /tmp/a/_Material.
        std::string folder = diskPath.substr(0, diskPath.rfind('/')) + "/_Material";
        FillLibrary(lib, work.library, folder, "_Material");
        lib->Release();
    }
    root->Commit(STGC_DEFAULT);
    root->Release();
}

void WriteLibrary(const std::string& diskPath, const Library& library)
{
    IStorage* root = CreateFile(diskPath);
    size_t slash = diskPath.rfind('/');
    // For /tmp/a/old.zvb this is _old.zvb, used as UTF-8 on the disk and as GBK in the library's
    // own record.
    std::string folderName = "_" + diskPath.substr(slash + 1);
    FillLibrary(root, library, diskPath.substr(0, slash) + "/" + folderName, text::Utf8ToGbk(folderName));
    root->Commit(STGC_DEFAULT);
    root->Release();
}

std::string CompoundFileBytes(const std::vector<std::pair<std::string, std::string>>& streams)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/oldwork-XXXXXX";
    // mkstemp fills in the name inside path and creates the file, which reserves it; the
    // descriptor is closed because the storage opens the file again by name.
    const int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("temporary file");
    close(fd);
    IStorage* root = CreateFile(path);
    for (const auto& [name, bytes] : streams) PutStream(root, name, std::vector<BYTE>(bytes.begin(), bytes.end()));
    root->Commit(STGC_DEFAULT);
    // Releasing the root closes the file, so the read below finds it complete.
    root->Release();
    std::ifstream in(path, std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return out;
}

void ReplaceStream(const std::string& diskPath, const std::string& storage, const std::string& stream,
                   const std::vector<BYTE>& bytes)
{
    IStorage* root = nullptr;
    std::u16string name = text::Utf8ToUtf16(diskPath);
    Check(StgOpenStorage(name.c_str(), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0, &root), "open");
    // Without a storage name the stream is replaced in the root. A named storage must already
    // exist, or the open below throws.
    IStorage* target = root;
    if (!storage.empty())
        Check(root->OpenStorage(CT2COLE(storage.c_str()), nullptr, STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0,
                                &target),
              "open storage");
    PutStream(target, stream, bytes);
    // target may be the root itself, which is released once, at the end.
    if (target != root) target->Release();
    root->Commit(STGC_DEFAULT);
    root->Release();
}

}  // namespace oldwork
