// Tooltips: the tools live with the tooltip window; the text of an active tooltip is the
// tooltip of each tool window's Qt widget.
#include "platform/ui/tooltip.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/ui/control.h"
#include "platform/ui/widget.h"
#include "platform/ui/window.h"

using namespace zvui::detail;

namespace {

struct Tool {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT flags = 0;
    std::string text;
};

struct TipState {
    bool active = true;
    int maxWidth = -1;
    std::vector<Tool> tools;
};

std::mutex g_tooltipLock;
std::map<HWND, TipState>& TooltipStates()
{
    static auto* states = new std::map<HWND, TipState>;
    return *states;
}

HWND ToolWindow(const Tool& tool) { return (tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd; }

// The tool windows' widgets show the texts (none while inactive).
void Show(HWND tip)
{
    std::vector<std::pair<HWND, std::string>> shown;
    {
        std::lock_guard<std::mutex> guard(g_tooltipLock);
        const TipState& s = TooltipStates()[tip];
        for (const Tool& tool : s.tools) shown.emplace_back(ToolWindow(tool), s.active ? tool.text : std::string());
    }
    for (auto& entry : shown)
        if (QWidget* widget = zvui::GetWindowWidget(entry.first)) widget->setToolTip(ToQt(entry.second));
}

std::vector<Tool>::iterator FindTool(TipState& s, const TOOLINFO* info)
{
    return std::find_if(s.tools.begin(), s.tools.end(),
                        [info](const Tool& t) { return t.hwnd == info->hwnd && t.id == info->uId; });
}

LRESULT TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* info = reinterpret_cast<TOOLINFO*>(lParam);
    switch (msg) {
    case TTM_ACTIVATE: {
        {
            std::lock_guard<std::mutex> guard(g_tooltipLock);
            TooltipStates()[hwnd].active = wParam != 0;
        }
        Show(hwnd);
        return 0;
    }
    case TTM_SETMAXTIPWIDTH: {
        std::lock_guard<std::mutex> guard(g_tooltipLock);
        int old = TooltipStates()[hwnd].maxWidth;
        TooltipStates()[hwnd].maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_ADDTOOL:
    case TTM_UPDATETIPTEXT: {
        if (!info) return FALSE;
        {
            std::lock_guard<std::mutex> guard(g_tooltipLock);
            TipState& s = TooltipStates()[hwnd];
            auto it = FindTool(s, info);
            if (msg == TTM_ADDTOOL && it == s.tools.end()) {
                s.tools.push_back(Tool());
                it = s.tools.end() - 1;
                it->hwnd = info->hwnd;
                it->id = info->uId;
                it->flags = info->uFlags;
            }
            if (it == s.tools.end()) return FALSE;
            it->text = info->lpszText ? info->lpszText : "";
        }
        Show(hwnd);
        return TRUE;
    }
    case TTM_DELTOOL: {
        if (!info) return 0;
        HWND window = nullptr;
        {
            std::lock_guard<std::mutex> guard(g_tooltipLock);
            TipState& s = TooltipStates()[hwnd];
            auto it = FindTool(s, info);
            if (it == s.tools.end()) return 0;
            window = ToolWindow(*it);
            s.tools.erase(it);
        }
        if (QWidget* widget = zvui::GetWindowWidget(window)) widget->setToolTip(QString());
        return 0;
    }
    case TTM_GETTOOLCOUNT: {
        std::lock_guard<std::mutex> guard(g_tooltipLock);
        return static_cast<LRESULT>(TooltipStates()[hwnd].tools.size());
    }
    case TTM_GETTEXT: {
        if (!info || !info->lpszText) return 0;
        std::lock_guard<std::mutex> guard(g_tooltipLock);
        TipState& s = TooltipStates()[hwnd];
        auto it = FindTool(s, info);
        info->lpszText[0] = 0;
        if (it != s.tools.end()) {
            // Without a size the caller's buffer holds 80 bytes, as the platform assumes.
            size_t room = wParam ? static_cast<size_t>(wParam) : 80;
            size_t n = std::min(it->text.size(), room - 1);
            std::memcpy(info->lpszText, it->text.data(), n);
            info->lpszText[n] = 0;
        }
        return 0;
    }
    case TTM_RELAYEVENT:
        // Qt sees the pointer itself.
        return 0;
    case WM_NCDESTROY: {
        std::vector<HWND> windows;
        {
            std::lock_guard<std::mutex> guard(g_tooltipLock);
            for (const Tool& tool : TooltipStates()[hwnd].tools) windows.push_back(ToolWindow(tool));
            TooltipStates().erase(hwnd);
        }
        for (HWND w : windows)
            if (QWidget* widget = zvui::GetWindowWidget(w)) widget->setToolTip(QString());
        break;
    }
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace zvui {
namespace detail {

void RegisterTooltipClass() { RegisterControlClass(TOOLTIPS_CLASS, &TipProc, 0, nullptr, nullptr); }

}  // namespace detail
}  // namespace zvui
