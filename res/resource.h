// SPDX-License-Identifier: GPL-3.0-or-later
// Numeric identifiers of the program's resources: dialog templates, the icon,
// the string table, the system command of the About entry, and every control.
#pragma once

namespace kelvorn::res {

// Templates, icon, strings.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_MAIN = 102;
constexpr int IDD_SETTINGS = 9;
constexpr int IDI_MAINFRAME = 128;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDM_ABOUTBOX = 16;  // the About entry's command in the window menu
constexpr int IDM_CHECK_CAPACITY = 32;  // "Check capacity..." in the disk list's context menu
constexpr int IDM_REFRESH = 48;         // "Refresh" there, and F5: the list read anew

// Common buttons (on Windows, windows.h defines them with the same values).
#ifndef IDOK
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
#endif
constexpr int IDC_STATIC = -1;

// Main dialog.
constexpr int IDC_DISK_LIST = 1000;
constexpr int IDC_SHOW_ALL = 1001;
constexpr int IDC_FORMAT = 1002;
constexpr int IDC_STATUS = 1003;
constexpr int IDC_SETTINGS = 1015;
constexpr int IDC_CHECK_CAPACITY = 1016;  // "Check capacity...", as in the disk list's context menu

// Settings dialog, controls outside the rows.
constexpr int IDC_DEFAULT = 1002;
constexpr int IDC_COUNT = 1005;
constexpr int IDC_DIFFERENT_SIZES = 1063;
constexpr int IDC_CYLINDER_HEADING = 1064;
constexpr int IDC_TOTALS = 1065;
constexpr int IDC_OK_BUTTON = 1066;
constexpr int IDC_CAPACITY_CHECK = 1067;
constexpr int IDC_NOTE = 1068;  // above the buttons: a label's problem, or in size mode what the sizes add up to
constexpr int IDC_TABLE_CAPTION = 1090;  // plan mode: "Table:"
constexpr int IDC_TABLE = 1091;          // plan mode: MBR or GPT
constexpr int IDC_ALIGN = 1092;          // plan mode: "Align partitions to 1 MB"
constexpr int IDC_LAYOUT_PICTURE = 1093; // the bar of the partitions, above the rows

// Settings dialog, one row per partition.
struct RowIds {
  int caption;      // "Partition N:"
  int type;         // type list
  int label_caption;
  int label;
  int size_caption;
  int size;
  int mb;           // "%d MB"
  int files;        // "Files..."
  int content;      // the chosen folder's name and size
};

constexpr RowIds kRowIds[8] = {
    {1022, 1006, 1030, 1007, 1039, 1038, 1040, 1070, 1071},
    {1023, 1008, 1031, 1009, 1041, 1042, 1043, 1072, 1073},
    {1024, 1010, 1032, 1011, 1044, 1045, 1046, 1074, 1075},
    {1025, 1012, 1033, 1013, 1047, 1048, 1049, 1076, 1077},
    {1026, 1014, 1034, 1015, 1050, 1051, 1052, 1078, 1079},
    {1027, 1016, 1035, 1017, 1053, 1054, 1055, 1080, 1081},
    {1028, 1018, 1036, 1019, 1056, 1057, 1058, 1082, 1083},
    {1029, 1020, 1037, 1021, 1059, 1060, 1061, 1084, 1085},
};

}  // namespace kelvorn::res
