/*
 * Runs a quiz as a container of child play models and computes its score on demand. The quiz must
 * have its page and control before LoadChildren, which creates each child from XML, initialises it
 * and lets the derived class hook in around that step. Frames, events and clock operations are
 * then relayed to m_children, while clipping and rendering use m_renderList. A request for
 * "GetValue" ends in ComputeScore, where each quiz kind reads the present state of its children
 * and compares it with its data object; no score is stored in between.
 */
#include "objects/general/quiz/ZVDPlayMQuiz.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "docmodel/XMLArchive.h"
#include "objects/general/checkradio/ZVDButtonCheckRadio.h"
#include "objects/general/checkradio/ZVDPlayMButtonCheckRadio.h"
#include "objects/general/edit/ZVDPlayMEdit.h"
#include "objects/general/group/ZVDPlayMGroup.h"
#include "objects/general/quiz/QuizScoring.h"
#include "objects/general/quiz/ZVDQuiz.h"
#include "player/ZVDPlaySceneDoc.h"

namespace {

template <class Call>
void ForEach(const CObList& children, Call call)
{
    CZVDPlayMGroup::RelayToAll(children, call);
}

template <class Call>
BOOL FirstHandler(const CObList& children, Call call)
{
    return CZVDPlayMGroup::RelayToFirstHandler(children, call);
}

// Events that reach every child in order rather than the one under the pointer: object
// enter and exit, timer, path and reset events.
bool IsObjectEvent(int kind) { return kind == 4 || kind == 5 || kind == 9 || (kind >= 22 && kind <= 28); }

}  // namespace

CZVDPlayMQuiz::CZVDPlayMQuiz() : m_dwSpare(0) {}

CZVDPlayMQuiz::~CZVDPlayMQuiz()
{
    // The children are owned through m_children alone; the render list is just emptied.
    ForEach(m_children, [](CZVDPlayMObject* c) { delete c; });
    m_children.RemoveAll();
    m_renderList.RemoveAll();
}

// ---------------------------------------------------------------------------------------
// Children.

void CZVDPlayMQuiz::AddChild(CZVDPlayMObject* child)
{
    if (child) {
        // The page is set first so that the child's Init can already use it.
        child->m_pPage = m_pPage;
        BOOL ok = 0;
        try {
            ok = child->Init(m_pCtrl);
        } catch (...) {
            ok = 0;
        }
        // An Init that throws is treated like one that returns 0, so one bad child does not end
        // the loading of the others.
        if (!ok) {
            delete child;
            child = nullptr;
        }
    }
    m_children.AddTail(child);
}

// For each child the order is PrepareChild, Init, the child's own LoadChildren, then ChildAdded.
// Children that cannot be created or initialised are skipped, and the result is the number of
// those that remain.
int CZVDPlayMQuiz::LoadChildren(IXMLDOMNode* node)
{
    // The page handed over a reference of its own.
    IXMLDOMElementPtr element = node;
    // The smart pointer has its own reference by now, so the one handed over can be given back
    // while the element stays alive.
    if (node) node->Release();
    // 1.
    BeginChildren();
    if (!element || !m_pPage) return static_cast<int>(m_children.GetCount());
    // 2.
    CXMLArchive list;
    list.SetLoadingNode(element);
    int count = 0;
    try {
        count = list.SelectElements("ZaventaObj");
    } catch (...) {
        count = 0;
    }
    // 3.
    struct Created {
        // The callback below captures nothing, so the page, the index and the resulting model
        // travel through its void pointer.
        CZVDPlaySceneDoc* page;
        int index;
        CZVDPlayMObject* model;
    };
    for (int i = 0; i < count; ++i) {
        Created created{m_pPage, i, nullptr};
        IXMLDOMElementPtr childElement;
        try {
            childElement = list.ReadNextElement(&created, [](CXMLArchive& ar, IXMLDOMElement* e, void* data) {
                auto* c = static_cast<Created*>(data);
                c->model = c->page->CreateObjectFromXML(ar, e, c->index);
            });
        } catch (...) {
            childElement = nullptr;
        }
        if (!childElement) continue;
        // This has to precede AddChild, which runs the child's Init.
        if (created.model) PrepareChild(created.model);
        AddChild(created.model);
        // 4.
        auto* child = static_cast<CZVDPlayMObject*>(m_children.GetTail());
        // A null tail is the entry AddChild left for a missing or failed child. It is taken off
        // again because ChildAt uses the entries without a null check.
        if (!child) {
            m_children.RemoveTail();
            continue;
        }
        try {
            // LoadChildren gives back one reference, as this method does at its start, so an extra
            // one is taken for it; childElement keeps its own.
            childElement->AddRef();
            child->LoadChildren(childElement);
        } catch (...) {
            // Its own children stay out; the child itself plays.
        }
        // 5.
        ChildAdded(child);
    }
    // 6.
    return static_cast<int>(m_children.GetCount());
}

CZVDPlayMObject* CZVDPlayMQuiz::ChildAt(POINT point)
{
    // Children added later lie on top, so the walk runs from the tail and the first hit wins.
    for (POSITION pos = m_children.GetTailPosition(); pos;) {
        auto* child = static_cast<CZVDPlayMObject*>(m_children.GetPrev(pos));
        if (child->HitTest(point.x, point.y)) return child;
    }
    return nullptr;
}

tagTextHostInfo* CZVDPlayMQuiz::GetTextHost(POINT* point)
{
    CZVDPlayMObject* child = point ? ChildAt(*point) : nullptr;
    return child ? child->GetTextHost(point) : nullptr;
}

// ---------------------------------------------------------------------------------------
// The frame: the quiz's own clock, then its children's as a group's.

int CZVDPlayMQuiz::UpdateFrame(DWORD pageTime, DWORD frame, tagFrameRegions* regions)
{
    Tick(pageTime);
    // The render list is handed over here together with the children. IntersectClip and Render see
    // that list alone, so they depend on this call having run before them.
    return CZVDPlayMGroup::RelayUpdateFrame(m_children, m_renderList, pageTime, frame, regions);
}

BOOL CZVDPlayMQuiz::IntersectClip(tagFrameRegions* regions)
{
    return CZVDPlayMGroup::RelayIntersectClip(m_renderList, regions);
}

int CZVDPlayMQuiz::Render(DWORD pageTime, DWORD frame, tagFrameRegions* regions)
{
    CZVDPlayMGroup::RelayRender(m_renderList, pageTime, frame, regions);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Lifecycle and clock.

BOOL CZVDPlayMQuiz::Init(CZVOCXPlayerCtrl* control)
{
    // The control is kept for AddChild, which passes it to every child's Init; this must therefore
    // run before LoadChildren.
    m_pCtrl = control;
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

int CZVDPlayMQuiz::Reset()
{
    ForEach(m_children, [](CZVDPlayMObject* c) { c->Reset(); });
    return CZVDPlayMObject::Reset();
}

int CZVDPlayMQuiz::Stop()
{
    // Stop, Resume and TogglePause act on the children alone, whereas Reset and Halt go on to the
    // base class for the quiz itself.
    ForEach(m_children, [](CZVDPlayMObject* c) { c->Stop(); });
    return 0;
}

int CZVDPlayMQuiz::Resume()
{
    ForEach(m_children, [](CZVDPlayMObject* c) { c->Resume(); });
    return 0;
}

int CZVDPlayMQuiz::TogglePause()
{
    ForEach(m_children, [](CZVDPlayMObject* c) { c->TogglePause(); });
    return 0;
}

int CZVDPlayMQuiz::Halt()
{
    ForEach(m_children, [](CZVDPlayMObject* c) { c->Halt(); });
    return CZVDPlayMObject::Halt();
}

// ---------------------------------------------------------------------------------------
// Events, actions and properties.

BOOL CZVDPlayMQuiz::OnEvent(int kind, POINT* point)
{
    // 1.
    if (IsObjectEvent(kind)) {
        // The children's answers are dropped here and for pointer events alike, since step 3
        // supplies the result. An event of another kind that comes without a point reaches no
        // child.
        FirstHandler(m_children, [&](CZVDPlayMObject* c) { return c->OnEvent(kind, point); });
    } else if (point) {
        // 2.
        if (CZVDPlayMObject* child = ChildAt(*point)) child->OnEvent(kind, point);
    }
    // 3.
    return CZVDPlayMObject::OnEvent(kind, point);
}

BOOL CZVDPlayMQuiz::RunSimpleEvent(int event)
{
    return FirstHandler(m_children, [&](CZVDPlayMObject* c) { return c->RunSimpleEvent(event); });
}

BOOL CZVDPlayMQuiz::RunKeyEvent(int key)
{
    // What the children return is ignored and the answer is 0, unlike RunSimpleEvent, which passes
    // on the relay's result.
    ForEach(m_children, [&](CZVDPlayMObject* c) { c->RunKeyEvent(key); });
    return 0;
}

BOOL CZVDPlayMQuiz::OnKey(int key)
{
    ForEach(m_children, [&](CZVDPlayMObject* c) { c->OnKey(key); });
    return 0;
}

// A child may change the name it is given; each gets its own copy.
BOOL CZVDPlayMQuiz::ExecuteMethod(CString name, void** args)
{
    ForEach(m_children, [&](CZVDPlayMObject* c) { c->ExecuteMethod(CString(name), args); });
    return 1;
}

BOOL CZVDPlayMQuiz::GetProperty(CString name, double** out)
{
    // The common properties come first, so "GetValue" is computed only when the base class does
    // not answer that name.
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    if (!out || name.CompareNoCase("GetValue") != 0) return 0;
    // The value is handed out in a malloc block, so whoever receives it has to release it with
    // free.
    auto* value = static_cast<double*>(std::malloc(sizeof(double)));
    if (!value) return 0;
    *value = ComputeScore();
    *out = value;
    return 1;
}

BOOL CZVDPlayMQuiz::HitTest(int x, int y) { return CZVDPlayMObject::HitTest(x, y); }

// Draw paints nothing of the quiz itself, so the flag is added to whatever the base class asks
// for.
DWORD CZVDPlayMQuiz::GetDrawFlags() { return CZVDPlayMObject::GetDrawFlags() | ZVD_DRAW_NEEDS_BENEATH; }

int CZVDPlayMQuiz::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/) { return 2; }

// ---------------------------------------------------------------------------------------
// Single choice: the radios are numbered in load order and share the quiz's cell.

CZVDPlayMQChoice1::CZVDPlayMQChoice1() : m_nRadioCount(0), m_pCurrentRadio(nullptr) {}

// The cast yields null when the model is attached to data of another class; ComputeScore then
// answers 0.
CZVDQChoice1* CZVDPlayMQChoice1::GetQuizData() const { return dynamic_cast<CZVDQChoice1*>(m_pData); }

// Numbering starts again at 1 with each LoadChildren.
void CZVDPlayMQChoice1::BeginChildren() { m_nRadioCount = 0; }

// Given before its Init, the cell keeps the radio out of the page's radio sets: a radio
// saved checked claims the quiz's cell, never one of the page's.
void CZVDPlayMQChoice1::PrepareChild(CZVDPlayMObject* child)
{
    if (auto* radio = dynamic_cast<CZVDPlayMButtonRadio*>(child)) radio->SetCell(&m_pCurrentRadio);
}

void CZVDPlayMQChoice1::ChildAdded(CZVDPlayMObject* child)
{
    auto* radio = dynamic_cast<CZVDPlayMButtonRadio*>(child);
    CZVDButtonRadio* data = radio ? radio->GetRadioData() : nullptr;
    // Children that are not radios use up no number: a radio, a picture and a radio are numbered 1
    // and 2.
    if (!data) return;
    data->ObjectGroup = 1;
    // This replaces any value the radio was loaded with, so the quiz's Answer means a position in
    // load order.
    data->Value = static_cast<UINT>(++m_nRadioCount);
    radio->SetCell(&m_pCurrentRadio);
}

double CZVDPlayMQChoice1::ComputeScore()
{
    CZVDQChoice1* data = GetQuizData();
    CZVDButtonRadio* checked = m_pCurrentRadio ? m_pCurrentRadio->GetRadioData() : nullptr;
    if (!data || !checked) return 0;
    // The UINT is widened so that the comparison is signed; compared as unsigned, an Answer of -1
    // would equal 0xFFFFFFFF. With Answer 2 and Value 10, checking the second radio scores 10.
    return static_cast<long long>(checked->Value) == data->Answer ? data->Value : 0;
}

// ---------------------------------------------------------------------------------------
// Multiple choice and fill-in.

CZVDQChoiceN* CZVDPlayMQChoiceN::GetQuizData() const { return dynamic_cast<CZVDQChoiceN*>(m_pData); }

double CZVDPlayMQChoiceN::ComputeScore()
{
    CZVDQChoiceN* data = GetQuizData();
    if (!data) return 0;
    std::vector<int> shown;
    // Only check buttons are collected, so the first entry is button 1 of the answer text whatever
    // other children stand between them.
    ForEach(m_children, [&](CZVDPlayMObject* c) {
        if (auto* check = dynamic_cast<CZVDPlayMButtonCheck*>(c)) shown.push_back(check->m_nShownState);
    });
    return quiz::ScoreChoiceN(data->Value, data->Answer, data->PerItemValue, shown);
}

CZVDQFillIn* CZVDPlayMQFillIn::GetQuizData() const { return dynamic_cast<CZVDQFillIn*>(m_pData); }

double CZVDPlayMQFillIn::ComputeScore()
{
    CZVDQFillIn* data = GetQuizData();
    if (!data) return 0;
    // 1.
    std::vector<CString> texts;
    // An empty edit box adds an empty text too; leaving it out would shift the numbers of the
    // blanks after it.
    ForEach(m_children, [&](CZVDPlayMObject* c) {
        if (auto* edit = dynamic_cast<CZVDPlayMEdit*>(c)) {
            CString text = edit->TrimText();
            // FindAnswer trims the alternatives but not this text, so the blanks around it must go
            // here.
            texts.push_back(text.Trim());
        }
    });
    // 2, 3.
    return quiz::ScoreFillIn(data->Value, data->AnswerString, data->IsPerItemValue, texts);
}
