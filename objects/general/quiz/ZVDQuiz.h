// Data classes of the quizzes: single choice, multiple choice and fill-in. Each holds its
// full score and its answer; the answer items are child objects of the quiz's element.
#pragma once

#include "docmodel/ZVDObjData.h"
#include "platform/mfc/CArray.h"

// {D627023C-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDQChoice1;
// {D627023D-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDQChoiceN;
// {D627023B-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDQFillIn;

// What the three share: the full score, the rows, and the header and type stamp around
// the own keys.
class CZVDQuizData : public CZVDObjData {
public:
    // The common rows; the common properties and "GetValue".
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither.
    BOOL LoadXML(IXMLDOMElement* node) override;
    BOOL SaveXML(IXMLDOMElement* node) override;

    int Value;  // the full score

protected:
    CZVDQuizData(const char* name, const char* typeName, const CLSID& clsid);
    // "Value" and the kind's own keys, in the order of the file.
    virtual void ExchangeOwnKeys(CXMLArchive& ar) = 0;

private:
    const char* m_typeName;
    const CLSID& m_clsid;
};

class CZVDQChoice1 : public CZVDQuizData {
public:
    CZVDQChoice1();
    CZVDPlayMObject* CreatePlayModel() override;
    static CZVDObjData* Create();

    int Answer;  // the Value of the right radio (radios numbered 1, 2, ... in load order)

protected:
    void ExchangeOwnKeys(CXMLArchive& ar) override;
};

class CZVDQChoiceN : public CZVDQuizData {
public:
    CZVDQChoiceN();
    CZVDPlayMObject* CreatePlayModel() override;
    static CZVDObjData* Create();

    CString Answer;    // positions of the check buttons to check, split by ",", ";" or " "
    int PerItemValue;  // non-zero: a part of the score for each right button

protected:
    void ExchangeOwnKeys(CXMLArchive& ar) override;
};

class CZVDQFillIn : public CZVDQuizData {
public:
    CZVDQFillIn();
    CZVDPlayMObject* CreatePlayModel() override;
    static CZVDObjData* Create();

    CStringArray AnswerString;  // one line per entry: blanks "=" answers
    int IsPerItemValue;         // non-zero: a part of the score for each right blank

protected:
    void ExchangeOwnKeys(CXMLArchive& ar) override;
};

// Enters the three quizzes' create functions into the type registry; the entries filled.
int ZVDRegisterQuizTypes();
