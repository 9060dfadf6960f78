// Test windows whose procedure is a lambda, a message log, and the Qt application the
// window layer runs under in tests (offscreen).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/queue.h"
#include "platform/ui/window.h"

namespace uitest {

// Answers a message, or nullopt to leave it to DefWindowProc.
typedef std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> Handler;

inline LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (handler && *handler) {
        std::optional<LRESULT> r = (*handler)(hwnd, msg, wParam, lParam);
        if (r) return *r;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

inline const char* TestClass()
{
    static const char* name = [] {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &TestProc;
        wc.lpszClassName = "UiTestWindow";
        RegisterClass(&wc);
        return "UiTestWindow";
    }();
    return name;
}

// handler must outlive the window.
inline HWND MakeWindow(Handler* handler, HWND parent = nullptr, DWORD style = 0, RECT rect = {0, 0, 200, 100},
                       int id = 0)
{
    return CreateWindowEx(0, TestClass(), "test", style, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, handler);
}

// A thread-safe list of what happened, in order.
class Log {
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.push_back(entry);
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return entries_;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.clear();
    }

private:
    std::mutex lock_;
    std::vector<std::string> entries_;
};

// Handles every message waiting for the calling thread without waiting.
inline int Drain()
{
    int n = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++n;
    }
    return n;
}

// The offscreen Qt application for the whole test program.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = new zvui::Application(); }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    zvui::Application* app_ = nullptr;
};

}  // namespace uitest
