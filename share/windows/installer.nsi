; The installer of Qx for 64-bit Windows, made by scripts/windows.sh with
; NSIS's makensis, which defines QX_VERSION, QX_VERSION_QUAD, QX_PUBLISHER,
; QX_STAGE (the folder holding qx.exe and the text files installed beside
; it), QX_ICON and QX_OUTFILE. "setup.exe /S" installs and "uninstall.exe /S"
; uninstalls without a question.
;
; There is only ever one Qx: a reinstall or an upgrade goes to the folder of
; the installed one, whatever /D= or the folder page would say. Neither the
; installer nor the uninstaller touches a file while the game runs from the
; folder: they ask for the game to be closed, and without a question (/S)
; they end with exit code 2 and change nothing.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
; The installed files are dated when installed, and the installer holds no
; date of its own: the same files give the same bytes.
SetDateSave off
RequestExecutionLevel admin

Name "Qx"
OutFile "${QX_OUTFILE}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Qx"

InstallDir "$PROGRAMFILES64\Qx"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Qx ${QX_VERSION}"

VIProductVersion "${QX_VERSION_QUAD}"
VIFileVersion "${QX_VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "Qx"
VIAddVersionKey /LANG=1033 "ProductVersion" "${QX_VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "Qx ${QX_VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${QX_VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "CompanyName" "${QX_PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT License"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

; The folder of the Qx already installed, empty if there is none.
Var Installed
; The files the uninstaller could not remove, left for the next restart.
Var Held

!define MUI_ICON "${QX_ICON}"
!define MUI_UNICON "${QX_ICON}"
!insertmacro MUI_PAGE_LICENSE "${QX_STAGE}\LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_PRE skipFolderWhenInstalled
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The installer runs as administrator, and a program it started would too:
; the finish page offers no start, it says where the game is.
!define MUI_FINISHPAGE_TEXT "Qx is installed. Start it from the Start menu."
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For every user of the machine: the Start menu and the Uninstall key that
; all of them see, in the 64-bit view of the registry.
Function .onInit
  SetShellVarContext all
  SetRegView 64
  ReadRegStr $Installed HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $Installed != ""
  ${AndIf} ${FileExists} "$Installed\*.*"
    StrCpy $INSTDIR $Installed
  ${Else}
    StrCpy $Installed ""
  ${EndIf}
FunctionEnd

Function skipFolderWhenInstalled
  ${If} $Installed != ""
    Abort
  ${EndIf}
FunctionEnd

; Waits until no Qx runs from $INSTDIR: Windows refuses to open a running
; program's file for writing. Asked to, or without a question, it gives up
; with exit code 2 before anything is changed.
!macro WAIT_FOR_THE_GAME prefix
Function ${prefix}waitForTheGame
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\qx.exe"
      Return
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\qx.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Qx is running from $INSTDIR. Close it, then click Retry." \
        /SD IDCANCEL IDRETRY next
    SetErrorLevel 2
    Quit
    next:
  ${Loop}
FunctionEnd
!macroend
!insertmacro WAIT_FOR_THE_GAME ""
!insertmacro WAIT_FOR_THE_GAME "un."

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Qx"
  Call waitForTheGame
  SetOutPath "$INSTDIR"
  File "${QX_STAGE}\qx.exe"
  File "${QX_STAGE}\LICENSE.txt"
  File "${QX_STAGE}\README.txt"
  File "${QX_STAGE}\THIRD-PARTY-NOTICES.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Qx.lnk" "$INSTDIR\qx.exe" "" "$INSTDIR\qx.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Qx"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${QX_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${QX_PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qx.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; What the folder holds, in KB, as "Apps & features" shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Deletes a file; one that Windows holds open is deleted when Windows
; restarts, and named in $Held.
!macro REMOVE path
  Delete "${path}"
  ${If} ${FileExists} "${path}"
    Delete /REBOOTOK "${path}"
    StrCpy $Held "$Held$\r$\n${path}"
  ${EndIf}
!macroend

Section "Uninstall"
  Call un.waitForTheGame
  StrCpy $Held ""
  !insertmacro REMOVE "$SMPROGRAMS\Qx.lnk"
  !insertmacro REMOVE "$INSTDIR\qx.exe"
  !insertmacro REMOVE "$INSTDIR\LICENSE.txt"
  !insertmacro REMOVE "$INSTDIR\README.txt"
  !insertmacro REMOVE "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  !insertmacro REMOVE "$INSTDIR\uninstall.exe"
  ; Only when empty: the folder may have been chosen by the user.
  ${If} $Held == ""
    RMDir "$INSTDIR"
  ${Else}
    RMDir /REBOOTOK "$INSTDIR"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${If} $Held != ""
    ; 3010: done, once Windows restarts, as Windows' own installer says it.
    SetErrorLevel 3010
    MessageBox MB_OK|MB_ICONINFORMATION "Windows holds these files open; they are removed when Windows restarts:$Held" /SD IDOK
  ${EndIf}
SectionEnd
