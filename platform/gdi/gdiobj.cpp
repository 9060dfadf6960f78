/*
 * Keeps the process-wide table of live GDI objects and implements the handle functions over it. A
 * handle is the object's own address, accepted only while the table lists it. Register enters an
 * object, and DeleteObject or DestroyObject takes it out before freeing it, so the table does not
 * list freed memory.
 */
#include "platform/gdi/gdiobj.h"

#include <mutex>
#include <unordered_set>

#include "platform/gdi/brush.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"

namespace gdi {

namespace {

// Never destroyed: stock objects and objects of static owners outlive every exit path.
struct Table {
    std::mutex mutex;
    std::unordered_set<const Object*> live;
};

Table& TheTable()
{
    static Table* table = new Table;
    return *table;
}

bool IsDcType(DWORD t) { return t == OBJ_DC || t == OBJ_MEMDC; }

}  // namespace

HGDIOBJ Register(Object* object)
{
    if (!object) return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.live.insert(object);
    return object;
}

Object* Lookup(HGDIOBJ handle, DWORD type)
{
    if (!handle) return nullptr;
    Object* object = static_cast<Object*>(handle);
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        // Membership is tested before the object is touched, since a stale handle may point at
        // freed memory.
        if (t.live.find(object) == t.live.end()) return nullptr;
    }
    if (type == 0 || object->Type() == type) return object;
    // A request for OBJ_DC also accepts a memory context, but not the other way round.
    if (type == OBJ_DC && IsDcType(object->Type())) return object;
    return nullptr;
}

namespace {

bool Unregister(Object* object)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Of two threads deleting the same object, one alone sees 1 and goes on to free it.
    return t.live.erase(object) == 1;
}

}  // namespace

}  // namespace gdi

HGDIOBJ GetStockObject(int index)
{
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return gdi::StockBrush(index);
    if (index >= WHITE_PEN && index <= NULL_PEN) return gdi::StockPen(index);
    switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        return gdi::StockFont(index);
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    gdi::Object* o = gdi::Lookup(object);
    if (!o) return FALSE;
    // Device contexts go through DeleteDC.
    if (o->Type() == OBJ_DC || o->Type() == OBJ_MEMDC) return FALSE;
    // Tested before holders, so deleting a stock object succeeds even while it is selected.
    if (o->IsStock()) return TRUE;
    if (o->holders > 0) return FALSE;
    if (!gdi::Unregister(o)) return FALSE;
    delete o;
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(object);
    // Values 1 to 31 are system colour handles, not addresses, so BrushOf resolves them.
    if (value >= 1 && value <= 31) return gdi::BrushOf(static_cast<HBRUSH>(object)) ? OBJ_BRUSH : 0;
    gdi::Object* o = gdi::Lookup(object);
    return o ? o->Type() : 0;
}

int GetObject(HGDIOBJ object, int size, LPVOID buffer)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(object);
    gdi::Object* o = (value >= 1 && value <= 31) ? gdi::BrushOf(static_cast<HBRUSH>(object)) : gdi::Lookup(object);
    if (!o || size < 0) return 0;
    return o->Describe(size, buffer);
}

namespace gdi {
// Used by DeleteDC: a context is not an ordinary object for DeleteObject.
bool DestroyObject(Object* object)
{
    // Neither the stock mark nor holders is checked here, so that is left to the caller. Null
    // gives false, as Register never enters it.
    if (!Unregister(object)) return false;
    delete object;
    return true;
}
}  // namespace gdi
