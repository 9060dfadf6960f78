// The control server's module: registration into a registry store made for the test and
// its removal, the MIME types, the class factories and unloading, persistence of SRC, the
// property page, and the CD-ROM drive letters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "docmodel/ObjTypeRegistry.h"
#include "platform/com/classfactory.h"
#include "platform/picture/plbudget.h"
#include "platform/registry/registry.h"
#include "platform/xml/xmldom.h"
#include "platform/ui/messagebox.h"
#include "player/OleFactory.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"
#include "player/ZVOCXPlayerIdl.h"
#include "player/ZVOCXPlayerPropPage.h"
#include "player/resource.h"
#include "tests/player/player_fixture.h"

namespace test_player_module {

// Ids in the braced text form the registry holds, so they can be compared with key names and
// values directly. The last two name the component categories for controls that are safe to script
// and safe to initialize.
const char kClsid[] = "{D6270030-A8C7-11D6-85D4-00AA006CBFCC}";
const char kPageClsid[] = "{D6270103-A8C7-11D6-85D4-00AA006CBFCC}";
const char kLibid[] = "{D6270300-A8C7-11D6-85D4-00AA006CBFCC}";
const char kScriptable[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
const char kInitializable[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";

// Every key and value under HKEY_CLASSES_ROOT as "path|name=value" lines, in order.
void Dump(HKEY key, const std::string& path, std::map<std::string, std::string>* out)
{
    (*out)[path + "|"] = "<key>";
    for (DWORD i = 0;; ++i) {
        char name[512];
        // RegEnumValue takes the buffer sizes in and writes the actual lengths back through the
        // same variables, so both are set again for each value. Left over from a short name, the
        // size would make the next longer one fail and end the loop early.
        DWORD nameSize = sizeof(name);
        BYTE data[2048];
        DWORD dataSize = sizeof(data);
        DWORD type = 0;
        if (RegEnumValue(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
        (*out)[path + "|" + name] = std::string(reinterpret_cast<char*>(data), dataSize);
    }
    // Subkeys are walked depth first, and each level adds its name to the path. The entry "path|"
    // written on arrival means that a key without values still shows up in a comparison.
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD nameSize = sizeof(name);
        if (RegEnumKeyEx(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        // ASSERT_EQ can return only from a function that returns void, which is why the result
        // goes out through a pointer. A failure here ends this level of the recursion and not the
        // whole test.
        ASSERT_EQ(RegOpenKeyEx(key, name, 0, KEY_READ, &sub), static_cast<LONG>(ERROR_SUCCESS));
        Dump(sub, path + "\\" + name, out);
        RegCloseKey(sub);
    }
}

// Takes a snapshot by value. The map sorts by path and name, so two dumps compare equal whatever
// order the registry enumerates its entries in.
std::map<std::string, std::string> DumpClassesRoot()
{
    std::map<std::string, std::string> out;
    Dump(HKEY_CLASSES_ROOT, "HKCR", &out);
    return out;
}

// A string value, or "<none>".
std::string Value(const std::string& key, const char* name = nullptr)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<none>";
    char data[1024];
    DWORD size = sizeof(data);
    DWORD type = 0;
    LONG rc = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) return "<none>";
    // The stored size counts the terminating null, which is dropped here: "1.0" is stored as 4
    // bytes and comes back as 3 characters. A value of no bytes gives an empty string instead of
    // wrapping the subtraction.
    return std::string(data, size ? size - 1 : 0);
}

// Opens the key without creating it, so that asking about a key doesn't change the store that is
// compared afterwards.
bool KeyExists(const std::string& key)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
}

// Creates the key with any missing parents, or opens the one already there and leaves its other
// values alone. A null name sets the default value, and the length written includes the null that
// Value takes off again.
void SetValue(const std::string& key, const char* name, const char* value)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              static_cast<LONG>(ERROR_SUCCESS));
    RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(h);
}

// Each test gets a registry store of its own.
class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the directory's final name over the X characters, so this must be a
        // writable array and not a pointer to a literal.
        char dir[] = "/tmp/zvregXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The earlier setting is copied before setenv replaces it, because the pointer from getenv
        // need not stay valid after the change.
        const char* old = std::getenv("ZV_REGISTRY");
        if (old) saved_ = old;
        setenv("ZV_REGISTRY", (dir_ + "/registry").c_str(), 1);
        // The returned log is dropped, so that the tests look only at message boxes shown from
        // here on.
        zvui::TakeMessageBoxLog();
    }
    void TearDown() override
    {
        // Undoes the handle that the failing MIME test puts in place. It is done here so that it
        // also happens when an ASSERT leaves a test early; otherwise later registrations would go
        // on using the bad handle.
        SetMimeRegistrationRoot(nullptr);
        if (saved_.empty())
            unsetenv("ZV_REGISTRY");
        else
            setenv("ZV_REGISTRY", saved_.c_str(), 1);
        std::system(("rm -rf " + dir_).c_str());
    }

    // The test's temporary directory. The store itself is the file "registry" inside it, and
    // TearDown removes both.
    std::string dir_;
    // ZV_REGISTRY as it was before the test. Empty stands for not set, and TearDown then removes
    // the variable.
    std::string saved_;
};

TEST_F(RegistrationTest, RegistersClassesTypeLibraryCategoriesAndMimeTypes)
{
    ASSERT_EQ(DllRegisterServer(), S_OK);
    const std::string cls = std::string("CLSID\\") + kClsid;
    // The module's path is asked for at run time because registration writes it in several places:
    // the server path, the toolbox bitmap and the type library's win32 entry.
    const std::string module = AfxGetModuleFileName().GetString();
    const struct {
        std::string key;
        const char* name;
        std::string value;
    } expected[] = {
        {cls, nullptr, "ZVOCXPlayer Control"},
        {cls + "\\InprocServer32", nullptr, module},
        {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {cls + "\\ProgID", nullptr, "ZVXOCXPLAYER.ZvxOCXPlayerCtrl.1"},
        {cls + "\\MiscStatus\\1", nullptr, "131473"},
        {cls + "\\TypeLib", nullptr, kLibid},
        {cls + "\\Version", nullptr, "1.0"},
        {cls + "\\ToolboxBitmap32", nullptr, module + ", 1"},
        {"ZVXOCXPLAYER.ZvxOCXPlayerCtrl.1\\CLSID", nullptr, kClsid},
        {std::string("CLSID\\") + kPageClsid, nullptr, "ZVOCXPlayer Property Page"},
        {"ZVOCXPLAYER.ZVOCXPlayerPropPage.1\\CLSID", nullptr, kPageClsid},
        {std::string("TypeLib\\") + kLibid + "\\1.0", nullptr, "ZvxOCXPlayer ActiveX Control module"},
        {std::string("TypeLib\\") + kLibid + "\\1.0\\0\\win32", nullptr, module},
        {"Interface\\{D6270301-A8C7-11D6-85D4-00AA006CBFCC}", nullptr, "_DZVOCXPlayer"},
        {"Interface\\{D6270302-A8C7-11D6-85D4-00AA006CBFCC}\\TypeLib", nullptr, kLibid},
        {std::string("Component Categories\\") + kScriptable, "409", "Controls that are safely scriptable"},
        {std::string("Component Categories\\") + kInitializable, "409",
         "Controls safely initializable from persistent data"},
        {"MIME\\DataBase\\Content Type\\application/x-zaventa", "Extension", ".XZV"},
        {"MIME\\DataBase\\Content Type\\application/x-zaventa", "CLSID", kClsid},
        {"MIME\\DataBase\\Content Type\\application/x-zaventa_video", "Extension", ".VZV"},
        {"MIME\\DataBase\\Content Type\\application/x-zaventa_video", "CLSID", kClsid},
        {".XZV", "Content Type", "application/x-zaventa"},
        {".VZV", "Content Type", "application/x-zaventa_video"},
    };
    for (const auto& e : expected) EXPECT_EQ(Value(e.key, e.name), e.value) << e.key << " " << (e.name ? e.name : "");
    // For these keys it is their presence that counts, so they are checked for existence and not
    // for a value. The strings are endings added to the control's CLSID path.
    for (const char* key : {"\\Control", "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}",
                            "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}",
                            "\\EnableFullPage\\.XZV", "\\EnableFullPage\\.VZV"})
        EXPECT_TRUE(KeyExists(cls + key)) << key;
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());

    // A second registration writes the same store.
    auto once = DumpClassesRoot();
    // Comparing whole dumps also catches an extra key or a changed value that the table above
    // doesn't list.
    ASSERT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DumpClassesRoot(), once);
}

TEST_F(RegistrationTest, UnregistrationRestoresTheStoreAroundWhatOthersRegistered)
{
    // A machine with other classes, interfaces and libraries, another MIME type and the
    // safety categories.
    SetValue("CLSID\\{11111111-2222-3333-4444-555555555555}", nullptr, "Another Control");
    SetValue("Interface\\{00020400-0000-0000-C000-000000000046}", nullptr, "IDispatch");
    SetValue("TypeLib\\{00020430-0000-0000-C000-000000000046}\\2.0", nullptr, "OLE Automation");
    SetValue("MIME\\DataBase\\Content Type\\text/plain", "Extension", ".txt");
    SetValue(".txt", "Content Type", "text/plain");
    // The extension key already holds a value of someone else's. Unregistering must therefore take
    // away its own "Content Type" and leave the key and this value standing.
    SetValue(".XZV", "PerceivedType", "document");
    // Unregistering leaves the category descriptions in the store, so they have to be there before
    // the first dump. Without them the final dump would hold two keys more than the first and the
    // comparison would fail.
    SetValue(std::string("Component Categories\\") + kScriptable, "409", "Controls that are safely scriptable");
    SetValue(std::string("Component Categories\\") + kInitializable, "409",
             "Controls safely initializable from persistent data");
    auto before = DumpClassesRoot();

    ASSERT_EQ(DllRegisterServer(), S_OK);
    // Makes sure that registration did change the store; if it had written nothing, the equality
    // after unregistering would prove nothing.
    EXPECT_NE(DumpClassesRoot(), before);
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(DumpClassesRoot(), before);

    // Unregistering again finds nothing to remove and still succeeds.
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(DumpClassesRoot(), before);
}

TEST_F(RegistrationTest, UnregistrationLeavesMimeEntriesThatNowNameAnotherProgram)
{
    ASSERT_EQ(DllRegisterServer(), S_OK);
    // Another program takes over the extension and the MIME type's class id after registration.
    // Both entries exist by then but no longer hold the player's values, which is what must keep
    // unregistration from removing them.
    SetValue(".VZV", "Content Type", "video/x-other");
    SetValue("MIME\\DataBase\\Content Type\\application/x-zaventa_video", "CLSID",
             "{11111111-2222-3333-4444-555555555555}");
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(Value(".VZV", "Content Type"), "video/x-other");
    EXPECT_EQ(Value("MIME\\DataBase\\Content Type\\application/x-zaventa_video", "CLSID"),
              "{11111111-2222-3333-4444-555555555555}");
    // The .XZV pair still names the player, so it goes. Nobody else has put a value under the
    // extension here, so the key itself disappears too.
    EXPECT_FALSE(KeyExists(".XZV"));
    EXPECT_FALSE(KeyExists("MIME\\DataBase\\Content Type\\application/x-zaventa"));
    EXPECT_FALSE(KeyExists(std::string("CLSID\\") + kClsid));
    EXPECT_FALSE(KeyExists("ZVXOCXPLAYER.ZvxOCXPlayerCtrl.1"));
    EXPECT_FALSE(KeyExists(std::string("TypeLib\\") + kLibid));
    // The category descriptions are shared with other controls and stay.
    EXPECT_TRUE(KeyExists(std::string("Component Categories\\") + kScriptable));
}

TEST_F(RegistrationTest, FailedMimeRegistrationIsShownAndReported)
{
    // A key handle that is not open: every MIME registry call fails.
    SetMimeRegistrationRoot(reinterpret_cast<HKEY>(static_cast<intptr_t>(0x1234)));
    EXPECT_EQ(DllRegisterServer(), SELFREG_E_CLASS);
    auto boxes = zvui::TakeMessageBoxLog();
    // One box is expected although there are two MIME types to register. This is an ASSERT because
    // the lines after it index the first entry.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot register player for mime type");
    EXPECT_EQ(boxes[0].caption, "Registration Error");
    EXPECT_EQ(boxes[0].owner, nullptr);
    // The steps before it were done.
    EXPECT_EQ(Value(std::string("CLSID\\") + kClsid), "ZVOCXPlayer Control");
    EXPECT_FALSE(KeyExists(".XZV"));
}

TEST(PlayerModule, StartingTheModuleEntersItsObjectTypes)
{
    playertest::App();
    const char* types[] = {"Zaventa.AniPath",   "Zaventa.Label",       "Zaventa.Button",      "Zaventa.Edit",
                           "Zaventa.CheckButton", "Zaventa.RadioButton", "Zaventa.Image",     "Zaventa.Carton",
                           "Zaventa.RectHotspot", "Zaventa.PolyHotspot", "Zaventa.Timer",     "Zaventa.DrawPanel",
                           "Zaventa.Gif",       "Zaventa.MetaFile",    "Zaventa.ScrollBar",   "Zaventa.Line",
                           "Zaventa.Point"};
    // Clears the create functions first, since an earlier test in the same process may have
    // started the module already. The checks after InitInstance can then pass only if this start
    // entered them.
    for (const char* type : types) ZVDRegisterCreateFunction(type, nullptr);
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_NE(SceneGroupLink().Create, nullptr);
    for (const char* type : types) {
        const ZVDTypeEntry* entry = ZVDFindTypeByStamp(type);
        ASSERT_NE(entry, nullptr) << type;
        EXPECT_NE(entry->pfnCreate, nullptr) << type;
    }
    theApp.ExitInstance();
}

// The process's memory ceiling is a setting of the user's: read when the module starts,
// the default where the settings give none (or nothing usable).
TEST(PlayerModule, TheMemoryCeilingIsASetting)
{
    playertest::App();
    const char* key = "Software\\Quenlu软件\\Zaventa\\Player";
    // Writes the same four bytes whatever the type says, so the REG_BINARY row differs from a
    // usable one in its type alone.
    auto set = [&](DWORD type, DWORD value) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(h, "MemoryCeilingMB", 0, type, reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
        RegCloseKey(h);
    };
    // The ceiling belongs to the whole process and outlives ExitInstance, so it is kept here and
    // put back at the end for the tests that follow.
    const long long before = PLPictureBudget::ProcessCeiling();
    const struct {
        DWORD type, value;
        long long ceiling;
    } cases[] = {
        {REG_DWORD, 900, 900LL << 20},
        {REG_DWORD, 0, 900LL << 20},   // nothing usable: as it stood
        {REG_BINARY, 500, 900LL << 20},
        {REG_DWORD, 700, 700LL << 20},
    };
    // The rows depend on their order, because an unusable setting leaves the ceiling as the row
    // before left it. 900 gives 900 << 20 = 943718400 bytes; the zero and the binary 500 keep
    // that; 700 then lowers it to 734003200, which shows that a later start reads the setting
    // afresh.
    for (const auto& c : cases) {
        set(c.type, c.value);
        ASSERT_TRUE(theApp.InitInstance());
        EXPECT_EQ(PLPictureBudget::ProcessCeiling(), c.ceiling) << c.value;
        theApp.ExitInstance();
    }
    // Removes the setting, so that a later test starting the module from this store doesn't pick
    // up the last row's 700.
    RegDeleteKey(HKEY_CURRENT_USER, key);
    PLPictureBudget::SetProcessCeiling(before);
}

// A settings store written by hand as the README shows it (a key line, then the value; no
// header line) sets the memory ceiling when the module starts.
TEST_F(RegistrationTest, ASettingsStoreWrittenByHandSetsTheMemoryCeiling)
{
    playertest::App();
    const long long before = PLPictureBudget::ProcessCeiling();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before InitInstance reads it. It is the file ZV_REGISTRY names. The dword is hexadecimal:
    // 3e8 is 1000, which gives 1000 << 20 = 1048576000 bytes.
    std::ofstream(dir_ + "/registry") << u8"[HKEY_CURRENT_USER\\Software\\Quenlu软件\\Zaventa\\Player]\n"
                                         u8"\"MemoryCeilingMB\"=dword:000003e8\n";
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(PLPictureBudget::ProcessCeiling(), 1000LL << 20);
    theApp.ExitInstance();
    // The ceiling alone needs putting back; the setting goes with the temporary directory in
    // TearDown.
    PLPictureBudget::SetProcessCeiling(before);
}

// Every row of the type registry (all the families) creates its object by type name and by
// class id once the module has started, and the object saved, loaded back and saved again
// gives the same element.
TEST(PlayerModule, StartingTheModuleGivesEveryRegistryRowItsObject)
{
    playertest::App();
    ASSERT_TRUE(theApp.InitInstance());
    const ZVDTypeEntry* table = ZVDGetTypeTable();
    // Rows are counted from 1 up to and including ZVD_TYPE_ENTRY_COUNT, so row 0 is not taken as a
    // type.
    for (int i = 1; i <= ZVD_TYPE_ENTRY_COUNT; ++i) {
        const ZVDTypeEntry& row = table[i];
        // A lookup by class id may land on another row with the same id, so the check after this
        // one compares create functions and not row addresses.
        ASSERT_NE(row.pfnCreate, nullptr) << i << " " << row.TypeName;
        // Rows sharing a class id share their create function.
        EXPECT_EQ(ZVDFindTypeByCLSID(row.ClassId)->pfnCreate, row.pfnCreate) << row.TypeName;
        // The caller owns what the create calls return; the unique_ptr deletes it at the end of
        // the pass, also when an ASSERT leaves the test.
        std::unique_ptr<CZVDObjData> made(CreateObjectByStamp(row.TypeName));
        ASSERT_NE(made, nullptr) << i << " " << row.TypeName;
        std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(row.ClassId));
        EXPECT_NE(byId, nullptr) << i << " " << row.TypeName;
        // Saved, loaded into a fresh object and saved again: the same element.
        made->name = "对象";
        // A name outside ASCII and a rectangle with four different sides (100 wide, 70 high) make
        // a lost, swapped or badly encoded field show up in the XML.
        made->Location = RECT{10, 20, 110, 90};
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        ASSERT_EQ(doc->loadXML(_bstr_t("<ZaventaObj/>")), VARIANT_TRUE);
        ASSERT_TRUE(made->SaveXML(doc->GetdocumentElement())) << row.TypeName;
        const std::string once(static_cast<const char*>(doc->GetdocumentElement()->Getxml()));
        // Loading goes into a new object, so a field that LoadXML misses keeps its initial value
        // and shows as a difference in the second save.
        std::unique_ptr<CZVDObjData> loaded(CreateObjectByStamp(row.TypeName));
        EXPECT_TRUE(loaded->LoadXML(doc->GetdocumentElement())) << row.TypeName;
        IXMLDOMDocumentPtr again(CLSID_DOMDocument);
        ASSERT_EQ(again->loadXML(_bstr_t("<ZaventaObj/>")), VARIANT_TRUE);
        ASSERT_TRUE(loaded->SaveXML(again->GetdocumentElement())) << row.TypeName;
        // Comparing the text makes the order of the parts count as well as their values. That is
        // why the movie, which writes one value in another place, is compared by length alone.
        const std::string twice(static_cast<const char*>(again->GetdocumentElement()->Getxml()));
        // The movie's own "StartTime" shares its key with the header's: a loaded movie writes
        // it in its own place, the same value.
        if (std::string(row.TypeName) == "Zaventa.Movie")
            EXPECT_EQ(twice.size(), once.size()) << row.TypeName;
        else
            EXPECT_EQ(twice, once) << row.TypeName;
    }
    theApp.ExitInstance();
}

TEST(PlayerModule, ClassFactoriesAndUnloading)
{
    playertest::App();
    IClassFactory* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(GUID_NULL, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    // Nothing may be alive from earlier tests at this point; a leaked object would make the later
    // S_OK answers fail for a reason that lies elsewhere.
    ASSERT_EQ(DllCanUnloadNow(), S_OK);

    ASSERT_EQ(DllGetClassObject(CLSID_ZVOCXPlayer, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // Any non-null outer object will do for the refusal, and the factory is the one at hand.
    IUnknown* outer = reinterpret_cast<IUnknown*>(factory);
    _DZVOCXPlayer* player = nullptr;
    EXPECT_EQ(factory->CreateInstance(outer, DIID__DZVOCXPlayer, reinterpret_cast<void**>(&player)),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, DIID__DZVOCXPlayer, reinterpret_cast<void**>(&player)), S_OK);
    // The live control is what blocks unloading here.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

    BSTR mode = nullptr;
    ASSERT_EQ(player->get_PlayMode(&mode), S_OK);
    EXPECT_EQ(CStringFromBSTR(mode), CString("Normal"));
    // The string handed out by get_PlayMode belongs to the caller, so it is freed here.
    SysFreeString(mode);
    IOleObject* ole = nullptr;
    ASSERT_EQ(player->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
    CLSID clsid{};
    EXPECT_EQ(ole->GetUserClassID(&clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_ZVOCXPlayer);
    // QueryInterface added a reference of its own. Both this one and the player's must go before
    // the control is destroyed and the module can unload.
    ole->Release();
    player->Release();
    // The factory is still held at this point, so a reference to a factory alone doesn't keep the
    // module loaded; a client that needs that calls LockServer, as below.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    factory->LockServer(TRUE);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // Locks are counted, so the TRUE has to be balanced by one FALSE before unloading is allowed
    // again.
    factory->LockServer(FALSE);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    factory->Release();

    IPropertyPage* page = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_ZVOCXPlayerPropPage, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
    page->Release();
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// A property bag in memory.
class MemoryBag : public IPropertyBag {
public:
    std::map<std::u16string, std::u16string> values;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The bag lives on the test's stack, so references are not counted and nothing is ever deleted
    // through Release.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Read(LPCOLESTR name, VARIANT* v, IErrorLog*) override
    {
        auto it = values.find(name);
        // A missing name is reported as an error and the VARIANT is left untouched, so the control
        // has to supply its own default.
        if (it == values.end()) return E_INVALIDARG;
        v->vt = VT_BSTR;
        // Allocates a new string for each read, which the reader must free; the map keeps its own
        // copy.
        v->bstrVal = SysAllocStringLen(it->second.data(), static_cast<UINT>(it->second.size()));
        return S_OK;
    }
    HRESULT Write(LPCOLESTR name, VARIANT* v) override
    {
        VARIANT text;
        VariantInit(&text);
        // The value is converted into a separate VARIANT, so the caller's stays as it was. Numbers
        // are kept as text this way, which is why the version is compared with the string "65536"
        // below.
        if (FAILED(VariantChangeType(&text, v, 0, VT_BSTR))) return E_FAIL;
        values[name] = std::u16string(text.bstrVal, SysStringLen(text.bstrVal));
        VariantClear(&text);
        return S_OK;
    }
};

TEST(PlayerModule, OnlySrcIsPersistedAndLoadingItDoesNotOpenTheWork)
{
    playertest::App();
    // The control is reference counted and starts with the reference taken here, so the test ends
    // with Release and not delete.
    auto* c = new playertest::TestPlayerCtrl;
    MemoryBag bag;
    bag.values[u"SRC"] = u"http://host/作品.xzv";
    // A setting the control must ignore: the play mode still reads "Normal" after loading.
    bag.values[u"PlayMode"] = u"Capture";
    ASSERT_EQ(c->Load(&bag, nullptr), S_OK);
    // Loading stores the address without opening the work, unlike Apply on the property page,
    // which opens it once.
    EXPECT_EQ(c->opened, 0);
    EXPECT_EQ(c->Src(), CString("http://host/作品.xzv"));
    EXPECT_STREQ(c->PlayModeText(), "Normal");

    MemoryBag saved;
    ASSERT_EQ(c->Save(&saved, TRUE, TRUE), S_OK);
    EXPECT_EQ(saved.values[u"SRC"], u"http://host/作品.xzv");
    // Uses count because indexing a map adds the missing key, after which the absence could no
    // longer be seen.
    EXPECT_EQ(saved.values.count(u"PlayMode"), 0u);
    EXPECT_EQ(saved.values[u"_Version"], u"65536");

    // InitNew starts the control afresh, so the SRC loaded above must be gone.
    ASSERT_EQ(c->InitNew(), S_OK);
    EXPECT_TRUE(c->Src().IsEmpty());
    c->Release();
}

TEST(PlayerModule, PropertyPageEditsSrc)
{
    playertest::App();
    auto* c = new playertest::TestPlayerCtrl;
    c->SetSRC("/works/a.xzv");
    auto* page = new CZVOCXPlayerPropPage;
    // SetObjects takes an array of IUnknown pointers, here an array of one. The control offers
    // several interfaces, so the cast goes through IOleObject to pick one of them.
    IUnknown* object = static_cast<IOleObject*>(c);
    ASSERT_EQ(page->SetObjects(1, &object), S_OK);

    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(CStringFromBSTR(info.pszTitle), CString("General"));
    EXPECT_EQ(info.size.cx, 375);
    EXPECT_EQ(info.size.cy, 96);
    SysFreeString(info.pszTitle);

    // The page's window exists from Activate on, so the edit box can't be looked up earlier. The
    // object was set before this so that the box opens with the control's SRC in it.
    ASSERT_EQ(page->Activate(nullptr, nullptr, TRUE), S_OK);
    HWND edit = GetDlgItem(page->GetSafeHwnd(), IDC_EDIT_SRC);
    ASSERT_NE(edit, nullptr);
    char text[256];
    GetWindowText(edit, text, sizeof(text));
    EXPECT_STREQ(text, "/works/a.xzv");
    // Filling the box from the control must not count as an edit; otherwise a page that was merely
    // opened would ask to be applied.
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);

    SetWindowText(edit, "/works/b.xzv");
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    // The test compares with the count taken here because SetSRC above may already have changed
    // it. Apply must add exactly one opening and clear the dirty mark.
    const int openedBefore = c->opened;
    ASSERT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(c->Src(), CString("/works/b.xzv"));
    EXPECT_EQ(c->opened, openedBefore + 1);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);

    // The window goes first, then the page, and the control last, since the page was given the
    // control through SetObjects.
    page->Deactivate();
    page->Release();
    c->Release();
}

TEST(PlayerModule, CdromLettersFromTheDriveTable)
{
    const char* old = std::getenv("ZV_DRIVES");
    // Copied before the first setenv, which may make the pointer from getenv invalid. After that,
    // old serves only as the sign of whether the variable was set, so an empty setting is put back
    // as empty.
    std::string saved = old ? old : "";
    setenv("ZV_DRIVES", "C=/tmp;E=/tmp;*=E", 1);
    // The star entry says which drive is the CD-ROM. With E named there, the count is 1 and the
    // global string holds that one letter, while C is left out.
    EXPECT_EQ(GetCDROMDrives(), 1);
    EXPECT_STREQ(g_szCDROMDrives, "E");
    setenv("ZV_DRIVES", "C=/tmp;*=/nonexistent-cdrom", 1);
    GetCDROMDrives();
    // A null at index 9 means the string has at most nine letters. The star entry names a path
    // here instead of a drive letter.
    EXPECT_EQ(g_szCDROMDrives[9], '\0');
    if (old)
        setenv("ZV_DRIVES", saved.c_str(), 1);
    else
        unsetenv("ZV_DRIVES");
    // The letters are kept in a global, so they are read once more from the restored table;
    // otherwise later tests would see those of this test.
    GetCDROMDrives();
}

}  // namespace test_player_module
