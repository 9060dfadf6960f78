// The data side every physics object shares: the type's stamp, class id and default name,
// the load and save sequence around the type's own keys, and the common action and
// property tables.
#pragma once

#include <cstdint>
#include <new>

#include "docmodel/ZVDObjData.h"

class CXMLArchive;
class CZVDPlayMObject;

// What a physics type is known by in the registry and the work file.
struct tagPhyTypeInfo {
    const char* stamp;         // "Zaventa.<Type>", as saved
    uint32_t classId;          // first part of {D627xxxx-A8C7-11D6-85D4-00AA006CBFCC}
    const char* defaultName;   // the object name a new object gets
};

class CZVDPhysicsObj : public CZVDObjData {
public:
    ~CZVDPhysicsObj() override;

    // The 18 common actions and the 7 common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The common header, then (with an element) "Stamp", "CLSID" and the own keys in the
    // type's order. The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;

    const tagPhyTypeInfo& GetTypeInfo() const { return *m_pType; }

    // A colour key as an element with "Red", "Green", "Blue", "Alpha", both ways; a
    // missing element leaves the value, a missing attribute reads 0.
    static void ExchangeColor(CXMLArchive& ar, const char* key, DWORD& color);
    // A point key as an element with "X" and "Y", both ways; a missing element or
    // attribute leaves that value.
    static void ExchangePoint(CXMLArchive& ar, const char* key, POINT& point);

protected:
    // The base's defaults, then the type's default object name. A class that serves several
    // types (the circuit symbols) passes the row of the variant it is made for.
    explicit CZVDPhysicsObj(const tagPhyTypeInfo& type);

    // The row whose stamp and class id are saved; null writes no stamp and an empty class
    // id. The row the object was made for unless the class says otherwise.
    virtual const tagPhyTypeInfo* GetSavedType() const { return m_pType; }

    // The own keys; the loader reads what is there, the saver writes every key in the
    // type's order.
    virtual void LoadKeys(CXMLArchive& ar) = 0;
    virtual void SaveKeys(CXMLArchive& ar) = 0;

    // A new play model of that class owning this object; null when out of memory.
    template <class Model>
    CZVDPlayMObject* NewPlayModel()
    {
        Model* model = new (std::nothrow) Model;
        if (model) model->m_pData = this;
        return model;
    }

private:
    const tagPhyTypeInfo* m_pType;
};
