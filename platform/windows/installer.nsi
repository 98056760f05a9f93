; The Windows installer: the saver in the system folder, where the Screen Saver Settings list it,
; its content under Program Files, the registry values it reads, an entry in Add/Remove Programs
; and an uninstaller that takes all of it away again. Made by makensis on the build machine
; (cmake target "installer"), with these defines:
;   ARCH       win32 (the release: a 32-bit saver, which 64-bit Windows runs under WOW64) or win64
;   VERSION    four numbers, a.b.c.d
;   PACKAGE    the installation folder to ship (the saver, links.txt, ad1.bmp, Data\...)
;   GENERATED  the folder of registry_values.nsh, install_files.nsh, uninstall_files.nsh, size.nsh
;   ICON       the saver's icon
;   OUTFILE    the setup program to write
; /S installs silently, making Vesperglen the current screen saver; the uninstaller takes /S too.
Unicode true
!if "${ARCH}" == "win64"
  Target amd64-unicode
!endif
SetCompressor /SOLID lzma
!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
; VG_KEY (under HKLM) and its parents, VG_NAME, VG_MUSICNAME, VG_SETTINGSEX: the values the
; content was made for; VG_SIZE_KB: what it all takes on disk.
!include "${GENERATED}/registry_values.nsh"
!include "${GENERATED}/size.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vesperglen"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SAVER "$SYSDIR\Vesperglen.scr"

Name "Vesperglen"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
ManifestDPIAware true
!if "${ARCH}" == "win64"
  InstallDir "$PROGRAMFILES64\Vesperglen"
!else
  InstallDir "$PROGRAMFILES\Vesperglen"
!endif
BrandingText "Vesperglen ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Vesperglen"
VIAddVersionKey /LANG=1033 "CompanyName" "Quarvix"
VIAddVersionKey /LANG=1033 "FileDescription" "Vesperglen screen saver setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Quarvix"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the Screen Saver Settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenScreenSaverSettings
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The saver reads the registry view of its own bitness, and the Screen Saver Settings list the
; real system folder: a 32-bit installer on 64-bit Windows would otherwise land in SysWOW64.
!macro UseSaverViews
  !if "${ARCH}" == "win64"
    SetRegView 64
  !else
    SetRegView 32
  !endif
  ${DisableX64FSRedirection}
!macroend

Function .onInit
  !if "${ARCH}" == "win64"
    ${IfNot} ${RunningX64}
      MessageBox MB_ICONSTOP "This Vesperglen is for 64-bit Windows." /SD IDOK
      Abort
    ${EndIf}
  !endif
  !insertmacro UseSaverViews
FunctionEnd

Function un.onInit
  !insertmacro UseSaverViews
FunctionEnd

Function OpenScreenSaverSettings
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Section "Vesperglen" SectionSaver
  SectionIn RO
  SetOutPath "$SYSDIR"
  File "${PACKAGE}/Vesperglen.scr"
  !include "${GENERATED}/install_files.nsh"
  WriteRegStr HKLM "${VG_KEY}" "dir" "$INSTDIR"
  WriteRegStr HKLM "${VG_KEY}" "name" "${VG_NAME}"
  WriteRegStr HKLM "${VG_KEY}" "musicname" "${VG_MUSICNAME}"
  WriteRegBin HKLM "${VG_KEY}" "settingsex" ${VG_SETTINGSEX}

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vesperglen screen saver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "${SAVER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quarvix"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${VG_SIZE_KB}
SectionEnd

Section "Make Vesperglen the current screen saver" SectionCurrent
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "${SAVER}"
SectionEnd

Section "Uninstall"
  Delete "${SAVER}"
  !include "${GENERATED}/uninstall_files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The key holds what the saver stored as well ("settings"); the maker's keys above it go when
  ; nothing else is left in them.
  DeleteRegKey HKLM "${VG_KEY}"
  DeleteRegKey /ifempty HKLM "${VG_KEY_PARENT}"
  DeleteRegKey /ifempty HKLM "${VG_KEY_GRANDPARENT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Another saver chosen since stays chosen.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == "${SAVER}"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
SectionEnd
