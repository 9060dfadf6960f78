// Resource ids of the player module.
#pragma once

#define IDS_ZVOCXPLAYER 1
#define IDS_ZVOCXPLAYER_PPG 2
#define IDS_ZVOCXPLAYER_PPG_CAPTION 200

#define IDB_ZVOCXPLAYER 1

#define IDD_PROPPAGE_ZVOCXPLAYER 200
#define IDC_EDIT_SRC 201
