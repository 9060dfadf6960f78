/*
 * Supplies the data side of an OLE object. ZVDRegisterOleTypes enters Create under the type name;
 * an object made that way takes its common part and extent from LoadXML, and CreatePlayModel then
 * gives it a model that reads back through m_pData.
 */
#include "objects/general/ole/ZVDOleObj.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/ole/ZVDPlayMOle.h"

const CLSID CLSID_ZVDOleObj = ZVDClassId(0xD627020F);

namespace {

const char kTypeName[] = "Zaventa.OLE";
const char kObjectName[] = "OLE对象";

}  // namespace

CZVDOleObj::CZVDOleObj() : Size{0, 0} { name = kObjectName; }

CZVDOleObj::~CZVDOleObj() = default;

CZVDObjData* CZVDOleObj::Create() { return new CZVDOleObj; }

BOOL CZVDOleObj::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonActions, rows, count);
}

const ZVDActionRow* CZVDOleObj::GetFixedActionTable(int* count) { return FixedTableRows(g_ZVDCommonActions, count); }

BOOL CZVDOleObj::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

BOOL CZVDOleObj::LoadXML(IXMLDOMElement* node)
{
    // A null node means the element kept in XmlNode, for the base class and the archive alike.
    if (!node) node = XmlNode;
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.SerializeElement("Size", &Size, SerializeSize);
    return TRUE;
}

CZVDPlayMObject* CZVDOleObj::CreatePlayModel()
{
    CZVDPlayMOle* model = new (std::nothrow) CZVDPlayMOle;
    // The pointer has to be set before the model's Init, which reads the material list through it.
    if (model) model->m_pData = this;
    return model;
}

int ZVDRegisterOleTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDOleObj::Create); }
