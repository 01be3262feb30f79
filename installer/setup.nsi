; The setup program: finds the player's folder, puts the plug-in and its guide
; into the player's Plugins folder and registers an uninstaller for the current
; user. The build runs it as
;   makensis -DNAME=Vantrel -DVERSION=3.00 -DVERSION_QUAD=3.0.0.0 -DURL=... -DMAIL=...
;            -DCOPYRIGHT=... -DPUBLISHER=... -DSTAGE=dir -DOUTFILE=file setup.nsi
; where STAGE holds in_<NAME>.dll, guide.txt and LICENSE.txt as they ship, and an
; empty URL or MAIL (the project's page and mail address) is left out.
;
; Exit codes: 0 installed (or removed), 1 cancelled, 2 refused (its message says why).

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user  ; administrator rights are asked for only when the folder needs them
ManifestDPIAware true
AllowSkipFiles off  ; a file that cannot be written ends the install instead of being passed over

!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh
!include nsDialogs.nsh

!define PLAYER "ZovorUruvid"
!define PLAYER_KEY "Software\${PLAYER}"
!define UNINSTALL_KEYS "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define PLAYER_UNINSTALL_KEY "${UNINSTALL_KEYS}\${PLAYER}"
!define OWN_UNINSTALL_KEY "${UNINSTALL_KEYS}\${NAME}"
!define DLL_FILE "in_${NAME}.dll"
!define GUIDE_FILE "${NAME}-guide.txt"
!define LICENSE_FILE "${NAME}-license.txt"
!define UNINSTALLER_FILE "${NAME}-uninstall.exe"
!define SETTINGS_FILE "${PLAYER}.ini"
!define SETTINGS_SECTION "${NAME} Input Plugin"
!define NAMES_FOLDER "${NAME}"
!define NAMES_FILE "disc-names.txt"
!define ELEVATED_FLAG "/ELEVATED"
!define REFUSED 2

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${NAME} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"

Var FoundText     ; the directory page's sentence on where the folder came from
Var Refusal       ; why this folder cannot take the plug-in, or empty
Var NeedsAdmin    ; 1 when the Plugins folder is not writable by this user
Var Elevated      ; 1 in the copy started with administrator rights
Var Candidate
Var FirstRegistered
Var KeepUserFiles ; the uninstaller's check box
Var NamesFile     ; the plug-in's file of exact names

!define MUI_ABORTWARNING
!define MUI_PAGE_HEADER_TEXT "Choose ${PLAYER}'s folder"
!define MUI_PAGE_HEADER_SUBTEXT "${NAME} goes into the Plugins folder of ${PLAYER}."
!define MUI_DIRECTORYPAGE_TEXT_TOP "$FoundText"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "${PLAYER}'s folder (the one with its Plugins folder)"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveFolderPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${NAME} is in $INSTDIR\Plugins. Start ${PLAYER}: ${NAME} ${VERSION} (x86) is among its input plug-ins, and its configuration is in the player's plug-in preferences.$\r$\n$\r$\nTo remove it, use Apps (or Programs and Features) in Windows' settings."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Plugins\${GUIDE_FILE}"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the user's guide"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.UserFilesPage un.LeaveUserFilesPage
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---------------------------------------------------------------------------
; Checks shared by the setup program and the uninstaller.

; Sets $NeedsAdmin when no file can be made in FOLDER.
!macro CheckWritable FOLDER
  StrCpy $NeedsAdmin 0
  ClearErrors
  FileOpen $0 "${FOLDER}\${NAME}-setup-check.tmp" w
  ${If} ${Errors}
    StrCpy $NeedsAdmin 1
  ${Else}
    FileClose $0
    Delete "${FOLDER}\${NAME}-setup-check.tmp"
  ${EndIf}
!macroend

; Sets $Refusal when the DLL in FOLDER cannot be written: a running player
; keeps it mapped, and replacing it then would leave a half-installed plug-in.
!macro CheckDllFree FOLDER
  ${If} ${FileExists} "${FOLDER}\${DLL_FILE}"
    ClearErrors
    FileOpen $0 "${FOLDER}\${DLL_FILE}" a
    ${If} ${Errors}
      StrCpy $Refusal "${DLL_FILE} is in use: close ${PLAYER} (and any other program using the plug-in), then run this again."
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
!macroend

; Starts this program again with administrator rights and the same choices,
; waits for it and ends with its exit code.
!macro RunElevated PARAMETERS
  HideWindow
  ; SHELLEXECUTEINFO: cbSize, fMask (SEE_MASK_NOCLOSEPROCESS), hwnd, verb, file,
  ; parameters, directory, nShow, then the fields the call fills, hProcess last.
  System::Call '*(i 60, i 0x40, p $HWNDPARENT, w "runas", w "$EXEPATH", w `${PARAMETERS}`, p 0, i 1, p, p, p, p, i, p, p) p .r0'
  System::Call 'shell32::ShellExecuteExW(p r0) i .r1'
  ${If} $1 == 0
    System::Free $0
    MessageBox MB_ICONSTOP|MB_OK "Administrator rights are needed to write into $INSTDIR." /SD IDOK
    SetErrorLevel ${REFUSED}
    Quit
  ${EndIf}
  System::Call '*$0(i, i, p, p, p, p, p, i, p, p, p, p, i, p, p .r2)'
  System::Free $0
  System::Call 'kernel32::WaitForSingleObject(p r2, i -1)'
  System::Call 'kernel32::GetExitCodeProcess(p r2, *i .r3)'
  System::Call 'kernel32::CloseHandle(p r2)'
  SetErrorLevel $3
  Quit
!macroend

; The folder a registered value names: a folder as it is, or the folder of a
; (possibly quoted) program path.
Function FolderOfProgramPath
  StrCpy $1 $Candidate 1
  ${If} $1 == '"'
    StrCpy $Candidate $Candidate "" 1
    StrLen $2 $Candidate
    StrCpy $3 0
    ${Do}
      ${If} $3 >= $2
        ${Break}
      ${EndIf}
      StrCpy $1 $Candidate 1 $3
      ${If} $1 == '"'
        StrCpy $Candidate $Candidate $3
        ${Break}
      ${EndIf}
      IntOp $3 $3 + 1
    ${Loop}
  ${EndIf}
  ${If} $Candidate != ""
    ${GetParent} $Candidate $Candidate
  ${EndIf}
FunctionEnd

; Takes $Candidate when it holds a Plugins folder and nothing was taken yet;
; remembers the first registered folder either way.
Function ConsiderCandidate
  ${If} $Candidate == ""
    Return
  ${EndIf}
  StrCpy $1 $Candidate 1 -1
  ${If} $1 == "\"
    StrCpy $Candidate $Candidate -1
  ${EndIf}
  ${If} $FirstRegistered == ""
    StrCpy $FirstRegistered $Candidate
  ${EndIf}
  ${If} $INSTDIR == ""
  ${AndIf} ${FileExists} "$Candidate\Plugins\*.*"
    StrCpy $INSTDIR $Candidate
  ${EndIf}
FunctionEnd

!macro ConsiderFolder ROOT KEY VALUE
  ReadRegStr $Candidate ${ROOT} "${KEY}" "${VALUE}"
  Call ConsiderCandidate
!macroend

!macro ConsiderProgram ROOT KEY VALUE
  ReadRegStr $Candidate ${ROOT} "${KEY}" "${VALUE}"
  Call FolderOfProgramPath
  Call ConsiderCandidate
!macroend

; Looks for the player where it registers itself, in this order, and takes
; the first folder that has a Plugins folder:
;   1. this plug-in's own uninstall entry (an upgrade goes where the last one went),
;   2. HKCU\Software\<player>, its default value (the player's folder),
;   3. HKLM\Software\<player>, the same,
;   4. the player's uninstall entry under HKCU: InstallLocation, then the folder
;      of UninstallString,
;   5. the same under HKLM.
; A 32-bit player registers under HKLM in the 32-bit view, which this program reads.
Function FindPlayer
  StrCpy $FirstRegistered ""
  !insertmacro ConsiderFolder HKCU "${OWN_UNINSTALL_KEY}" "InstallLocation"
  !insertmacro ConsiderFolder HKCU "${PLAYER_KEY}" ""
  !insertmacro ConsiderFolder HKLM "${PLAYER_KEY}" ""
  !insertmacro ConsiderFolder HKCU "${PLAYER_UNINSTALL_KEY}" "InstallLocation"
  !insertmacro ConsiderProgram HKCU "${PLAYER_UNINSTALL_KEY}" "UninstallString"
  !insertmacro ConsiderFolder HKLM "${PLAYER_UNINSTALL_KEY}" "InstallLocation"
  !insertmacro ConsiderProgram HKLM "${PLAYER_UNINSTALL_KEY}" "UninstallString"
  ${If} $INSTDIR != ""
    StrCpy $FoundText "Setup found ${PLAYER} in the folder below. ${NAME} goes into its Plugins folder; to install into another copy of the player, choose that player's folder."
  ${ElseIf} $FirstRegistered != ""
    StrCpy $INSTDIR $FirstRegistered
    StrCpy $FoundText "${PLAYER} is registered in the folder below, but it has no Plugins folder. Choose the folder ${PLAYER} is installed in."
  ${Else}
    StrCpy $INSTDIR "$PROGRAMFILES\${PLAYER}"
    StrCpy $FoundText "Setup did not find ${PLAYER} in the registry. Choose the folder ${PLAYER} is installed in: the one with its Plugins folder."
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------
; The setup program.

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "${ELEVATED_FLAG}" $R1
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
  ; /D= has set $INSTDIR already; otherwise look for the player.
  ${If} $INSTDIR == ""
    Call FindPlayer
  ${Else}
    StrCpy $FoundText "Setup installs ${NAME} into the Plugins folder of the player's folder below."
  ${EndIf}
FunctionEnd

; Sets $Refusal (empty when $INSTDIR can take the plug-in) and $NeedsAdmin.
Function CheckFolder
  StrCpy $Refusal ""
  StrCpy $NeedsAdmin 0
  ; The Plugins folder itself, chosen by mistake, stands for the player's folder.
  ${GetFileName} $INSTDIR $0
  ${If} $0 == "Plugins"
  ${AndIfNot} ${FileExists} "$INSTDIR\Plugins\*.*"
    ${GetParent} $INSTDIR $INSTDIR
  ${EndIf}
  ${IfNot} ${FileExists} "$INSTDIR\Plugins\*.*"
    StrCpy $Refusal "There is no Plugins folder in $INSTDIR: choose the folder ${PLAYER} is installed in."
    Return
  ${EndIf}
  !insertmacro CheckWritable "$INSTDIR\Plugins"
  ${If} $NeedsAdmin == 1
    ${If} $Elevated == 1
      StrCpy $Refusal "$INSTDIR\Plugins cannot be written, even with administrator rights."
    ${EndIf}
    Return
  ${EndIf}
  !insertmacro CheckDllFree "$INSTDIR\Plugins"
FunctionEnd

Function SkipWhenElevated
  ${If} $Elevated == 1
    Abort  ; the folder was chosen before the rights were asked for
  ${EndIf}
FunctionEnd

Function LeaveFolderPage
  Call CheckFolder
  ${If} $Refusal != ""
    MessageBox MB_ICONEXCLAMATION|MB_OK "$Refusal"
    Abort
  ${EndIf}
  ${If} $NeedsAdmin == 1
    !insertmacro RunElevated "${ELEVATED_FLAG} /D=$INSTDIR"
  ${EndIf}
FunctionEnd

Section "${NAME}" SectionPlugin
  ; Checked again here: silent installs have no pages, and the player may have
  ; been started since the folder was chosen.
  Call CheckFolder
  ${If} $Refusal != ""
    MessageBox MB_ICONSTOP|MB_OK "$Refusal" /SD IDOK
    DetailPrint "$Refusal"
    SetErrorLevel ${REFUSED}
    Quit
  ${EndIf}
  ${If} $NeedsAdmin == 1
    !insertmacro RunElevated "${ELEVATED_FLAG} /S /D=$INSTDIR"
  ${EndIf}

  ; The settings file and the names files are never touched, so an upgrade keeps them.
  SetOutPath "$INSTDIR\Plugins"
  SetOverwrite on
  File "${STAGE}\${DLL_FILE}"
  File "/oname=${GUIDE_FILE}" "${STAGE}\guide.txt"
  File "/oname=${LICENSE_FILE}" "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\Plugins\${UNINSTALLER_FILE}"

  SectionGetSize ${SectionPlugin} $0
  WriteRegStr HKCU "${OWN_UNINSTALL_KEY}" "DisplayName" "${NAME} ${VERSION} (CD input plug-in for ${PLAYER})"
  WriteRegStr HKCU "${OWN_UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${OWN_UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  !if "${URL}" != ""
    WriteRegStr HKCU "${OWN_UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  !endif
  !if "${MAIL}" != ""
    WriteRegStr HKCU "${OWN_UNINSTALL_KEY}" "HelpLink" "mailto:${MAIL}"
  !endif
  WriteRegStr HKCU "${OWN_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${OWN_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Plugins\${UNINSTALLER_FILE}"'
  WriteRegStr HKCU "${OWN_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Plugins\${UNINSTALLER_FILE}" /S'
  WriteRegDWORD HKCU "${OWN_UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${OWN_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${OWN_UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; ---------------------------------------------------------------------------
; The uninstaller. It lives in the Plugins folder, so $INSTDIR is that folder.

Function un.onInit
  StrCpy $KeepUserFiles ${BST_CHECKED}
  ; Where the plug-in keeps it: the folder of its own in %APPDATA%, else the Windows folder.
  ReadEnvStr $0 APPDATA
  ${If} $0 != ""
    StrCpy $NamesFile "$0\${NAMES_FOLDER}\${NAMES_FILE}"
  ${Else}
    StrCpy $NamesFile "$WINDIR\${NAMES_FILE}"
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "${ELEVATED_FLAG}" $R1
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/RemoveUserFiles" $R1
  ${IfNot} ${Errors}
    StrCpy $KeepUserFiles ${BST_UNCHECKED}
  ${EndIf}
FunctionEnd

Var UserFilesBox

Function un.UserFilesPage
  !insertmacro MUI_HEADER_TEXT "Remove ${NAME}" "${NAME} ${VERSION} will be removed from ${PLAYER}."
  nsDialogs::Create 1018
  Pop $0
  ${GetParent} $INSTDIR $1
  ${NSD_CreateLabel} 0 0 100% 60% "This removes ${DLL_FILE}, ${GUIDE_FILE}, ${LICENSE_FILE} and this uninstaller from $INSTDIR.$\r$\n$\r$\nYour own files stay as they are: ${SETTINGS_FILE} in $1 (the player's settings, with ${NAME}'s section [${SETTINGS_SECTION}]), cdplayer.ini in the Windows folder (your list of discs, shared with other programs) and $NamesFile (the exact names of your discs)."
  Pop $0
  ${NSD_CreateCheckbox} 0 65% 100% 24u "Also remove ${NAME}'s section of ${SETTINGS_FILE} and ${NAMES_FILE}"
  Pop $UserFilesBox
  ${If} $KeepUserFiles == ${BST_UNCHECKED}
    ${NSD_Check} $UserFilesBox  ; /RemoveUserFiles on the command line
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function un.LeaveUserFilesPage
  ${NSD_GetState} $UserFilesBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $KeepUserFiles ${BST_UNCHECKED}
  ${Else}
    StrCpy $KeepUserFiles ${BST_CHECKED}
  ${EndIf}
FunctionEnd

; A section of the player's settings file, and of its VirtualStore copy where
; Windows kept the file of a player run without administrator rights.
Function un.RemoveSettingsSection
  ${GetParent} $INSTDIR $1
  DeleteINISec "$1\${SETTINGS_FILE}" "${SETTINGS_SECTION}"
  StrCpy $2 $1 "" 3  ; the path without its drive, as VirtualStore mirrors it
  ${If} ${FileExists} "$LOCALAPPDATA\VirtualStore\$2\${SETTINGS_FILE}"
    DeleteINISec "$LOCALAPPDATA\VirtualStore\$2\${SETTINGS_FILE}" "${SETTINGS_SECTION}"
  ${EndIf}
  FlushINI "$1\${SETTINGS_FILE}"
FunctionEnd

Section "Uninstall"
  StrCpy $Refusal ""
  !insertmacro CheckWritable "$INSTDIR"
  ${If} $NeedsAdmin == 1
    ${If} $Elevated == 1
      StrCpy $Refusal "$INSTDIR cannot be written, even with administrator rights."
    ${Else}
      ${If} ${Silent}
        StrCpy $0 "/S"
      ${Else}
        StrCpy $0 ""
      ${EndIf}
      ${If} $KeepUserFiles == ${BST_UNCHECKED}
        StrCpy $0 "$0 /RemoveUserFiles"
      ${EndIf}
      !insertmacro RunElevated "${ELEVATED_FLAG} $0 _?=$INSTDIR"
    ${EndIf}
  ${Else}
    !insertmacro CheckDllFree "$INSTDIR"
  ${EndIf}
  ${If} $Refusal != ""
    MessageBox MB_ICONSTOP|MB_OK "$Refusal" /SD IDOK
    DetailPrint "$Refusal"
    SetErrorLevel ${REFUSED}
    Quit
  ${EndIf}

  Delete "$INSTDIR\${DLL_FILE}"
  Delete "$INSTDIR\${GUIDE_FILE}"
  Delete "$INSTDIR\${LICENSE_FILE}"
  Delete "$INSTDIR\${UNINSTALLER_FILE}"
  DeleteRegKey HKCU "${OWN_UNINSTALL_KEY}"

  ${If} $KeepUserFiles == ${BST_UNCHECKED}
    Call un.RemoveSettingsSection
    Delete "$NamesFile"
    Delete "$NamesFile.new"  ; left by a write that was cut short
    ${GetParent} $NamesFile $0
    ${If} $0 != $WINDIR
      RMDir "$0"  ; only when nothing else is in it
    ${EndIf}
  ${EndIf}
SectionEnd
