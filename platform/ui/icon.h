// Icons: loaded from a module's resources (or the system's), drawn into device contexts,
// taken apart into colour and mask bitmaps and made from them.
#pragma once

#include "platform/ui/handles.h"
#include "platform/ui/resource.h"

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_ERROR MAKEINTRESOURCE(32513)
#define IDI_HAND IDI_ERROR
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_WARNING MAKEINTRESOURCE(32515)
#define IDI_EXCLAMATION IDI_WARNING
#define IDI_INFORMATION MAKEINTRESOURCE(32516)
#define IDI_ASTERISK IDI_INFORMATION

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR 0x0000u
#define LR_DEFAULTSIZE 0x0040u
#define LR_SHARED 0x8000u

#define DI_MASK 0x0001u
#define DI_IMAGE 0x0002u
#define DI_NORMAL 0x0003u
#define DI_DEFAULTSIZE 0x0008u

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;   // white where the icon is transparent, black where it shows
    HBITMAP hbmColor;  // 32-bit colour pixels
};
typedef ICONINFO* PICONINFO;

// A shared icon at the standard size (32 by 32): the module's icon resource of that name,
// or with no instance the system's icon. Never destroyed by the caller.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
// IMAGE_ICON only: the icon resource at cx by cy (0 with LR_DEFAULTSIZE: the standard
// size, 0 without it: the size the resource has), the caller's own unless LR_SHARED.
HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
// Shared icons stay (TRUE); FALSE for what is not an icon.
BOOL DestroyIcon(HICON icon);
HICON CopyIcon(HICON icon);
// At the icon's own size, through its transparency.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// cx, cy 0: the icon's size (DI_DEFAULTSIZE: the standard size). A background brush
// makes the drawing opaque over that brush.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH background, UINT flags);
// DrawState of icons: DSS_DISABLED draws the icon's shape embossed in the highlight and
// shadow colours, as disabled controls show their pictures.
#define DST_ICON 0x0003u
#define DSS_NORMAL 0x0000u
#define DSS_DISABLED 0x0020u
typedef BOOL (*DRAWSTATEPROC)(HDC dc, LPARAM data, WPARAM wData, int cx, int cy);
BOOL DrawState(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y, int cx, int cy,
               UINT flags);

// New colour and mask bitmaps of the icon, owned by the caller.
BOOL GetIconInfo(HICON icon, PICONINFO info);
// An icon from a colour bitmap and a mask (white transparent); the bitmaps stay the caller's.
HICON CreateIconIndirect(PICONINFO info);
