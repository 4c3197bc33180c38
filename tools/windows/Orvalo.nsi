; The Windows installer, made by tools/windows.sh with Debian's makensis:
;   makensis -DSOURCE=<program folder> -DFILES=<uninstall list> -DOUTFILE=<Orvalo-Setup.exe> Orvalo.nsi
; Installs for the current user alone (no administrator), into a folder the user picks; the books
; in Data\ and the copies in Backup\ are never part of it, so installing over an older version keeps
; them and uninstalling deletes them only when the user says so.
;   Orvalo-Setup.exe /S /D=C:\folder      silent, into that folder (/D= last, unquoted, as NSIS wants)
;   Uninstall.exe /S                      silent, keeping the books (Data and Backup)

; A 64-bit installer for a 64-bit program (and Wine without its 32-bit half runs it too).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
!include "MUI2.nsh"

Name "Orvalo记账软件"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Orvalo"
InstallDirRegKey HKCU "Software\Orvalo" "InstallDir"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvalo"

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Account.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "Orvalo"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; The program's files; Data\ is made by the program at its first start, never here.
  File /r "${SOURCE}\*.*"
  CreateDirectory "$INSTDIR\Backup"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Orvalo记账软件"
  CreateShortcut "$SMPROGRAMS\Orvalo记账软件\Orvalo记账软件.lnk" "$INSTDIR\Account.exe"
  CreateShortcut "$SMPROGRAMS\Orvalo记账软件\卸载 Orvalo记账软件.lnk" "$INSTDIR\Uninstall.exe"
  CreateShortcut "$DESKTOP\Orvalo记账软件.lnk" "$INSTDIR\Account.exe"
  WriteRegStr HKCU "Software\Orvalo" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Orvalo记账软件"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Orvalo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; Exactly the files the installer wrote (the list is made from the same folder).
  !include "${FILES}"
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$DESKTOP\Orvalo记账软件.lnk"
  Delete "$SMPROGRAMS\Orvalo记账软件\Orvalo记账软件.lnk"
  Delete "$SMPROGRAMS\Orvalo记账软件\卸载 Orvalo记账软件.lnk"
  RMDir "$SMPROGRAMS\Orvalo记账软件"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Orvalo"
  ; The books and their copies go only when the user asks for it; a silent uninstall keeps them.
  IfFileExists "$INSTDIR\Data\*.*" ask
  IfFileExists "$INSTDIR\Backup\*.*" ask done
  ask:
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "是否同时删除账簿数据（Data 文件夹）和备份（Backup 文件夹）？$\r$\n删除后无法恢复。选择“否”将保留它们。" \
    /SD IDNO IDNO done
  RMDir /r "$INSTDIR\Data"
  RMDir /r "$INSTDIR\Backup"
  done:
  RMDir "$INSTDIR" ; only when nothing is left in it
SectionEnd
