// GDI objects: handles, the table of live objects, stock objects and the calls that take
// any kind of object (DeleteObject, GetObject, GetObjectType, GetStockObject).
#pragma once

#include <cstdint>

#include "platform/win/types.h"

typedef void* HGDIOBJ;
struct HDC__;
typedef HDC__* HDC;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HPEN__;
typedef HPEN__* HPEN;
struct HFONT__;
typedef HFONT__* HFONT;
struct HRGN__;
typedef HRGN__* HRGN;

#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))
#define CLR_INVALID 0xFFFFFFFFu

// GetObjectType results.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

HGDIOBJ GetStockObject(int index);
// Fails (FALSE) for handles that are not live objects and for objects still selected into
// a device context; stock objects are never deleted (TRUE).
BOOL DeleteObject(HGDIOBJ object);
DWORD GetObjectType(HGDIOBJ object);
// Copies the object's description (BITMAP or DIBSECTION, LOGBRUSH, LOGPEN, LOGFONT) into
// buffer; with no buffer, returns the size needed. Returns the bytes written, 0 on failure.
int GetObject(HGDIOBJ object, int size, LPVOID buffer);
inline int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) { return GetObject(object, size, buffer); }

namespace gdi {

class DeviceContext;

// Base of every GDI object. The handle of an object is its address; the table of live
// objects lets every call refuse handles that were deleted or never made.
class Object {
public:
    explicit Object(DWORD type) : type_(type) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    DWORD Type() const { return type_; }
    bool IsStock() const { return stock_; }
    void MarkStock() { stock_ = true; }

    // GetObject for this kind; size and buffer as the platform call takes them.
    virtual int Describe(int size, void* buffer) const { return 0; }

    // Device contexts (and their saved states) holding this object; a held object is
    // not deleted.
    int holders = 0;
    // The one device context a bitmap may be selected into.
    DeviceContext* owner = nullptr;

protected:
    DWORD type_;

private:
    bool stock_ = false;
};

// Adds a new object to the table and gives its handle; takes ownership.
HGDIOBJ Register(Object* object);
// The live object behind a handle, or null; type 0 accepts any kind. OBJ_DC accepts
// memory device contexts too. Brush handles 1..31 stand for the system colour brushes.
Object* Lookup(HGDIOBJ handle, DWORD type = 0);

// Removes an object from the table and deletes it, whoever holds it (DeleteDC's end of a
// context). False when it was not live.
bool DestroyObject(Object* object);

template <class T>
T* LookupAs(HGDIOBJ handle, DWORD type)
{
    return static_cast<T*>(Lookup(handle, type));
}

inline HGDIOBJ HandleOf(const Object* object) { return const_cast<Object*>(object); }

// A COLORREF as a pixel of a 32-bit surface (0xAARRGGBB); GDI drawing writes alpha 255.
inline uint32_t ColorToPixel(COLORREF c)
{
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace gdi
