; The installer of Qx for 64-bit Windows and its uninstaller, made by
; the build (cmake/windows_pack.cmake) with NSIS's makensis, which defines QX_VERSION,
; QX_VERSION_QUAD, QX_PUBLISHER, QX_ICON, QX_WIZARD_BITMAP and QX_OUTFILE,
; and either QX_UNINSTALLER (to make uninstall.exe) or QX_STAGE (the folder
; holding qx.exe and the text files installed beside it) and
; QX_UNINSTALLER_EXE (the uninstall.exe made first). "setup.exe /S"
; installs and "uninstall.exe /S" uninstalls without a question.
;
; The uninstaller is a program of its own, run where it is installed, not
; NSIS's uninstaller stub, which copies itself to %TEMP%, starts the copy and
; ends at once with code 0: so whoever starts uninstall.exe (winget, an
; admin's script, "Apps & features") waits for the real uninstall and gets its
; exit code.
;
; Exit codes, of both programs:
;   0     done;
;   1     cancelled by the user;
;   2     Qx runs from the folder: nothing was changed;
;   4     (installer) a newer Qx is installed: nothing was changed, unless
;         /ALLOWDOWNGRADE is given;
;   5     (installer) an install for all users without administrator rights:
;         nothing was changed;
;   3010  (uninstaller) done, but for files Windows holds open, which go when
;         Windows restarts.
;
; Qx is installed for the current user only (the user's programs folder,
; Start menu and registry, no elevation) or for all users (Program Files,
; the machine's Start menu and registry, as administrator). The pages offer
; both; without a question (/S) it is for all users, or for the current user
; with /CURRENTUSER. A reinstall or an upgrade keeps the scope installed.
; Each scope has its own uninstaller, run with the rights that scope needs.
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
!ifdef QX_UNINSTALLER
!ifdef QX_FOR_ALL_USERS
RequestExecutionLevel admin
!else
RequestExecutionLevel user
!endif
!else
; Asks for no elevation: an install for the current user needs none, and one
; for all users needs the installer started as administrator.
RequestExecutionLevel user
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Qx"
Name "Qx ${QX_VERSION}"
OutFile "${QX_OUTFILE}"
BrandingText "Qx ${QX_VERSION}"

VIProductVersion "${QX_VERSION_QUAD}"
VIFileVersion "${QX_VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "Qx"
VIAddVersionKey /LANG=1033 "ProductVersion" "${QX_VERSION}"
!ifdef QX_UNINSTALLER
VIAddVersionKey /LANG=1033 "FileDescription" "Qx ${QX_VERSION} Uninstall"
Caption "Qx ${QX_VERSION} Uninstall"
!else
VIAddVersionKey /LANG=1033 "FileDescription" "Qx ${QX_VERSION} Setup"
Caption "Qx ${QX_VERSION} Setup"
!endif
VIAddVersionKey /LANG=1033 "FileVersion" "${QX_VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "CompanyName" "${QX_PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT License"

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WordFunc.nsh

!define MUI_ICON "${QX_ICON}"
; The game's own picture on the welcome and finish pages.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${QX_WIZARD_BITMAP}"
; Cancel asks first.
!define MUI_ABORTWARNING

; Waits until no Qx runs from $INSTDIR: Windows refuses to open a running
; program's file for writing. Asked to, or without a question, it gives up
; with exit code 2 before anything is changed.
Function waitForTheGame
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

!ifdef QX_UNINSTALLER
; ---------------------------------------------------------------- uninstall.exe

; The files it could not remove, left for the next restart.
Var Held

!define MUI_ABORTWARNING_TEXT "Are you sure you want to quit the removal of Qx?"
!define MUI_WELCOMEPAGE_TITLE "Uninstall Qx ${QX_VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This removes Qx from $INSTDIR: its files, its Start menu shortcut and its entry in $\"Apps && features$\".$\r$\n$\r$\nClose Qx before you go on."
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Uninstalling"
!define MUI_PAGE_HEADER_SUBTEXT "Please wait while Qx is removed."
!define MUI_INSTFILESPAGE_FINISHHEADER_TEXT "Uninstallation complete"
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "Qx has been removed."
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "Uninstallation aborted"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "Qx has not been removed."
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Qx is removed"
!define MUI_FINISHPAGE_TEXT "Qx has been removed from this computer."
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"
InstallButtonText "Uninstall"

; Removes the Qx whose folder it is in: $INSTDIR is where it runs from, for
; all users or for the current user as this uninstaller was made for.
Function .onInit
!ifdef QX_FOR_ALL_USERS
  SetShellVarContext all
!else
  SetShellVarContext current
!endif
  SetRegView 64
  StrCpy $INSTDIR $EXEDIR
FunctionEnd

; Deletes a file; one that Windows holds open is deleted when Windows
; restarts, and named in $Held.
!macro REMOVE path
  Delete "${path}"
  ${If} ${FileExists} "${path}"
    Delete /REBOOTOK "${path}"
    StrCpy $Held "$Held$\r$\n${path}"
  ${EndIf}
!macroend

Section "Remove"
  Call waitForTheGame
  StrCpy $Held ""
  ; Away from the folder, so that nothing of this program holds it.
  SetOutPath "$TEMP"
  !insertmacro REMOVE "$SMPROGRAMS\Qx.lnk"
  !insertmacro REMOVE "$INSTDIR\qx.exe"
  !insertmacro REMOVE "$INSTDIR\LICENSE.txt"
  !insertmacro REMOVE "$INSTDIR\README.txt"
  !insertmacro REMOVE "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  !insertmacro REMOVE "$INSTDIR\qx.spdx.json"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${If} $Held != ""
    RMDir /REBOOTOK "$INSTDIR"
    ; 3010: done, once Windows restarts, as Windows' own installer says it.
    SetErrorLevel 3010
    MessageBox MB_OK|MB_ICONINFORMATION "Windows holds these files open; they are removed when Windows restarts:$Held" /SD IDOK
  ${EndIf}
SectionEnd

; This program's own file cannot go while it runs: once it has ended (after
; its last page), Windows' command interpreter removes it, and then the
; folder if it is empty (it may have been chosen by the user and hold other
; things), trying once a second for half a minute.
Function .onInstSuccess
  ExecShell "" "$SYSDIR\cmd.exe" '/d /c for /l %i in (1,1,30) do (del /f /q "$EXEPATH" 2>nul & if not exist "$EXEPATH" (rmdir "$INSTDIR" 2>nul & exit) & ping -n 2 127.0.0.1 >nul)' SW_HIDE
FunctionEnd

!else
; ---------------------------------------------------------------- setup.exe

!include nsDialogs.nsh

; The folder and version of the Qx already installed, empty if there is none.
Var Installed
Var InstalledVersion
; What the folder page says for a reinstall or an upgrade.
Var Replacing
; "all" for all users, "user" for the current user only.
Var Scope
; Whether the process has administrator rights.
Var Admin
Var ForAll
Var ForMe

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${QX_STAGE}\LICENSE.txt"
Page custom scopePage scopePageLeave
!define MUI_PAGE_CUSTOMFUNCTION_SHOW showInstalledFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The installer runs as administrator, and a program it started would too:
; the finish page offers no start, it says where the game is.
!define MUI_FINISHPAGE_TEXT "Qx is installed. Start it from the Start menu."
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

; The scope's Start menu, Uninstall key (in the 64-bit view of the
; registry) and default folder.
Function useScope
  ${If} $Scope == "all"
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Function defaultFolder
  ${If} $Scope == "all"
    StrCpy $0 "$PROGRAMFILES64\Qx"
  ${Else}
    StrCpy $0 "$LOCALAPPDATA\Programs\Qx"
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  UserInfo::GetAccountType
  Pop $Admin
  ; The Qx installed, for all users or for this one.
  StrCpy $Scope "all"
  ReadRegStr $Installed HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $InstalledVersion HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $Installed == ""
  ${OrIfNot} ${FileExists} "$Installed\*.*"
    StrCpy $Scope "user"
    ReadRegStr $Installed HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $InstalledVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${EndIf}
  ${If} $Installed != ""
  ${AndIf} ${FileExists} "$Installed\*.*"
    StrCpy $INSTDIR $Installed
  ${Else}
    StrCpy $Installed ""
    ; A first install: for all users without a question, unless
    ; /CURRENTUSER; on the pages, for all users when started as
    ; administrator, else for the current user.
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/CURRENTUSER" $2
    ${IfNot} ${Errors}
      StrCpy $Scope "user"
    ${ElseIf} ${Silent}
      StrCpy $Scope "all"
    ${ElseIf} $Admin == "Admin"
      StrCpy $Scope "all"
    ${Else}
      StrCpy $Scope "user"
    ${EndIf}
    ; No /D=: the scope's folder.
    ${If} $INSTDIR == ""
      Call defaultFolder
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
  Call useScope
  ${If} ${Silent}
  ${AndIf} $Scope == "all"
  ${AndIf} $Admin != "Admin"
    SetErrorLevel 5
    Quit
  ${EndIf}
  ${If} $Installed == ""
    Return
  ${EndIf}
  ; An older Qx over a newer one only when asked for.
  ${VersionCompare} "$InstalledVersion" "${QX_VERSION}" $0
  ${If} $0 == 1
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/ALLOWDOWNGRADE" $2
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "Qx $InstalledVersion is installed in $Installed, newer than this Qx ${QX_VERSION}. Nothing was changed. (To install the older one anyway, start this installer with /ALLOWDOWNGRADE.)" /SD IDOK
      SetErrorLevel 4
      Quit
    ${EndIf}
  ${EndIf}
  StrCpy $Replacing "Qx ${QX_VERSION} replaces Qx $InstalledVersion in $Installed."
  ${If} $0 == 0
    StrCpy $Replacing "Qx ${QX_VERSION} is installed again in $Installed."
  ${EndIf}
FunctionEnd

; For whom: all users or the current user only. A reinstall or an upgrade
; keeps the scope installed and shows no such page.
Function scopePage
  ${If} $Installed != ""
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for which users to install Qx ${QX_VERSION}."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Install Qx for:"
  Pop $0
  ${NSD_CreateRadioButton} 10u 30u 100% 12u "&Anyone who uses this computer (needs administrator rights)"
  Pop $ForAll
  ${NSD_CreateRadioButton} 10u 48u 100% 12u "Only for &me, without administrator rights"
  Pop $ForMe
  ${If} $Scope == "all"
    ${NSD_Check} $ForAll
  ${Else}
    ${NSD_Check} $ForMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function scopePageLeave
  ; The folder follows the scope unless one was chosen.
  Call defaultFolder
  StrCpy $1 $0
  ${NSD_GetState} $ForAll $2
  ${If} $2 == ${BST_CHECKED}
    ${If} $Admin != "Admin"
      MessageBox MB_OK|MB_ICONEXCLAMATION "An install for all users needs administrator rights: start Setup with $\"Run as administrator$\", or install for yourself only."
      Abort
    ${EndIf}
    StrCpy $Scope "all"
  ${Else}
    StrCpy $Scope "user"
  ${EndIf}
  Call defaultFolder
  ${If} $INSTDIR == $1
    StrCpy $INSTDIR $0
  ${EndIf}
  Call useScope
FunctionEnd

; A reinstall or an upgrade goes to the installed folder: the page says so,
; from which version to which, and the folder cannot be changed.
Function showInstalledFolder
  ${If} $Installed != ""
    !insertmacro MUI_HEADER_TEXT "Reinstall or upgrade" "Qx goes where it is installed."
    SendMessage $mui.DirectoryPage.Text ${WM_SETTEXT} 0 "STR:$Replacing"
    EnableWindow $mui.DirectoryPage.Directory 0
    EnableWindow $mui.DirectoryPage.BrowseButton 0
  ${EndIf}
FunctionEnd

Section "Qx"
  Call waitForTheGame
  ${If} $Installed != ""
    DetailPrint "$Replacing"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "${QX_STAGE}\qx.exe"
  File "${QX_STAGE}\LICENSE.txt"
  File "${QX_STAGE}\README.txt"
  File "${QX_STAGE}\THIRD-PARTY-NOTICES.txt"
  File "${QX_STAGE}\qx.spdx.json"
  ${If} $Scope == "all"
    File "/oname=uninstall.exe" "${QX_UNINSTALLER_ALL}"
  ${Else}
    File "/oname=uninstall.exe" "${QX_UNINSTALLER_USER}"
  ${EndIf}
  CreateShortcut "$SMPROGRAMS\Qx.lnk" "$INSTDIR\qx.exe" "" "$INSTDIR\qx.exe" 0 SW_SHOWNORMAL "" \
      "A small 3D target game: steer the ball into the board"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Qx"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${QX_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${QX_PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qx.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; What the folder holds, in KB, as "Apps & features" shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd
!endif
