// CZVDPlayMColumn: the play model of a cylinder, cone or frustum: the ellipses' outlines
// (the bottom's back dashed), the faces, the side lines and the side surface, about centres
// moved with the object and turned by the data's Rotate about the current rectangle.
#pragma once

#include <memory>

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDColumn;

class CZVDPlayMColumn : public CZVDPlayMMathObj {
public:
    CZVDPlayMColumn();
    ~CZVDPlayMColumn() override;

    // InitApparatusModel.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDColumn* GetColumnData() const;

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;

private:
    // The side surface filled last, kept while its outline stays the same: a cone's side
    // runs its left line three times and is simplified before it is filled.
    std::unique_ptr<Gdiplus::PreparedPath> side_;
};
