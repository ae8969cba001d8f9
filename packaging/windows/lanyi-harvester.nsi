; The Windows installer: a per-user install, no administrator rights, in
; Simplified Chinese (in English on a Windows whose language is not Chinese).
; Puts the program, its console twin and its README in the user's own
; programs folder, adds 澜驿采集 and 澜驿采集（演示） (the demo directory) to
; the Start menu and, unless unchecked, 澜驿采集 to the desktop, and registers
; the uninstaller where Apps & features lists it. Refuses Windows before 10,
; which lacks what the program imports. A silent install (/S) adds the
; desktop shortcut too, unless /NODESKTOP is given.
; Built by makensis with these defined (-D):
;   VERSION          the version, as 0.1
;   VERSION_NUMBERS  the same in four numbers, as 0.1.0.0
;   PROGRAM TWIN README ICON   the files to install and the icon
;   OUTFILE          the installer to write
; A 64-bit installer, Unicode, for the 64-bit program: it also runs where
; no 32-bit Windows programs can (Wine without them, for one).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinVer.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\LanyiHarvester"
!define SHORTCUT "$SMPROGRAMS\澜驿采集.lnk"
!define DEMO_SHORTCUT "$SMPROGRAMS\澜驿采集（演示）.lnk"
!define DESKTOP_SHORTCUT "$DESKTOP\澜驿采集.lnk"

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
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is for any Windows whose language is not the second (a Chinese
; Windows, Traditional included, matches the second).
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString PROGRAM_SECTION ${LANG_ENGLISH} "Lanyi Harvester (required)"
LangString PROGRAM_SECTION ${LANG_SIMPCHINESE} "澜驿采集（必需）"
LangString DESKTOP_SECTION ${LANG_ENGLISH} "Desktop shortcut"
LangString DESKTOP_SECTION ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString DEMO_COMMENT ${LANG_ENGLISH} "Lanyi Harvester on the built-in demo directory, no internet needed"
LangString DEMO_COMMENT ${LANG_SIMPCHINESE} "在内置的演示目录上试用澜驿采集，无需联网"
LangString TOO_OLD ${LANG_ENGLISH} "Lanyi Harvester needs Windows 10 or later."
LangString TOO_OLD ${LANG_SIMPCHINESE} "澜驿采集需要 Windows 10 或更高版本。"


Section "$(PROGRAM_SECTION)"
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=lanyi-harvester.exe" "${PROGRAM}"
  File "/oname=lanyi-harvester.com" "${TWIN}"
  File "/oname=README.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Started from the menu, the program's folder is its working folder.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\lanyi-harvester.exe" "" "$INSTDIR\lanyi-harvester.exe" 0
  CreateShortcut "${DEMO_SHORTCUT}" "$INSTDIR\lanyi-harvester.exe" "--demo" "$INSTDIR\lanyi-harvester.exe" 0 \
    SW_SHOWNORMAL "" "$(DEMO_COMMENT)"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "澜驿采集 (Lanyi Harvester)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Lanyi"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lanyi-harvester.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Language" "$LANGUAGE"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(DESKTOP_SECTION)" DESKTOP
  CreateShortcut "${DESKTOP_SHORTCUT}" "$INSTDIR\lanyi-harvester.exe" "" "$INSTDIR\lanyi-harvester.exe" 0
SectionEnd

; Removes what the installer put there, and the folder only when nothing
; else is left in it: it may be one the user chose and keeps other files in.
Section "Uninstall"
  Delete "$INSTDIR\lanyi-harvester.exe"
  Delete "$INSTDIR\lanyi-harvester.com"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  Delete "${DEMO_SHORTCUT}"
  Delete "${DESKTOP_SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; After the sections: it names the desktop one.
Function .onInit
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "$(TOO_OLD)" /SD IDOK
    Abort
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NODESKTOP" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${DESKTOP}
  ${EndIf}
FunctionEnd

; The uninstaller speaks the language the installer spoke.
Function un.onInit
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "Language"
  ${If} $0 != ""
    StrCpy $LANGUAGE $0
  ${EndIf}
FunctionEnd
