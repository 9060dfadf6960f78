#include "objects/general/metafile/ZVDMetaFile.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/metafile/ZVDPlayMWMF.h"
#include "platform/metafile/wmfdecoder.h"

const CLSID CLSID_ZVDMetaFile = ZVDClassId(0xD627020C);

namespace {

const char kTypeName[] = "Zaventa.MetaFile";
const char kObjectName[] = "WMF图象";

const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"Rotate", "设置旋转角度", 1, {ZVD_ARG_NUMBER}},
    ZVD_DUMMY_ACTION_ROW,
};

}  // namespace

CZVDMetaFile::CZVDMetaFile()
{
    name = kObjectName;
    Rotate = 0.0;
    SimpleEventEnableMask = 0;
    SimpleEventDefinedMask = 0;
}

CZVDMetaFile::~CZVDMetaFile() = default;

CZVDObjData* CZVDMetaFile::Create() { return new CZVDMetaFile; }

BOOL CZVDMetaFile::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDMetaFile::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDMetaFile::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

BOOL CZVDMetaFile::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!node) return FALSE;
    CZVDObjData::SaveXML(node);
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDMetaFile);
    return TRUE;
}

BOOL CZVDMetaFile::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    return CZVDObjData::LoadXML(node);
}

CZVDPlayMObject* CZVDMetaFile::CreatePlayModel()
{
    CZVDPlayMWMF* model = new CZVDPlayMWMF;
    model->m_pData = this;
    return model;
}

int ZVDRegisterMetafileTypes()
{
    metafile::InstallMetafileDecoder();
    return ZVDRegisterCreateFunction(kTypeName, &CZVDMetaFile::Create);
}
