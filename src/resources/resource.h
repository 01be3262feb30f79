// Dialog template and control ids, shared by the resource script and the
// dialog procedures. Plain defines, because the resource compiler reads them too.
#pragma once

// Dialog templates.
#define IDD_GENERAL_PAGE 101
#define IDD_ABOUT 103
#define IDD_CONFIGURATION 129
#define IDD_CDDB_PAGE 130
#define IDD_INFO_BOX 139
#define IDD_READ_OPTIONS 140

// Configuration dialog.
#define IDC_CONFIG_TABS 1001

// General page.
#define IDC_PRIORITY 1029
#define IDC_DRIVE_LIST 1050
#define IDC_CONFIGURE_DRIVE 1051
#define IDC_DEEMPHASIS 1072

// Read-options dialog.
#define IDC_INTERFACE 1030
#define IDC_BUFFER_SIZE 1031
#define IDC_ASPI_DEVICE 1032
#define IDC_COMMAND_STYLE 1047
#define IDC_SPEED 1052
#define IDC_READ_RETRIES 1054
#define IDC_READ_RETRIES_ARROWS 1055
#define IDC_IGNORE_READ_ERRORS 1014
#define IDC_READ_OFFSET 1080  // samples, signed
#define IDC_SECURE_READ 1100  // rips compare two reads of every sector
#define IDC_OFFSET_FROM_LIST 1110  // the drive's offset from AccurateRip's list
#define IDC_OFFSET_FROM_DISC 1111  // the drive's offset searched on the disc in it
#define IDC_DRIVE_IDENTITY 1112    // what the drive's INQUIRY says
#define IDC_OFFSET_STATUS 1113     // what the offset search is doing, or found

// CDDB page. 1014 is reused here on purpose: the two dialogs never share a window.
#define IDC_USE_CDDB 1014
#define IDC_USE_LOCAL_CDDB 1015
#define IDC_USE_PROXY 1016
#define IDC_CDDB_ADDRESS 1034
#define IDC_PROXY_ADDRESS 1035
#define IDC_TITLE_FORMAT 1036
#define IDC_PROTOCOL_NATIVE 1056
#define IDC_PROTOCOL_HTTP 1057
#define IDC_USE_CD_TEXT 1058
#define IDC_USE_MUSICBRAINZ 1070
#define IDC_MUSICBRAINZ_ADDRESS 1071
#define IDC_CDDB_SENDS 1072         // what the CDDB server is sent
#define IDC_MUSICBRAINZ_SENDS 1073  // what MusicBrainz is sent
#define IDC_USE_COVER_ART 1078
#define IDC_COVER_ART_SENDS 1079    // what the Cover Art Archive is sent
#define IDC_CONTACT_EMAIL 1090      // the user's e-mail address
#define IDC_CONTACT_SENDS 1091      // where it goes
#define IDC_USE_ACCURATERIP 1081
#define IDC_ACCURATERIP_SENDS 1082  // what AccurateRip is sent

// About box.
#define IDC_ABOUT_TITLE 1049
#define IDC_ABOUT_VERSION 1038
#define IDC_ABOUT_WEB 1092   // the project's page, or that it has none yet
#define IDC_ABOUT_MAIL 1093  // its mail address, likewise

// CD Info Box.
#define IDC_INFO_TRACK_NAME 1039
#define IDC_INFO_TITLE 1036
#define IDC_INFO_ARTIST 1044
#define IDC_INFO_ALBUM 1045
#define IDC_INFO_TEXT 1042
#define IDC_INFO_RELEASE_LABEL 1074
#define IDC_INFO_RELEASE 1075  // the releases that could name the disc
#define IDC_INFO_LOOKUP 1076
#define IDC_INFO_STATUS 1077   // how a Look up goes
#define IDC_INFO_COVER 1094    // the disc's cover
#define IDC_INFO_COVER_PICK 1095
#define IDC_INFO_COVER_REMOVE 1096
#define IDC_INFO_RIP 1101      // what the track's last rip met
