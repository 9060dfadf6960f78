// The publishing tool's resources: its dialog templates, icons and strings.
#pragma once

// Registers them with the module (once; later calls do nothing).
void RegisterPubrelayResources();
