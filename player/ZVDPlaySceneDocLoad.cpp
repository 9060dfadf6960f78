// Loading a page from its "ZaventaScene" element, and its background picture.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "platform/com/comerror.h"
#include "player/Blit.h"
#include "player/PicDecoder.h"
#include "player/ZVDPlayMAniPath.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

const char kGroupNameFormat[] = "组对象%d";
const char kObjectElement[] = "ZaventaObj";
const char kHeaderElement[] = "SceneInfo";

// The element leaves the page when asked (a model that keeps it holds it still).
void DropObjectElement(IXMLDOMElement* page, IXMLDOMElement* element, BOOL drop)
{
    if (!drop) return;
    IXMLDOMNodePtr removed;
    page->raw_removeChild(element, &removed);
}

// Decodes the picture of the stream into bmp; FALSE when it is not one. The name lets a
// metafile be told by its extension.
BOOL DecodePicture(IStream* stream, const CString& name, PLBmp* bmp)
{
    try {
        GetPicDecoder().MakeBmpFromStream(stream, name, bmp, 32, nullptr);
    } catch (...) {
        bmp->Empty();
        return FALSE;
    }
    return !bmp->IsEmpty();
}

// The picture stretched over width by height (its own alpha kept: the new bitmap's is 0),
// or tiled from the top-left corner.
BOOL StretchPicture(PLBmp* dst, PLBmp* src, int width, int height)
{
    dst->Create(width, height, 32, src->HasAlpha());
    RECT target{0, 0, width, height};
    const int kSourceAlpha = 1;
    return StretchBlitBitmap(dst, &target, src, nullptr, FALSE, 0, nullptr, kSourceAlpha) == 0;
}

BOOL TilePicture(PLBmp* dst, PLBmp* src, int width, int height)
{
    dst->Create(width, height, 32, src->HasAlpha());
    for (int y = 0; y < height; y += src->GetHeight())
        for (int x = 0; x < width; x += src->GetWidth()) BlitBitmap(dst, x, y, src, nullptr, FALSE, 0, nullptr, 0);
    return TRUE;
}

// New 32-bit bitmap of that size, or none.
PLDIBSection* NewImage(int width, int height)
{
    if (width <= 0 || height <= 0) return nullptr;
    auto* image = new PLDIBSection;
    try {
        image->Create(width, height, 32);
    } catch (...) {
        delete image;
        return nullptr;
    }
    return image;
}

// What a colour background looks like: pages that agree on it share one image.
struct BackgroundLook {
    UINT style;
    COLORREF first, second;
    LONG width, height;
    bool operator==(const BackgroundLook& o) const
    {
        return style == o.style && first == o.first && second == o.second && width == o.width && height == o.height;
    }
};

BackgroundLook LookOf(const CSceneInfo& info, SIZE view)
{
    // Only the colours the style paints tell backgrounds apart.
    const UINT style = info.ColorFillStyle <= 5 ? info.ColorFillStyle : 6;
    const COLORREF first = style <= 5 ? info.BkColor1 & 0xFFFFFF : 0;
    const COLORREF second = style <= 4 ? info.BkColor2 & 0xFFFFFF : 0;
    return BackgroundLook{style, first, second, view.cx, view.cy};
}

// The colour backgrounds that pages show, each kept while a page holds it; painted is set
// once its pixels are all there (the thread that paints ahead may still be at it).
struct SharedBackground {
    BackgroundLook look;
    std::weak_ptr<PLDIBSection> image;
    std::shared_future<void> painted;
};

// Both live to the end of the process, as the thread that paints ahead may.
std::mutex& BackgroundLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<SharedBackground>& SharedBackgrounds()
{
    static auto* shared = new std::vector<SharedBackground>;
    return *shared;
}

// The colour background of that header at that size: the one a page of the same look
// holds (once it is painted), or a new one painted here.
std::shared_ptr<PLDIBSection> ColorBackgroundOf(const CSceneInfo& info, SIZE view)
{
    const BackgroundLook look = LookOf(info, view);
    std::shared_ptr<PLDIBSection> image;
    std::shared_future<void> painted;
    std::promise<void> painting;
    {
        std::lock_guard<std::mutex> hold(BackgroundLock());
        std::vector<SharedBackground>& shared = SharedBackgrounds();
        for (auto it = shared.begin(); it != shared.end();) {
            if (!image && it->look == look && (image = it->image.lock())) painted = it->painted;
            it = it->image.expired() ? shared.erase(it) : it + 1;
        }
        if (!image) {
            image.reset(NewImage(view.cx, view.cy));
            if (!image) return nullptr;
            shared.push_back(SharedBackground{look, image, painting.get_future().share()});
        }
    }
    if (painted.valid()) {
        painted.wait();
    } else {
        CZVDPlaySceneDoc::PaintColorBackground(image.get(), info, view.cx, view.cy);
        painting.set_value();
    }
    return image;
}

// Paints backgrounds ahead of the pages that show them on a thread of its own, one at a
// time in the order asked. It lives to the end of the process.
class AheadPainter {
public:
    static AheadPainter& Get()
    {
        static auto* painter = new AheadPainter;
        return *painter;
    }

    // False when no thread could be had.
    bool Queue(std::function<void()> job)
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!started_) {
            try {
                std::thread([this] { Run(); }).detach();
            } catch (const std::system_error&) {
                return false;
            }
            started_ = true;
        }
        jobs_.push_back(std::move(job));
        wake_.notify_one();
        return true;
    }

    void WaitIdle()
    {
        std::unique_lock<std::mutex> hold(lock_);
        idle_.wait(hold, [this] { return jobs_.empty() && !busy_; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [this] { return !jobs_.empty(); });
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            hold.unlock();
            job();
            job = nullptr;
            hold.lock();
            busy_ = false;
            if (jobs_.empty()) idle_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    bool started_ = false, busy_ = false;
};

// What a background painted ahead keeps alive.
struct BackgroundAhead {
    std::shared_ptr<PLDIBSection> image;
};

// The two backgrounds shown last are kept a while longer, as a reader goes back and forth
// between two pages; not one larger than a large screen's.
void KeepRecentBackground(const std::shared_ptr<PLDIBSection>& image)
{
    const long long kLargestKept = 2560LL * 1600 * 4;
    static std::shared_ptr<PLDIBSection> recent[2];
    if (recent[0] == image) return;
    const long long bytes = static_cast<long long>(image->GetWidth()) * image->GetHeight() * 4;
    recent[1] = std::move(recent[0]);
    recent[0] = bytes <= kLargestKept ? image : nullptr;
}

}  // namespace

void CZVDPlaySceneDoc::BeginLoad(IXMLDOMElement* page)
{
    // 1, 2.
    m_pPageElement = page;
    DeleteContents();
}

void CZVDPlaySceneDoc::LoadHeader(IXMLDOMElement* header)
{
    try {
        m_sceneInfo.LoadXML(header);
    } catch (const _com_error&) {
        // A header the DOM cannot read leaves the defaults.
    }
}

void CZVDPlaySceneDoc::LoadObjectElement(IXMLDOMElement* element, int index)
{
    CZVDPlayMObject* created = nullptr;
    try {
        CXMLArchive ar;
        ar.SetLoadingNode(element);
        created = CreateObjectFromXML(ar, element, index);
    } catch (...) {
        created = nullptr;
    }
    AddObject(created);

    auto* model = m_objects.IsEmpty() ? nullptr : static_cast<CZVDPlayMObject*>(m_objects.GetTail());
    if (!model) {
        if (!m_objects.IsEmpty()) m_objects.RemoveTail();
        return;
    }
    try {
        // The model takes a reference of its own.
        element->AddRef();
        model->LoadChildren(element);
    } catch (...) {
        // Children that fail to load stay out; the object itself plays.
    }
    if (dynamic_cast<CZVDPlayMAniPath*>(model)) {
        m_objects.RemoveTail();
        m_pathObjects.AddTail(model);
    } else if (int number = model->GetGroupName()) {
        if (CZVDPlayMObject* group = FindOrCreateGroup(number)) {
            m_objects.RemoveAt(m_objects.Find(model));
            if (SceneGroupLink().AddChild) SceneGroupLink().AddChild(group, model);
            m_groupMembers.AddTail(model);
            m_memberGroups.AddTail(group);
        }
    }
    m_bNameIndexValid = false;
}

BOOL CZVDPlaySceneDoc::LoadXML(IXMLDOMElement* page, BOOL drop)
{
    BeginLoad(page);
    // 3.
    if (!page) return 0;

    // 4.
    try {
        IXMLDOMNodePtr header = page->selectSingleNode(_bstr_t(kHeaderElement));
        IXMLDOMElementPtr headerElement = header;
        if (headerElement) LoadHeader(headerElement);
    } catch (const _com_error&) {
        // A header the DOM cannot read leaves the defaults.
    }

    // 5. Every object element in drawing order; one that fails is left out. The elements
    // are walked one at a time: a list of them all would hold every one until the end.
    IXMLDOMNodePtr next;
    try {
        next = page->GetfirstChild();
    } catch (const _com_error&) {
        next = nullptr;
    }
    for (int i = 0; next;) {
        IXMLDOMElementPtr element;
        try {
            IXMLDOMNodePtr node = next;
            next = node->GetnextSibling();
            element = node;
            if (element && !(element->GetnodeName() == kObjectElement)) element = nullptr;
        } catch (const _com_error&) {
            next = nullptr;
            element = nullptr;
        }
        if (!element) continue;
        LoadObjectElement(element, i++);
        DropObjectElement(page, element, drop);
    }
    return FinishLoad();
}

namespace {

// Makes the page's objects as the parse of its text closes each child of the page.
class PageTextReader final : public IXMLElementSink {
public:
    PageTextReader(std::function<void(IXMLDOMElement*)> header, std::function<void(IXMLDOMElement*, int)> object)
        : header_(std::move(header)), object_(std::move(object))
    {
    }

    BOOL ElementClosed(IXMLDOMElement* element, long depth) override
    {
        if (depth != 2) return FALSE;
        try {
            const _bstr_t name = element->GetnodeName();
            if (name == kObjectElement)
                object_(element, count_++);
            else if (name == kHeaderElement && !headerRead_) {
                headerRead_ = true;
                header_(element);
            }
        } catch (const _com_error&) {
            // An element the DOM cannot read is left out.
        }
        return TRUE;
    }

private:
    std::function<void(IXMLDOMElement*)> header_;
    std::function<void(IXMLDOMElement*, int)> object_;
    int count_ = 0;
    bool headerRead_ = false;
};

}  // namespace

BOOL CZVDPlaySceneDoc::LoadText(IXMLDOMElement* page, const std::string& text)
{
    BeginLoad(page);
    // 3.
    if (!page) return 0;

    // 4, 5. The header comes first in the text; the objects in drawing order.
    IXMLDOMDocumentPtr reading;
    if (SUCCEEDED(reading.CreateInstance(CLSID_DOMDocument)) && reading) {
        PageTextReader reader(
            [this](IXMLDOMElement* header) { LoadHeader(header); },
            [this](IXMLDOMElement* element, int index) { LoadObjectElement(element, index); });
        reading->putref_elementSink(&reader, 2);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        reading->raw_loadFromBuffer(text.data(), text.size(), &loaded);
        reading->putref_elementSink(nullptr, 0);
    }
    return FinishLoad();
}

BOOL CZVDPlaySceneDoc::FinishLoad()
{
    // 6. The background picture; an item of a library arrives inside StartDownload.
    CString picture = m_sceneInfo.BGImage;
    if (m_pBkMoniker) m_pBkMoniker->Release();
    m_pBkMoniker = nullptr;
    if (!picture.IsEmpty()) {
        if (m_pCtrl) {
            m_pCtrl->ResolvePath(picture);
            SetDownloadSite(m_pCtrl->GetWorkDownloadSite());
            SetDownloadGate(m_pCtrl->GetDownloadGate());
        }
        m_pBkMoniker = StartDownload(this, picture, 0);
    }

    // 7. Until a picture arrives the page shows its colours.
    if (!m_pBkImage) {
        m_sharedBkImage = SharedColorBackground();
        m_pBkImage = m_sharedBkImage.get();
        m_transition.pSrc = m_pBkImage;
    }

    // 8.
    delete m_pPageObject;
    m_pPageObject = m_sceneInfo.CreatePageObject();
    return 1;
}

std::shared_ptr<PLDIBSection> CZVDPlaySceneDoc::SharedColorBackground()
{
    std::shared_ptr<PLDIBSection> image = ColorBackgroundOf(m_sceneInfo, GetViewSize());
    if (image) KeepRecentBackground(image);
    return image;
}

std::shared_ptr<void> CZVDPlaySceneDoc::PaintBackgroundAhead(const std::string& page, SIZE view)
{
    // The header comes first in a page's text, right after the page element's start.
    static const std::string open = std::string("<") + kHeaderElement;
    static const std::string close = std::string("</") + kHeaderElement + ">";
    const size_t start = page.find('>') + 1;
    if (start == 0 || page.compare(start, open.size(), open) != 0 || page.size() <= start + open.size() ||
        (page[start + open.size()] != '>' && page[start + open.size()] != ' '))
        return nullptr;
    const size_t end = page.find(close, start);
    if (end == std::string::npos || view.cx <= 0 || view.cy <= 0) return nullptr;
    auto ahead = std::make_shared<BackgroundAhead>();
    std::weak_ptr<BackgroundAhead> wanted = ahead;
    const bool queued = AheadPainter::Get().Queue([header = page.substr(start, end + close.size() - start), view, wanted] {
        const std::shared_ptr<BackgroundAhead> keep = wanted.lock();
        if (!keep) return;
        CSceneInfo info;
        try {
            IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
            if (doc->loadFromBuffer(header.data(), header.size()) != VARIANT_TRUE) return;
            IXMLDOMElementPtr root = doc->GetdocumentElement();
            if (!root) return;
            info.LoadXML(root);
        } catch (const _com_error&) {
            return;
        }
        // A page with a picture shows its colours only until the picture comes.
        if (!info.BGImage.IsEmpty()) return;
        keep->image = ColorBackgroundOf(info, view);
    });
    return queued ? ahead : nullptr;
}

void CZVDPlaySceneDoc::WaitForBackgroundsAhead() { AheadPainter::Get().WaitIdle(); }

void CZVDPlaySceneDoc::ReleaseBackground()
{
    if (m_pBkImage != m_sharedBkImage.get()) delete m_pBkImage;
    m_pBkImage = nullptr;
    m_sharedBkImage.reset();
}

CZVDPlayMObject* CZVDPlaySceneDoc::CreateObjectFromXML(CXMLArchive& ar, IXMLDOMElement* element, int /*index*/)
{
    if (!ar.IsLoading() || !element) return nullptr;
    // 1. By type name, 2. by class id.
    std::unique_ptr<CZVDObjData> data;
    _variant_t stamp = element->getAttribute(_bstr_t("Stamp"));
    if (stamp.vt == VT_BSTR) data.reset(CreateObjectByStamp(CString(static_cast<const char*>(_bstr_t(stamp)))));
    if (!data) {
        _variant_t clsidText = element->getAttribute(_bstr_t("CLSID"));
        CLSID clsid;
        if (clsidText.vt == VT_BSTR &&
            GuidFromString(CString(static_cast<const char*>(_bstr_t(clsidText))), &clsid))
            data.reset(CreateObjectByCLSID(clsid));
    }
    // 3.
    if (!data) return nullptr;
    // 4. Its result is not looked at: what the element lacks keeps the type's defaults.
    data->LoadXML(element);
    // 5. From here on the play model owns the data object.
    CZVDPlayMObject* model = data->CreatePlayModel();
    if (model) data.release();
    return model;
}

void CZVDPlaySceneDoc::AddObject(CZVDPlayMObject* model)
{
    if (model) {
        model->m_pPage = this;
        BOOL ok = FALSE;
        try {
            ok = model->Init(m_pCtrl);
        } catch (...) {
            ok = FALSE;
        }
        if (!ok) {
            delete model;
            model = nullptr;
        }
    }
    m_objects.AddTail(model);
    m_bNameIndexValid = false;
}

CZVDPlayMObject* CZVDPlaySceneDoc::FindOrCreateGroup(int number)
{
    CString name;
    name.Format(kGroupNameFormat, number);
    CZVDPlayMObject* found = FindObject(name);
    if (found && IsGroup(found)) return found;
    return CreateGroup(number);
}

CZVDPlayMObject* CZVDPlaySceneDoc::CreateGroup(int number)
{
    if (!SceneGroupLink().Create) return nullptr;
    CString name;
    name.Format(kGroupNameFormat, number);
    CZVDPlayMObject* group = SceneGroupLink().Create(name);
    if (!group) return nullptr;
    group->m_pPage = this;
    group->Init(m_pCtrl);
    m_objects.AddTail(group);
    m_groups.AddTail(group);
    m_bNameIndexValid = false;
    return group;
}

void CZVDPlaySceneDoc::OnBackgroundLoaded(BOOL ok, IStream* stream, int /*value*/)
{
    // 1. The work's screen, limited to what a bitmap can be.
    SIZE screen = GetScreenSize();
    PLDIBSection* image = NewImage(screen.cx, screen.cy);
    if (!image) {
        screen = GetViewSize();
        image = NewImage(screen.cx, screen.cy);
    }

    RECT placed{0, 0, 0, 0};
    const RECT* exclude = nullptr;
    PLWinBmp picture;
    // 2.
    if (image && ok && stream && DecodePicture(stream, m_sceneInfo.BGImage, &picture)) {
        // 3.
        PLWinBmp styled;
        PLBmp* shown = &picture;
        try {
            if (m_sceneInfo.BGStyle == 2 && StretchPicture(&styled, &picture, screen.cx, screen.cy))
                shown = &styled;
            else if (m_sceneInfo.BGStyle == 1 && TilePicture(&styled, &picture, screen.cx, screen.cy))
                shown = &styled;
        } catch (...) {
            shown = &picture;
        }
        // 4. Centred: the middle of a larger picture, a smaller one in the middle.
        const int pw = shown->GetWidth();
        const int ph = shown->GetHeight();
        RECT part{0, 0, pw, ph};
        int x = 0;
        int y = 0;
        if (screen.cx < pw) {
            part.left = (pw - screen.cx) / 2;
            part.right = part.left + screen.cx;
        } else {
            x = (screen.cx - pw) / 2;
        }
        if (screen.cy < ph) {
            part.top = (ph - screen.cy) / 2;
            part.bottom = part.top + screen.cy;
        } else {
            y = (screen.cy - ph) / 2;
        }
        BlitBitmap(image, x, y, shown, &part, FALSE, 0, nullptr, 0);
        placed = RECT{x, y, x + (part.right - part.left), y + (part.bottom - part.top)};
        exclude = &placed;
        // 5.
        if (m_pCtrl) m_pCtrl->AddPendingRect(placed);
    }
    // 6.
    if (image) PaintColorBackground(image, m_sceneInfo, screen.cx, screen.cy, exclude);

    // 7.
    if (image) {
        ReleaseBackground();
        m_pBkImage = image;
        m_transition.pSrc = m_pBkImage;
        m_transition.rcSrc = RECT{0, 0, image->GetWidth(), image->GetHeight()};
    }
    if (stream) stream->Release();
}
