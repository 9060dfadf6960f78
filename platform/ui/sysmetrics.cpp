#include "platform/ui/sysmetrics.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/internal.h"

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        QSize size(1024, 768);
        if (zvui::detail::IsGuiThread())
            if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                if (QScreen* screen = app->primaryScreen()) size = screen->size();
        return index == SM_CXSCREEN ? size.width() : size.height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}
