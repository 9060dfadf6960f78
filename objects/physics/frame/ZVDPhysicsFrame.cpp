/*
 * Wraps the load and save of every physics object round the type's own LoadKeys and SaveKeys. The
 * common header is handled first, then an archive is opened on the element for one direction,
 * which also decides whether the Exchange helpers read or write.
 */
#include "objects/physics/frame/ZVDPhysicsFrame.h"

#include "docmodel/ObjTypeRegistry.h"
#include "docmodel/XMLArchive.h"
#include "docmodel/XMLSerializers.h"
#include "docmodel/ZVDTables.h"

// Only the row's address is kept, so the row must outlive the object.
CZVDPhysicsObj::CZVDPhysicsObj(const tagPhyTypeInfo& type) : m_pType(&type) { name = type.defaultName; }

CZVDPhysicsObj::~CZVDPhysicsObj() = default;

BOOL CZVDPhysicsObj::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonActions, rows, count);
}

const ZVDActionRow* CZVDPhysicsObj::GetFixedActionTable(int* count)
{
    return FixedTableRows(g_ZVDCommonActions, count);
}

BOOL CZVDPhysicsObj::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

void CZVDPhysicsObj::ExchangeColor(CXMLArchive& ar, const char* key, DWORD& color)
{
    ar.SerializeElement(key, &color, SerializeColor);
}

void CZVDPhysicsObj::ExchangePoint(CXMLArchive& ar, const char* key, POINT& point)
{
    ar.SerializeElement(key, &point, SerializePoint);
}

BOOL CZVDPhysicsObj::LoadXML(IXMLDOMElement* node)
{
    IXMLDOMElementPtr element = node ? IXMLDOMElementPtr(node) : XmlNode;
    // Runs even without an element; only the own keys are skipped then.
    CZVDObjData::LoadXML(element);
    if (!element) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(element);
    LoadKeys(ar);
    return TRUE;
}

BOOL CZVDPhysicsObj::SaveXML(IXMLDOMElement* node)
{
    IXMLDOMElementPtr element = node ? IXMLDOMElementPtr(node) : XmlNode;
    CZVDObjData::SaveXML(element);
    if (!element) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(element);
    // The circuit symbols look their row up by ObjType, so a value outside 0 to 18 gives null here
    // and an empty "CLSID".
    if (const tagPhyTypeInfo* saved = GetSavedType())
        WriteTypeStamp(ar, saved->stamp, ZVDClassId(saved->classId));
    else
        ar.WriteString("CLSID", "", TRUE);
    SaveKeys(ar);
    return TRUE;
}
