#include "objects/general/movie/ZVDMovie.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/movie/ZVDPlayMMovie.h"

const CLSID CLSID_ZVDMovie = ZVDClassId(0xD627020D);

namespace {

const char kTypeName[] = "Zaventa.Movie";
const char kObjectName[] = "视频";

const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"Stop", "停止播放", 0, {}},
    {"Play", "开始播放", 0, {}},
    {"PlayOn", "从指定影片开始播放", 1, {ZVD_ARG_NUMBER}},
    {"PlayAt", "播放指定影片", 1, {ZVD_ARG_NUMBER}},
    {"Pause", "暂停播放", 0, {}},
    ZVD_DUMMY_ACTION_ROW,
};

}  // namespace

CZVDMovie::CZVDMovie() : MovieStartTime(0), MovieEndTime(0), Loop(1), CycAll(0), PlayOn(1), EndThenExit(1)
{
    name = kObjectName;
    SimpleEventEnableMask = 0;
    SimpleEventDefinedMask = 0;
}

CZVDMovie::~CZVDMovie() = default;

CZVDObjData* CZVDMovie::Create() { return new (std::nothrow) CZVDMovie; }

LONGLONG CZVDMovie::PackedTimeTo100ns(UINT packed)
{
    const LONGLONG hundredths = LONGLONG{packed >> 24} * 360000 + LONGLONG{(packed >> 16) & 0xFF} * 6000 +
                                LONGLONG{(packed >> 8) & 0xFF} * 100 + LONGLONG{packed & 0xFF};
    return hundredths * 100000;
}

BOOL CZVDMovie::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDMovie::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDMovie::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDMovie::CreatePlayModel()
{
    CZVDPlayMMovie* model = new (std::nothrow) CZVDPlayMMovie;
    if (model) model->m_pData = this;
    return model;
}

namespace {

// Exchanges one key in the archive's direction.
struct KeyExchange {
    CXMLArchive& ar;
    void operator()(const char* key, UINT& v)
    {
        if (ar.IsLoading()) ar.ReadUInt(key, v);
        else ar.WriteUInt(key, v);
    }
    void operator()(const char* key, BOOL& v)
    {
        if (ar.IsLoading()) ar.ReadInt(key, v);
        else ar.WriteInt(key, v);
    }
};

// The common header, then the movie's keys in file order. The movie's "StartTime" is the
// header's element: the header reads it too.
BOOL ExchangeXML(CZVDMovie& d, IXMLDOMElement* node, bool loading)
{
    if (!node) node = d.XmlNode;
    CXMLArchive ar;
    if (loading) {
        if (!d.CZVDObjData::LoadXML(node)) return FALSE;
        ar.SetLoadingNode(node);
    } else {
        if (!d.CZVDObjData::SaveXML(node)) return FALSE;
        ar.SetStoringNode(node);
        CZVDObjData::WriteTypeStamp(ar, kTypeName, CLSID_ZVDMovie);
    }
    KeyExchange x{ar};
    x("MovieStartTime", d.MovieStartTime);
    x("MovieEndTime", d.MovieEndTime);
    x("Loop", d.Loop);
    x("CycAll", d.CycAll);
    x("StartTime", d.PlayOn);
    x("EndThenExit", d.EndThenExit);
    return TRUE;
}

}  // namespace

BOOL CZVDMovie::LoadXML(IXMLDOMElement* node) { return ExchangeXML(*this, node, true); }

BOOL CZVDMovie::SaveXML(IXMLDOMElement* node) { return ExchangeXML(*this, node, false); }

int ZVDRegisterMovieTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDMovie::Create); }
