// Play models of the quizzes. A quiz holds its answer items (and any other objects) as
// children that live only in it; it relays frames, events, clock operations and actions
// to them much as a run-time group does, and scores their answers for "GetValue".
#pragma once

#include "platform/mfc/CList.h"
#include "platform/mfc/CString.h"
#include "player/ZVDPlayMObject.h"

class CZVDPlayMButtonRadio;
class CZVDQChoice1;
class CZVDQChoiceN;
class CZVDQFillIn;

class CZVDPlayMQuiz : public CZVDPlayMObject {
public:
    // Deletes the children.
    ~CZVDPlayMQuiz() override;

    // The text host of the child under the point; an edit box there takes the keyboard.
    tagTextHostInfo* GetTextHost(POINT* point) override;
    // Creates the children from the quiz's child "ZaventaObj" elements; their number.
    int LoadChildren(IXMLDOMNode* element) override;
    // The quiz's own clock, then the group's relay over the children.
    int UpdateFrame(DWORD pageTime, DWORD frame, tagFrameRegions* regions) override;
    BOOL IntersectClip(tagFrameRegions* regions) override;
    int Render(DWORD pageTime, DWORD frame, tagFrameRegions* regions) override;
    // Keeps the control; waiting. Rectangle, visibility and timing come from Reset.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // Object events to the children in order, pointer events to the child under the
    // point; then the quiz's own handling, whose answer is the answer.
    BOOL OnEvent(int kind, POINT* point) override;
    int Reset() override;
    int Stop() override;
    int Resume() override;
    int TogglePause() override;
    int Halt() override;
    // Every child gets the action; the quiz itself none. 1.
    BOOL ExecuteMethod(CString name, void** args) override;
    // The common properties, then "GetValue": the score, computed now.
    BOOL GetProperty(CString name, double** out) override;
    BOOL RunSimpleEvent(int event) override;
    BOOL RunKeyEvent(int key) override;
    BOOL OnKey(int key) override;
    BOOL HitTest(int x, int y) override;
    DWORD GetDrawFlags() override;
    // Nothing of its own; 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The child joins the quiz's page and is initialised; one that fails is deleted and
    // a null entry stands for it.
    void AddChild(CZVDPlayMObject* child);
    // The topmost child that takes the point.
    CZVDPlayMObject* ChildAt(POINT point);
    // The score of the children's present answers.
    virtual double ComputeScore() = 0;

    const CObList& GetChildren() const { return m_children; }

protected:
    CZVDPlayMQuiz();
    // Hooks of LoadChildren: before the first child, before a child's Init, and after a
    // child was added.
    virtual void BeginChildren() {}
    virtual void PrepareChild(CZVDPlayMObject* /*child*/) {}
    virtual void ChildAdded(CZVDPlayMObject* /*child*/) {}

    CString m_strSpare;
    DWORD m_dwSpare;
    CObList m_children;
    CObList m_renderList;
};

class CZVDPlayMQChoice1 : public CZVDPlayMQuiz {
public:
    CZVDPlayMQChoice1();
    // Value when the checked radio's value is the answer, else 0.
    double ComputeScore() override;
    CZVDQChoice1* GetQuizData() const;

    int m_nRadioCount;
    CZVDPlayMButtonRadio* m_pCurrentRadio;  // the cell the quiz's radios share

protected:
    void BeginChildren() override;
    void PrepareChild(CZVDPlayMObject* child) override;
    void ChildAdded(CZVDPlayMObject* child) override;
};

class CZVDPlayMQChoiceN : public CZVDPlayMQuiz {
public:
    double ComputeScore() override;
    CZVDQChoiceN* GetQuizData() const;
};

class CZVDPlayMQFillIn : public CZVDPlayMQuiz {
public:
    // The answer lines against the edit boxes' trimmed texts.
    double ComputeScore() override;
    CZVDQFillIn* GetQuizData() const;
};
