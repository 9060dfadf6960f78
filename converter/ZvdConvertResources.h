// The converter's resources: its dialog templates, icons and strings.
#pragma once

namespace conv {

// Registers them with the module (once; later calls do nothing).
void RegisterZvdConvertResources();

}  // namespace conv
