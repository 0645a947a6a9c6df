// The style both programs start with, so that the same settings give the same style in each.
#pragma once

// The dark style with the option "dark"; else, when the setting "DarkMode" ("Allow dark mode") is
// on, the style the system asks applications for; else the light style. The dark style name
// must be set (SetDarkStyleName).
void ApplyStartStyle(bool DarkOption, bool AllowDarkMode);
