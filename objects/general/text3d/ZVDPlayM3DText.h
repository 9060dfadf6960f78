// CZVDPlayM3DText: the play model of a 3D text. OpenGL draws the glyphs into an
// off-screen bitmap twice the object's size; each frame the drawn area is copied into the
// back buffer, opaquely or with black as the transparent colour.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "docmodel/ZVQRBindCallback.h"
#include "platform/picture/plbudget.h"
#include "player/ZVDPlayMObject.h"

class CZVD3DText;
struct HGLRC__;

// The uploaded texture.
struct tag3DTextTexture {
    int width = 0;
    int height = 0;
    unsigned int format = 0;  // GL_RGB
    int components = 0;       // 3
    std::vector<unsigned char> pixels;
    unsigned int name = 0;  // texture object, 0 without one
};

class CZVDPlayM3DText : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    // Length of the animation cycle in frames, and the first display list.
    static constexpr int kCycle = 80;
    static constexpr unsigned int kFirstList = 1000;

    CZVDPlayM3DText();
    ~CZVDPlayM3DText() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    BOOL GetProperty(CString name, double** out) override;
    DWORD GetDrawFlags() override;
    DWORD Tick(DWORD objectTime) override;
    void ObjEnter() override;
    BOOL NeedsRepaint(int kind) override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // Makes the off-screen bitmap, its memory DC and the GL context, then starts the
    // texture's download or builds the glyphs. FALSE when there is no texture moniker
    // (or no context could be made).
    BOOL CreateContext();
    void SetupLights();
    // One display list per character of text (a double-byte character counts once).
    void BuildGlyphs(const CString& text);
    // The end of the texture picture's download.
    void OnTextureLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    // Starts OpenGL ahead of a page's first drawing, for the 3D texts of a work's pages
    // (their texts as the work holds them, UTF-8): makes a bitmap and context for as many
    // as one page holds (one of each bitmap size first; at most the ones deleted contexts
    // are kept for) and draws each text's glyphs, filled and outlined, with one light and
    // with the spot light, so that every context has made its programs and the fonts their
    // glyphs; the next models of those sizes are handed those bitmaps and contexts. Takes
    // a few hundred milliseconds the first time in a process; nothing without 3D text.
    static void WarmUp(const std::vector<std::string>& pages);
    // For a page that may show next: when it has a 3D text, OpenGL's libraries are opened
    // and contexts made ready meanwhile on a thread of their own, once in a process, and
    // the page's texts drawn there once at their sizes and with their lights (without
    // their glyphs), for its models to be handed those bitmaps and contexts.
    static void OpenAheadFor(const std::string& page);
    // For the page after the current one: when it has 3D texts, work that makes their
    // glyphs' outlines on the frame's thread while the current page plays (see
    // CZVOCXPlayerCtrl::AheadWork); none for a page without.
    static std::function<bool(const std::function<bool()>&)> OutlinesAheadFor(const std::string& page);

    CZVD3DText* GetTextData() const;

    WORD m_nBmpWidth;
    WORD m_nBmpHeight;
    IMoniker* m_pMoniker;
    HDC m_hMemDC;
    HGLRC__* m_hGLRC;
    int m_nStep;
    tag3DTextTexture m_texture;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOldBitmap;
    PLBudgetShare m_share;  // the bitmap's and depth buffer's bytes, taken before they are made
    float m_position[4];
    float m_scale[3];
    float m_rotation[3];
    float m_emission[4];
    float m_light0Color[4];
    float m_light0Position[4];
    float m_light1Color[4];
    float m_light1Position[4];
    float m_light1Direction[4];
    int m_nGlyphCount;

private:
    // A current value with its initial value and per-frame step.
    struct Channel {
        float* current;
        const float* initial;
        const float* step;
        int size;
    };
    std::vector<Channel> Channels();
    // Draws the glyphs into the off-screen bitmap's w x h at its top left; false without
    // a context.
    bool Render(int w, int h);
    void ResetToInitial();
    // Some step has a non-zero X, Y or Z.
    bool Animated();
    void MakeTexture(IStream* pStream);
    // The memory DC holding the transparency mask, a monochrome bitmap of w x h kept from
    // frame to frame while the size stays; null when it cannot be made.
    HDC MaskDC(int w, int h);
    void DeleteMask();

    HDC m_hMaskDC = nullptr;
    HBITMAP m_hMask = nullptr;
    HGDIOBJ m_hOldMask = nullptr;
    int m_nMaskWidth = 0;
    int m_nMaskHeight = 0;
};

// The 3D text's model as owner of its texture's download.
template <>
inline void CZVQRBindCallback<CZVDPlayM3DText>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnTextureLoaded(bSuccess, pStream, m_dwValue);
}
