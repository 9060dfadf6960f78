// The frame every chemistry apparatus shares: the index of the 51 types, the data base with
// the common rows and the load and save of the own keys, and the play-model base with the
// cached outline, the standard Init and the skeleton of Draw.
#pragma once

#include <memory>
#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "docmodel/ZVDObjData.h"
#include "player/ZVDPlayMObject.h"

class CZVDChemPainter;
struct CZVDChemLiquid;

// The apparatus types, in the order of the index.
enum ZVDChemKind {
    ZVD_CHEM_ACIDIC_BURET,
    ZVD_CHEM_ALKALINE_BURET,
    ZVD_CHEM_APART_FUNNEL,
    ZVD_CHEM_ASBESTOS,
    ZVD_CHEM_ATOM,
    ZVD_CHEM_BALANCE,
    ZVD_CHEM_BENZENE,
    ZVD_CHEM_BLEB,
    ZVD_CHEM_BLOB,
    ZVD_CHEM_BREAKER,
    ZVD_CHEM_BRIDGE,
    ZVD_CHEM_BURETTE,
    ZVD_CHEM_BURETTE_STAND,
    ZVD_CHEM_BURN_TBS,
    ZVD_CHEM_CLAMP,
    ZVD_CHEM_CONDENSE_CANAL,
    ZVD_CHEM_CONE_BOTTLE,
    ZVD_CHEM_CONTENT_BOTTLE,
    ZVD_CHEM_DISTILL_FLASK,
    ZVD_CHEM_DRUG_TBS,
    ZVD_CHEM_DRY_CANAL,
    ZVD_CHEM_EVAPORATING_DISH,
    ZVD_CHEM_FLAME,
    ZVD_CHEM_FLASK,
    ZVD_CHEM_FLUME,
    ZVD_CHEM_FORCEPS,
    ZVD_CHEM_FUNNEL,
    ZVD_CHEM_GAS_BOTTLE,
    ZVD_CHEM_GLASS_CANAL,
    ZVD_CHEM_GLASS_PIPE,
    ZVD_CHEM_GLASS_PLUG,
    ZVD_CHEM_GLASS_STICK,
    ZVD_CHEM_GRADUATE,
    ZVD_CHEM_HOB_ESTRADE,
    ZVD_CHEM_KEY,
    ZVD_CHEM_LONG_FUNNEL,
    ZVD_CHEM_PLUG,
    ZVD_CHEM_POISE,
    ZVD_CHEM_QIPU,
    ZVD_CHEM_RAND_GLASS_PIPE,
    ZVD_CHEM_REAGENT_BOTTLE,
    ZVD_CHEM_ROUND_FUNNEL,
    ZVD_CHEM_RUBBER_TUBE,
    ZVD_CHEM_SOLID,
    ZVD_CHEM_SPIRIT_LAMP,
    ZVD_CHEM_STREAM_CANAL,
    ZVD_CHEM_TEST_TUBE,
    ZVD_CHEM_TEST_TUBE_RACK,
    ZVD_CHEM_THERMOMETER,
    ZVD_CHEM_TRIPOD,
    ZVD_CHEM_USHAPE_BOTTLE,
    ZVD_CHEM_KIND_COUNT
};

// One row of the index: the type name that "Stamp" holds, the first word of the class id
// (the rest is that of every type) and the name a new object starts with.
struct tagChemIndexRow {
    const char* typeName;
    uint32_t classId;
    const char* defaultName;
};

const tagChemIndexRow& ZVDChemIndex(ZVDChemKind kind);

// One pass over a type's own keys, in save order: reads them when loading, writes them as
// child elements when storing. A colour is an element with "Red", "Green", "Blue" and
// "Alpha"; an integer and a double are element text. A missing element leaves a colour or an
// integer as it was; a missing double reads 0.0.
class CZVDChemKeys {
public:
    CZVDChemKeys(CXMLArchive& ar, bool storing) : ar_(ar), storing_(storing) {}
    CZVDChemKeys& Color(const char* key, DWORD& value);
    CZVDChemKeys& Int(const char* key, int& value);
    CZVDChemKeys& Double(const char* key, double& value);
    CZVDChemKeys& UInt(const char* key, UINT& value);
    CXMLArchive& Archive() { return ar_; }
    bool Storing() const { return storing_; }

private:
    CXMLArchive& ar_;
    bool storing_;
};

// The data base of every apparatus: the 18 common action rows and the 7 common properties,
// the common header and then "Stamp", "CLSID" and the own keys.
class CZVDChemObj : public CZVDObjData {
public:
    ~CZVDChemObj() override;

    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE (after the common header) with
    // neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;

    ZVDChemKind Kind() const { return kind_; }
    CLSID ClassId() const { return ZVDClassId(ZVDChemIndex(kind_).classId); }

    // The keys most types have: black outline 2 pixels wide.
    DWORD LineColor = 0x000000;
    int LineWidth = 2;

    // The angle the drawing turns by: the common Rotate unless the type keeps its own.
    virtual double TurnAngle() const { return Rotate; }

    template <class Data>
    static CZVDObjData* Create()
    {
        return new (std::nothrow) Data;
    }

protected:
    explicit CZVDChemObj(ZVDChemKind kind);

    virtual void ExchangeKeys(CZVDChemKeys& keys) = 0;

    // A new play model of that class owning this object; null when out of memory.
    template <class Model>
    CZVDPlayMObject* NewPlayModel()
    {
        Model* model = new (std::nothrow) Model;
        if (model) model->m_pData = this;
        return model;
    }

private:
    ZVDChemKind kind_;
};

// The containers: a liquid of a colour and alpha up to a level.
class CZVDChemVessel : public CZVDChemObj {
public:
    ~CZVDChemVessel() override;

    DWORD ReagentColor = 0xFF0000;  // COLORREF: blue
    int ReagentTrans = 150;
    int ReagentHeight = 0;

protected:
    explicit CZVDChemVessel(ZVDChemKind kind);
};

// The play-model base: the standard Init (angle from Rotate, the outline computed), the
// base's actions, drawn in the pass over the background, and Draw's skeleton around the
// type's painting: the outline rebuilt after a move, the pen of "LineColor" and "LineWidth",
// the turn by Rotate about the rectangle's centre, high-quality smoothing.
class CZVDPlayMChemObj : public CZVDPlayMObject {
public:
    ~CZVDPlayMChemObj() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    // The base's reset puts the rectangle back to "Location"; the outline is laid out
    // again from there, so that the rectangle keeps enclosing what is drawn.
    int Reset() override;
    DWORD GetDrawFlags() override;
    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // Recomputes the outline from the rectangle's left and top edges and the keys, and sets
    // the rectangle's right and bottom edges to enclose it.
    void UpdateGeometry();
    // False when the keys make the outline undefined (a negative square root, an arc
    // cosine beyond -1 to 1); nothing is drawn then.
    bool GeometryValid() const { return valid_; }

    CZVDChemObj* GetChemData() const;

    // Turns the points by degrees (clockwise on screen) about the centre, each result
    // rounded to whole pixels.
    static void TurnPoints(POINT* points, int count, double cx, double cy, double degrees);

protected:
    CZVDPlayMChemObj();

    // The type's outline cache from L and T; returns the right and bottom edges.
    virtual POINT ComputeGeometry(LONG left, LONG top) = 0;
    // The type's fills and outlines on the prepared graphics.
    virtual void Paint(CZVDChemPainter& painter) = 0;

    // Coordinates as the geometry stores them: truncated toward zero and held within
    // +-2^28, NaN giving 0.
    static LONG Tr(double v);
    // Integer division truncating toward zero (0 for a zero divisor), held likewise.
    static LONG Div(long long a, long long b);
    // The square root and the arc cosine in degrees; a value outside their domain marks the
    // geometry invalid and gives 0.
    double Root(double v);
    double AcosDegrees(double v);

private:
    friend class CZVDChemPainter;

    bool valid_ = true;
    // The liquid filled last and what it was made from, kept while they stay the same.
    std::unique_ptr<CZVDChemLiquid> liquid_;
};

// A play model of one data class with an outline cache of N points: the layout and the
// painting run only when the data object is of that class.
template <class Data, int N>
class CZVDPlayMChemModel : public CZVDPlayMChemObj {
public:
    Data* GetData() const { return dynamic_cast<Data*>(m_pData); }
    const POINT* Points() const { return P; }
    static constexpr int kPointCount = N;

protected:
    POINT ComputeGeometry(LONG left, LONG top) final
    {
        const Data* d = GetData();
        if (!d) return POINT{m_rcCurrent.right, m_rcCurrent.bottom};
        Org = POINT{left, top};
        End = Layout(*d, left, top);
        return End;
    }
    void Paint(CZVDChemPainter& painter) final
    {
        if (const Data* d = GetData()) PaintWith(painter, *d);
    }
    virtual POINT Layout(const Data& d, double L, double T) = 0;
    virtual void PaintWith(CZVDChemPainter& painter, const Data& d) = 0;

    // A point of the outline from coordinates in double precision, each truncated.
    static POINT Pt(double x, double y) { return POINT{Tr(x), Tr(y)}; }

    POINT P[N] = {};
    // The left and top edges the outline was laid out from, and the right and bottom edges
    // it gave.
    POINT Org = {0, 0};
    POINT End = {0, 0};
};
