// Resource and control ids of the publishing tool.
#pragma once

// Numbers shared by the dialog resources and the code that looks them up, so a value must match on
// both sides.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_PUBRELAY_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_SERVERDIR 129
#define IDI_FOLDER 130
#define IDI_PAGE 131
#define IDI_FOLDERUP 132

#define IDC_HOST 1000
#define IDC_USER 1001
#define IDC_PASSWD 1002
#define IDC_LFILE 1003
#define IDC_BROWSE_LOCAL 1004
#define IDC_RDIR 1005
#define IDC_BROWSE_SERVER 1006
#define IDC_UPLOAD 1007
#define IDC_MODE_FILE 1010
#define IDC_MODE_DIR 1012
#define IDC_DIRLIST 1014
#define IDC_CURDIR 1015
#define IDC_PROGRESS 1017
#define IDC_CURFILE 1018
#define IDC_PORT 1019
#define IDC_STOP 3

// The low four bits stay clear, as Windows requires of commands added to the system menu.
#define IDM_ABOUTBOX 0x0010
