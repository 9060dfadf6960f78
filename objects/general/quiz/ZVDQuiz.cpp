/*
 * Keeps the stored side of the three quiz kinds: their worth, their answer and how partial answers
 * count. CZVDQuizData does the shared loading and saving and calls ExchangeOwnKeys, in which each
 * kind names its XML keys once for both directions. The registered create functions make the data
 * objects, and CreatePlayModel pairs each with the play model that scores it.
 */
#include "objects/general/quiz/ZVDQuiz.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "docmodel/ZVDTables.h"
#include "objects/general/quiz/ZVDPlayMQuiz.h"

const CLSID CLSID_ZVDQChoice1 = ZVDClassId(0xD627023C);
const CLSID CLSID_ZVDQChoiceN = ZVDClassId(0xD627023D);
const CLSID CLSID_ZVDQFillIn = ZVDClassId(0xD627023B);

namespace {

const char kChoice1Type[] = "Zaventa.QChoice1";
const char kChoiceNType[] = "Zaventa.QChoiceN";
const char kFillInType[] = "Zaventa.QFillIn";
constexpr int kDefaultValue = 10;

const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    ZVD_DUMMY_ACTION_ROW,
};

// The name in the "GetValue" row is the one CZVDPlayMQuiz::GetProperty answers with the current
// score.
const ZVDPropertyRow kProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    {"GetValue", "取得当前分值", ZVD_PROP_NUMBER},
    ZVD_DUMMY_PROPERTY_ROW,
};

// The archive's mode picks the direction, so a key cannot be read under one name and written under
// another.
void ExchangeInt(CXMLArchive& ar, const char* key, int& value)
{
    if (ar.IsLoading())
        ar.ReadInt(key, value);
    else
        ar.WriteInt(key, value);
}

// Model has to be the class made for this data, because its GetQuizData casts m_pData to one quiz
// kind and a mismatch scores 0. When memory runs out the result is null.
template <class Model>
CZVDPlayMObject* NewModel(CZVDObjData* data)
{
    Model* model = new (std::nothrow) Model;
    if (model) model->m_pData = data;
    return model;
}

}  // namespace

CZVDQuizData::CZVDQuizData(const char* objectName, const char* typeName, const CLSID& clsid)
    : Value(kDefaultValue), m_typeName(typeName), m_clsid(clsid)
{
    name = objectName;
}

BOOL CZVDQuizData::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDQuizData::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDQuizData::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(kProperties, rows, count);
}

BOOL CZVDQuizData::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    // The quiz's own keys are read only after the common part has loaded; a failure there leaves
    // them as they were.
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ExchangeOwnKeys(ar);
    return TRUE;
}

BOOL CZVDQuizData::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    // The stamp carries the same type name under which the create function is registered, which
    // ties the saved element to its class.
    WriteTypeStamp(ar, m_typeName, m_clsid);
    ExchangeOwnKeys(ar);
    return TRUE;
}

// Answer 0 matches no radio, since the play model numbers them from 1.
CZVDQChoice1::CZVDQChoice1() : CZVDQuizData("单选题", kChoice1Type, CLSID_ZVDQChoice1), Answer(0) {}

CZVDObjData* CZVDQChoice1::Create() { return new CZVDQChoice1; }

CZVDPlayMObject* CZVDQChoice1::CreatePlayModel() { return NewModel<CZVDPlayMQChoice1>(this); }

void CZVDQChoice1::ExchangeOwnKeys(CXMLArchive& ar)
{
    ExchangeInt(ar, "Value", Value);
    ExchangeInt(ar, "Answer", Answer);
}

// PerItemValue 0 means all or nothing: the value is granted only when every button is in its
// expected state.
CZVDQChoiceN::CZVDQChoiceN() : CZVDQuizData("多选题", kChoiceNType, CLSID_ZVDQChoiceN), PerItemValue(0) {}

CZVDObjData* CZVDQChoiceN::Create() { return new CZVDQChoiceN; }

CZVDPlayMObject* CZVDQChoiceN::CreatePlayModel() { return NewModel<CZVDPlayMQChoiceN>(this); }

void CZVDQChoiceN::ExchangeOwnKeys(CXMLArchive& ar)
{
    ExchangeInt(ar, "Value", Value);
    if (ar.IsLoading())
        ar.ReadString("Answer", Answer);
    else
        ar.WriteString("Answer", Answer);
    // Any non-zero number turns on scoring by item; the amount itself does not enter the score.
    ExchangeInt(ar, "PerItemValue", PerItemValue);
}

CZVDQFillIn::CZVDQFillIn() : CZVDQuizData("填空题", kFillInType, CLSID_ZVDQFillIn), IsPerItemValue(0) {}

CZVDObjData* CZVDQFillIn::Create() { return new CZVDQFillIn; }

CZVDPlayMObject* CZVDQFillIn::CreatePlayModel() { return NewModel<CZVDPlayMQFillIn>(this); }

void CZVDQFillIn::ExchangeOwnKeys(CXMLArchive& ar)
{
    ExchangeInt(ar, "Value", Value);
    // Each string is one answer line such as "1|2=cat/kitten|dog", with blank numbers before the
    // "=" and the accepted entries after it.
    if (ar.IsLoading())
        ar.ReadStringArray("AnswerString", AnswerString);
    else
        ar.WriteStringArray("AnswerString", AnswerString);
    ExchangeInt(ar, "IsPerItemValue", IsPerItemValue);
}

int ZVDRegisterQuizTypes()
{
    // The three results are added up, so the caller gets one total for all quiz kinds.
    return ZVDRegisterCreateFunction(kChoice1Type, &CZVDQChoice1::Create) +
           ZVDRegisterCreateFunction(kChoiceNType, &CZVDQChoiceN::Create) +
           ZVDRegisterCreateFunction(kFillInType, &CZVDQFillIn::Create);
}
