// Fonts (HFONT) made from LOGFONT records. Face names are GBK bytes; the faces that works
// name are mapped to installed ones by the fontconfig file kept beside this code
// (fonts.conf: 宋体 to a Song face, 黑体, 楷体_GB2312, the Latin core faces, Symbol).
#pragma once

#include <memory>

#include "platform/gdi/gdiobj.h"

class QFont;
class QFontMetrics;
class QString;

#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136

#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// The 8-bit font record (60 bytes).
struct LOGFONTA {
    LONG lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: default
    LONG lfWidth;   // average character width, 0 for the face's own
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];  // GBK, zero-terminated
};
typedef LOGFONTA LOGFONT;
typedef LOGFONT* LPLOGFONT;
static_assert(sizeof(LOGFONTA) == 60, "LOGFONT is the 60-byte record");

HFONT CreateFontIndirect(const LOGFONT* log);
inline HFONT CreateFontIndirectA(const LOGFONT* log) { return CreateFontIndirect(log); }
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR face);

namespace gdi {

class Font : public Object {
public:
    explicit Font(const LOGFONT& log);
    ~Font() override;

    const LOGFONT& Log() const { return log_; }
    int Describe(int size, void* buffer) const override;

    // The Qt font, sized and styled from the record; needs a Qt GUI application.
    const QFont& QtFont() const;
    const QFontMetrics& Metrics() const;
    // Text bytes as characters: GBK, or the symbol encoding for a symbol font (the face
    // "Symbol" or the symbol character set), whose letters are Greek (p is pi).
    QString Decode(const char* text, size_t length) const;
    bool IsSymbol() const;

private:
    void Resolve() const;

    LOGFONT log_;
    mutable std::unique_ptr<QFont> font_;
    mutable std::unique_ptr<QFontMetrics> metrics_;
};

HFONT StockFont(int index);

// True when fonts can be made (a Qt GUI application exists).
bool FontsAvailable();

// The Qt family name a face name asks for (GBK bytes); an empty face picks one by the
// pitch and family bits, as the platform's font mapper does.
QString FamilyForFace(const char* face, BYTE pitchAndFamily);

// Points fontconfig at the face map kept in the repository unless FONTCONFIG_FILE is
// already set. Call before the Qt GUI application is made.
void PrepareFontMap();

// Loads the font database and the faces works use most (the Song face and Arial), and the
// fonts added below, which the process's first text would otherwise wait for; nothing
// without a GUI application.
void WarmFonts();
// A font that objects draw with unless a work says otherwise, made ready by WarmFonts (the
// same font added again is kept once; at most 16).
void AddFontToWarm(const LOGFONT& log);
// Makes that font ready on this thread now: its face, its size and, for Chinese text, the
// faces it falls back on.
void WarmFont(const LOGFONT& log);

}  // namespace gdi
