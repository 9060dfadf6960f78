#include "converter/MaterialReference.h"

#include <cstring>

#include "converter/MaterialBaseList.h"
#include "platform/text/codepage.h"

namespace conv {

namespace {
const char kLibraryScheme[] = "OLEBase://";
const char kOwnLibrary[] = "OLEBase://*;";

struct KindExt {
    int kind;
    const char* ext;
};
// Extensions must be in lower case and without the dot, as they are compared exactly with the
// result of LowerExtension.
const KindExt kKindByExt[] = {
    {0, "flc"},  {1, "mid"},  {1, "wav"},  {1, "midi"}, {2, "mp3"},  {2, "wma"},  {3, "gif"},
    {3, "bmp"},  {3, "jpg"},  {3, "wmf"},  {3, "jpeg"}, {3, "pcx"},  {3, "png"},  {3, "tif"},
    {3, "exif"}, {3, "tiff"}, {3, "emf"},  {4, "avi"},  {4, "dat"},  {4, "m1v"},  {4, "mpeg"},
    {4, "mpg"},  {4, "mpm"},  {6, "swf"},  {7, "txt"},  {7, "rtf"},
};
const int kKindOther = 11;
const int kRefNoSubKind = 999;

// Text after the last '.', lower-cased; pos receives the '.' position (-1 when none).
CString LowerExtension(const CString& path, int& pos)
{
    pos = path.ReverseFind('.');
    if (pos < 0) return CString();
    std::string ext = path.Mid(pos + 1).str();
    text::MakeLower(ext);
    return CString(ext);
}
}  // namespace

int ReverseFindBackslash(const CString& s)
{
    int last = -1;
    const char* p = s.GetString();
    size_t len = static_cast<size_t>(s.GetLength());
    for (size_t i = 0; i < len; i += text::CharLength(p, i, len)) {
        if (p[i] == '\\') last = static_cast<int>(i);
    }
    return last;
}

int FindBackslash(const CString& s)
{
    const char* p = s.GetString();
    size_t len = static_cast<size_t>(s.GetLength());
    for (size_t i = 0; i < len; i += text::CharLength(p, i, len)) {
        if (p[i] == '\\') return static_cast<int>(i);
    }
    return -1;
}

BOOL SplitMaterialName(const CString& name, CString& libraryName, CString& itemPath)
{
    // "Lib\a\b.bmp" gives "Lib" and "a\b.bmp". A name without a backslash, or with nothing after
    // its first one, is refused and leaves both outputs untouched.
    int pos = FindBackslash(name);
    if (pos < 0 || pos == name.GetLength() - 1) return FALSE;
    libraryName = name.Left(pos);
    itemPath = name.Mid(pos + 1);
    return TRUE;
}

BOOL FindMaterialBasePath(const CString& libraryName, CString& path)
{
    return TheMaterialBaseList().FindPathByName(libraryName, path);
}

BOOL MakeMaterialReference(const CString& oldRef, int sourceKind, CString& newRef)
{
    switch (sourceKind) {
    case 0:
        newRef = oldRef;
        return TRUE;
    case 1: {
        CString library, item, path;
        if (!SplitMaterialName(oldRef, library, item) || !FindMaterialBasePath(library, path)) {
            newRef.Empty();
            return FALSE;
        }
        newRef = CString(kLibraryScheme) + path + ";" + item;
        return TRUE;
    }
    case 2:
        newRef = CString(kOwnLibrary) + oldRef;
        return TRUE;
    default:
        newRef.Empty();
        return FALSE;
    }
}

int GetMaterialKindByExt(const CString& path)
{
    int dot = 0;
    CString ext = LowerExtension(path, dot);
    // A dot at position 0 or before the last backslash starts no extension: "a.b\c" has its dot at
    // 1 and its backslash at 3, so the result is 11.
    if (dot <= 0 || ReverseFindBackslash(path) > dot) return kKindOther;
    for (const KindExt& k : kKindByExt) {
        if (ext == k.ext) return k.kind;
    }
    return kKindOther;
}

int GetTextFileSubKind(const CString& path)
{
    int dot = 0;
    CString ext = LowerExtension(path, dot);
    if (ext == "txt") return 1;
    if (ext == "rtf") return 2;
    return kRefNoSubKind;
}

int GetSoundFileSubKind(const CString& path)
{
    int dot = 0;
    CString ext = LowerExtension(path, dot);
    if (dot < 0) return kRefNoSubKind;
    if (ext == "wav") return 0;
    if (ext == "mid" || ext == "midi" || ext == "rmi") return 1;
    return kRefNoSubKind;
}

BOOL ResolveWorkRelativePath(CString&) { return FALSE; }
BOOL MakeWorkRelativePath(CString&) { return FALSE; }

}  // namespace conv
