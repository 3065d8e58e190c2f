; The Windows installer: per user, no administrator rights, into
; %LOCALAPPDATA%\Programs\Kalvoro, with a Start-menu entry and an uninstaller in the system's
; list of programs. tools/package-windows builds it with makensis:
;   makensis -DVERSION=x.y.z -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe> -DICON=<.ico>
; 64-bit like the programs (wine64 and 64-bit Windows run it; a 32-bit Windows is refused)
Target amd64-unicode
!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kalvoro"

Name "Kalvoro"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Kalvoro"
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS Win10

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Kalvoro"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Kalvoro ${VERSION} setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Free software under the GNU GPL, version 3 or later (GPL-3.0-or-later)"
VIAddVersionKey /LANG=0 "CompanyName" "The Kalvoro authors"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kalvoro.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

; The files, named one by one so that the uninstaller removes exactly these.
!macro KalvoroFiles action
  !insertmacro ${action} "kalvoro.exe"
  !insertmacro ${action} "kalvoro-cli.exe"
  !insertmacro ${action} "README.txt"
  !insertmacro ${action} "LICENSE.txt"
  !insertmacro ${action} "THIRD-PARTY-NOTICES.txt"
!macroend
!macro Put name
  File "${STAGE}/${name}"
!macroend
!macro Remove name
  Delete "$INSTDIR\${name}"
!macroend

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  !insertmacro KalvoroFiles Put
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Kalvoro.lnk" "$INSTDIR\kalvoro.exe" "" "$INSTDIR\kalvoro.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Kalvoro"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Kalvoro authors"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kalvoro.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !insertmacro KalvoroFiles Remove
  Delete "$INSTDIR\uninstall.exe"
  ; Only if empty: a folder the user chose may hold other files.
  RMDir "$INSTDIR"
  ; The window's one setting, its language, written only once a person chose one.
  Delete "$LOCALAPPDATA\kalvoro\language"
  RMDir "$LOCALAPPDATA\kalvoro"
  Delete "$SMPROGRAMS\Kalvoro.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
