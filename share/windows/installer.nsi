; The installer of Qx for 64-bit Windows, made by scripts/windows.sh with
; NSIS's makensis, which defines QX_VERSION, QX_VERSION_QUAD, QX_PUBLISHER,
; QX_STAGE (the folder holding qx.exe, LICENSE.txt and README.txt), QX_ICON
; and QX_OUTFILE. "setup.exe /S" installs and "uninstall.exe /S" uninstalls
; without a question.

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
InstallDir "$PROGRAMFILES64\Qx"
BrandingText "Qx ${QX_VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Qx"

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

!define MUI_ICON "${QX_ICON}"
!define MUI_UNICON "${QX_ICON}"
!insertmacro MUI_PAGE_LICENSE "${QX_STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\qx.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For every user of the machine: the Start menu and the Uninstall key that
; all of them see, in the 64-bit view of the registry.
Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Qx"
  SetOutPath "$INSTDIR"
  File "${QX_STAGE}\qx.exe"
  File "${QX_STAGE}\LICENSE.txt"
  File "${QX_STAGE}\README.txt"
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

Section "Uninstall"
  Delete "$SMPROGRAMS\Qx.lnk"
  Delete "$INSTDIR\qx.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the folder may have been chosen by the user.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
