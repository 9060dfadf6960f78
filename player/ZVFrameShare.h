// The share of one frame of the control's frame loop that all the scripts of its page (Lua
// runs, every Flash movie's actions and events) spend together, in steps. Nothing carries
// over from one frame to the next: each frame starts with the whole share, a run may spend
// all that is left, and runs that find nothing left wait for the next frame where they can.
// A run that passes the whole share is stopped; so is every run of a frame whose scripts
// have used a second of the frame thread's processor time, whatever the counts say. The
// frames after a stop start in debt (kSharesPerStop).
#pragma once

#include <time.h>

#include <algorithm>

#include "platform/script/frameshare.h"

class CZVFrameShare : public scriptshare::FrameShare {
public:
    explicit CZVFrameShare(long long whole = scriptshare::kFrameShare) : m_nWhole(whole), m_nLeft(whole) {}

    // The control's frame starts.
    void BeginFrame()
    {
        const long long owed = std::min(m_nDebt, m_nWhole);
        m_nDebt -= owed;
        m_nLeft = m_nWhole - owed;
        m_nSpent = 0;
        m_dScriptSeconds = 0;
        m_bOverTime = false;
    }
    // Tests size the share down.
    void SetWhole(long long whole)
    {
        m_nWhole = m_nLeft = whole;
        m_nDebt = 0;
    }
    // What the frame's scripts spent since it started.
    long long Spent() const { return m_nSpent; }

    long long Left() const override { return m_nLeft; }
    long long Whole() const override { return m_nWhole; }
    void Spend(long long steps) override
    {
        m_nLeft -= steps;
        m_nSpent += steps;
    }
    // Stops do not add up past what one run of the whole share owes.
    void RunStopped(long long spent) override
    {
        const long long most = (scriptshare::kSharesPerStop - 1) * m_nWhole;
        m_nDebt = std::min(most, m_nDebt + (scriptshare::kSharesPerStop - 1) * std::max(0LL, spent));
    }
    void RunStarts() override
    {
        if (m_nDepth++ == 0) m_dRunStart = ThreadSeconds();
    }
    void RunEnds() override
    {
        if (m_nDepth > 0 && --m_nDepth == 0) m_dScriptSeconds += ThreadSeconds() - m_dRunStart;
    }
    bool OverTime() override
    {
        if (m_bOverTime || m_nDepth == 0) return m_bOverTime;
        // The thread's clock is a system call: read it only when the coarse clock moved.
        timespec coarse{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
        if (coarse.tv_sec == m_coarse.tv_sec && coarse.tv_nsec == m_coarse.tv_nsec) return false;
        m_coarse = coarse;
        m_bOverTime = m_dScriptSeconds + ThreadSeconds() - m_dRunStart >= scriptshare::kFrameScriptSeconds;
        return m_bOverTime;
    }

private:
    static double ThreadSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }

    long long m_nWhole;
    long long m_nLeft;
    long long m_nSpent = 0;
    long long m_nDebt = 0;
    int m_nDepth = 0;
    double m_dRunStart = 0;
    double m_dScriptSeconds = 0;
    bool m_bOverTime = false;
    timespec m_coarse{};
};
