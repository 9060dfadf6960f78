/*
 * Holds the saved settings of a QuickTime movie object and connects its type to the rest of the
 * program. Registration enters Create under the type name, LoadXML and SaveXML carry the two
 * settings after the base class's own data, and CreatePlayModel makes the player that reads them.
 */
#include "objects/general/movie/ZVDQTMovie.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/movie/ZVDPlayMQTMovie.h"

const CLSID CLSID_ZVDQTMovie = ZVDClassId(0xD6270220);

namespace {

const char kQTTypeName[] = "Zaventa.QTMovie";
const char kQTObjectName[] = "QuickTime视频";

const ZVDActionRow kQTActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"Pause", "暂停播放", 0, {}},
    {"Stop", "停止播放", 0, {}},
    {"Play", "开始播放", 0, {}},
    ZVD_DUMMY_ACTION_ROW,
};

}  // namespace

CZVDQTMovie::CZVDQTMovie() : Loop(0), SizeStyle(0)
{
    name = kQTObjectName;
    SimpleEventEnableMask = 0;
    SimpleEventDefinedMask = 0;
}

CZVDQTMovie::~CZVDQTMovie() = default;

// Gives null instead of throwing when memory runs out.
CZVDObjData* CZVDQTMovie::Create() { return new (std::nothrow) CZVDQTMovie; }

BOOL CZVDQTMovie::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kQTActions, rows, count); }

const ZVDActionRow* CZVDQTMovie::GetFixedActionTable(int* count) { return FixedTableRows(kQTActions, count); }

BOOL CZVDQTMovie::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDQTMovie::CreatePlayModel()
{
    CZVDPlayMQTMovie* model = new (std::nothrow) CZVDPlayMQTMovie;
    // The model keeps a plain pointer to this object and reads Loop and SizeStyle through it, so
    // the data must outlive the model.
    if (model) model->m_pData = this;
    return model;
}

BOOL CZVDQTMovie::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadUInt("Loop", Loop);
    ar.ReadUInt("SizeStyle", SizeStyle);
    return TRUE;
}

BOOL CZVDQTMovie::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    // The stamp uses the same name constant as the registration below; change both together.
    WriteTypeStamp(ar, kQTTypeName, CLSID_ZVDQTMovie);
    ar.WriteUInt("Loop", Loop);
    ar.WriteUInt("SizeStyle", SizeStyle);
    return TRUE;
}

int ZVDRegisterQTMovieTypes() { return ZVDRegisterCreateFunction(kQTTypeName, &CZVDQTMovie::Create); }
