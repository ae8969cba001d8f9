; The Windows installer: a per-user install, no administrator rights.
; Puts the program and its README in the user's own programs folder, adds
; 澜驿采集 to the Start menu, and registers the uninstaller where Apps &
; features lists it. Built by makensis with these defined (-D):
;   VERSION          the version, as 0.1
;   VERSION_NUMBERS  the same in four numbers, as 0.1.0.0
;   PROGRAM README ICON   the files to install and the icon
;   OUTFILE          the installer to write
; A 64-bit installer, Unicode, for the 64-bit program: it also runs where
; no 32-bit Windows programs can (Wine without them, for one).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\LanyiHarvester"
!define SHORTCUT "$SMPROGRAMS\澜驿采集.lnk"

Name "澜驿采集"
BrandingText "澜驿采集 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Lanyi Harvester"
; Installed again, into the folder of the last install.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION_NUMBERS}"
VIFileVersion "${VERSION_NUMBERS}"
VIAddVersionKey /LANG=0 "ProductName" "澜驿采集 Lanyi Harvester"
VIAddVersionKey /LANG=0 "FileDescription" "澜驿采集 Lanyi Harvester setup"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "Lanyi"
VIAddVersionKey /LANG=0 "LegalCopyright" "Lanyi Harvester developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\lanyi-harvester.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is for any Windows whose language is not the second.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

Section
  SetOutPath "$INSTDIR"
  File "/oname=lanyi-harvester.exe" "${PROGRAM}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Started from the menu, the program's folder is its working folder.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\lanyi-harvester.exe" "" "$INSTDIR\lanyi-harvester.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "澜驿采集 (Lanyi Harvester)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Lanyi"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lanyi-harvester.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes what the installer put there, and the folder only when nothing
; else is left in it: it may be one the user chose and keeps other files in.
Section "Uninstall"
  Delete "$INSTDIR\lanyi-harvester.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
