// What the objects of one kind on a page may spend together in one frame: one object's
// budget, handed out as they ask. Each asker gets what is left divided among those that
// have not asked yet, and gives back what it did not spend, so one object alone keeps the
// whole budget and forty together cost what one does.
#pragma once

#include <algorithm>

class CZVFrameShare {
public:
    // The page's frame starts: the next Take fills the share again.
    void BeginFrame()
    {
        m_bFresh = true;
        m_nAsked = 0;
    }
    void Join() { ++m_nMembers; }
    void Leave() { m_nMembers = std::max(0, m_nMembers - 1); }
    // One member's grant for this frame, out of budget a frame.
    long Take(long budget)
    {
        if (m_bFresh) {
            m_nLeft = budget;
            m_nSpent = 0;
            m_bFresh = false;
        }
        const long share = m_nLeft / std::max(1, m_nMembers - m_nAsked);
        ++m_nAsked;
        m_nLeft -= share;
        m_nSpent += share;
        return share;
    }
    // What a grant left unspent, for those that ask after it.
    void GiveBack(long unspent)
    {
        m_nLeft += std::max(0L, unspent);
        m_nSpent -= std::max(0L, unspent);
    }
    // What the members spent in the frame the share was last filled for.
    long Spent() const { return m_nSpent; }

private:
    bool m_bFresh = true;
    int m_nMembers = 0;
    int m_nAsked = 0;
    long m_nLeft = 0;
    long m_nSpent = 0;
};
