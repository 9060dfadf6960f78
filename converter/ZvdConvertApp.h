// The converter's application: loads the registered material libraries, then runs the
// main dialog; the program ends with it.
#pragma once

#include "platform/ui/CWinApp.h"

namespace conv {

class CZvdConvertApp : public CWinApp {
public:
    CZvdConvertApp();
    BOOL InitInstance() override;
};

}  // namespace conv
