// The follower side of path animation: fetching the points from the path object and
// stepping along them one point per tick.
#include "player/ZVDPlayMAniPath.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVDPlaySceneDoc.h"

int CZVDPlayMObject::ResolvePathPoints()
{
    CZVDPlayMObject* found = m_pPage ? m_pPage->FindObject(m_strPathObject) : nullptr;
    if (CZVDPlayMAniPath* path = dynamic_cast<CZVDPlayMAniPath*>(found)) {
        m_pathPoints.RemoveAll();
        path->GetPathPoints(this, m_pathPoints.Made());
    } else {
        // Not looked up again.
        m_strPathObject.Empty();
    }
    return 0;
}

void CZVDPlayMObject::StartPathAnimation()
{
    if (!m_strPathObject.IsEmpty() && m_pathPoints.GetSize() == 0) ResolvePathPoints();
    if (m_pData && !m_pData->AniPathObject.IsEmpty()) {
        m_bPathRunning = 1;
        m_bPathIdle = 0;
        m_nPathIndex = 0;
        m_nPathPass = 1;
    }
}

void CZVDPlayMObject::PathAnimationStep(DWORD /*objectTime*/)
{
    const INT_PTR count = m_pathPoints.GetSize();
    if (count == 0 || !m_bPathRunning || m_bPathIdle == 1) return;

    if (m_nPathIndex == 0 && m_nPathPass == 1) OnEvent(ZVD_EVENT_PATH_START, nullptr);

    if (m_nPathIndex >= 0 && m_nPathIndex < count) m_ptPosition = m_pathPoints[m_nPathIndex];

    if (m_nAniPathStyle == 1) {
        // Back and forth: each direction is one pass; the turning point is shown twice.
        if (m_nPathPass % 2 == 1) {
            if (++m_nPathIndex >= count) {
                ++m_nPathPass;
                m_nPathIndex = static_cast<int>(count - 1);
            }
        } else {
            if (--m_nPathIndex <= 0) {
                m_nPathIndex = 0;
                ++m_nPathPass;
            }
        }
    } else if (++m_nPathIndex >= count) {
        m_nPathIndex = 0;
        ++m_nPathPass;
    }

    if (m_nPathPass > m_nAniPathLoop) {
        m_bPathIdle = 1;
        OnEvent(ZVD_EVENT_PATH_END, nullptr);
    }
}
