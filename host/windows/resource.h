#pragma once

// Icon group of the executable: the window class icon and the one Explorer shows.
#define IDI_APP_ICON 101
