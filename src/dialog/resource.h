// Resource ids of Brantel.exe, grouped by the window that uses them.
#pragma once

// The About box.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101     // "&About Brantel...", the system-menu item that opens it
#define IDM_ABOUTBOX 0x0010  // its command (WM_SYSCOMMAND, low four bits clear)

// The main dialog.
#define IDD_BRANTEL_DIALOG 102
#define IDC_TREE_OPTIONS 1000  // the option tree of set-ups
#define IDC_WRITE 1001         // "OK": writes the selected set-up (default button)
#define IDC_BROWSE 1006        // "...": chooses another DDR configuration file
#define IDC_CONFIG_FILE 1007   // the path of the DDR configuration file

// Shared.
#define IDR_MAINFRAME 128  // the application icon

// The option tree's image strip; code names it IDB_OPTION_IMAGES in treeoptions.h.
#ifdef RC_INVOKED
#define IDB_OPTION_IMAGES 129
#endif

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
