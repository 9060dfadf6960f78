// Sound, MP3 music, music CD, video, Flash and OLE objects of the old work.
#pragma once

#include <vector>

#include "converter/ZVDObjData.h"

namespace conv {

class CZVDSound : public CZVDObjData {
    DECLARE_SERIAL(CZVDSound)
public:
    CZVDSound();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    UINT Loop = 1;
    int MaterialType = 0;
    CString FileName;
    int SoundReserved1 = 0;
};

class CZVDMp3 : public CZVDObjData {
    DECLARE_SERIAL(CZVDMp3)
public:
    CZVDMp3();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    UINT Loop = 0;
    int MaterialType = 0;
    CString FileName;
    int CycAll = 0;
};

class CZVDAudioCD : public CZVDObjData {
    DECLARE_SERIAL(CZVDAudioCD)
public:
    CZVDAudioCD();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    UINT Loop = 0;
    UINT PlayMode = 0;
    UINT PlayList = 0;
};

class CZVDMovie : public CZVDObjData {
    DECLARE_SERIAL(CZVDMovie)
public:
    CZVDMovie();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    int MaterialType = 0;
    CString FileName;
    UINT MovieStartTime = 0;
    UINT MovieEndTime = 0;
    UINT Loop = 1;
    int CycAll = 0;
    int MovieStartFlag = 1;
    int EndThenExit = 1;
};

class CZVDFlash : public CZVDObjData {
    DECLARE_SERIAL(CZVDFlash)
public:
    CZVDFlash();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    UINT Loop = 0;
    CString FileName;
    int MaterialType = 0;
    UINT SizeStyle = 0;
    int Transparent = 0;
};

class CZVDOleObj;

// An OLE object's client item: its number, its aspect and its storage (a compound file)
// as the old page holds them.
class CZVDOleItem : public CObject {
    DECLARE_SERIAL(CZVDOleItem)
public:
    ~CZVDOleItem() override;
    void Serialize(CArchive& ar) override;

    CZVDOleObj* Owner = nullptr;
    DWORD ItemNumber = 0;
    WORD DrawAspect = 1;
    std::vector<BYTE> Storage;
};

class CZVDOleObj : public CZVDObjData {
    DECLARE_SERIAL(CZVDOleObj)
public:
    CZVDOleObj();
    ~CZVDOleObj() override;
    void Serialize(CArchive& ar) override;
    // Stores the item into the library as "OLEITEM<n>" and refers to it first.
    BOOL SaveEmbeddedMaterial(CMaterialBase* pBase) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    CZVDOleItem* OleItem = nullptr;
    SIZE Size = {0, 0};
};

}  // namespace conv
