// CZVDPlayMAniPath: the play model of a path object. It draws nothing; followers ask it
// for the points of one pass, one point per 30 ms frame.
#pragma once

#include "player/ZVDPlayMObject.h"

class CZVDAniPath;

class CZVDPlayMAniPath : public CZVDPlayMObject {
public:
    ~CZVDPlayMAniPath() override;

    // Fills points for the follower's settings (AniPathTime, AniPathMode, StartPathAt,
    // initial top-left): the curve routine when the follower follows curves and the path
    // has them, else the polyline routine. FALSE, adding nothing, below two vertices.
    BOOL GetPathPoints(const CZVDPlayMObject* follower, CArray<POINT, POINT&>& points);

    CZVDAniPath* GetPathData() const;
};
