// Static controls (class "Static"): labels and icons.
#pragma once

#include "platform/ui/messages.h"

#define WC_STATIC "Static"

#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
#define SS_ICON 0x00000003u
#define SS_SIMPLE 0x0000000Bu
#define SS_LEFTNOWORDWRAP 0x0000000Cu
#define SS_TYPEMASK 0x0000001Fu
#define SS_NOPREFIX 0x00000080u
#define SS_NOTIFY 0x00000100u
#define SS_CENTERIMAGE 0x00000200u
#define SS_SUNKEN 0x00001000u

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171

// Static controls addressed by nobody.
#define IDC_STATIC (-1)
