; The Brantel installer: Brantel.exe, Brantel.com, the README, the copyright, the change
; log and the example, for the current user, in the user's own programs folder. The tool
; writes its settings file BrantelCfg.ini beside the programs, so they must live where the
; user may write; no administrator rights are asked for.
;
; makensis -DVERSION=1.0.0 -DVERSION_QUAD=1.0.0.0 "-DCOPYRIGHT=Copyright ..." -DSTAGE=<install tree> -DHELPER=<userpath.exe>
;          -DOUTFILE=<setup.exe>
;
; Command line: /S installs or uninstalls silently; /NOPATH leaves the user's PATH alone
; when installing; /REMOVESETTINGS also removes BrantelCfg.ini when uninstalling.

; The programs are 64-bit; so is the installer (it also runs where no 32-bit layer is).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma
; The files' dates on the build machine stay out of the installer, so that the same files
; give the same installer; installed files are dated at their installation.
SetDateSave off

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brantel"

Name "Brantel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Brantel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey "ProductName" "Brantel"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Brantel ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "${COPYRIGHT}"

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage components
UninstPage instfiles

Section "Brantel (required)" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "${STAGE}\Brantel.exe"
    File "${STAGE}\Brantel.com"
    File "${STAGE}\README.md"
    File "${STAGE}\copyright.txt"
    File "${STAGE}\changelog.txt"
    SetOutPath "$INSTDIR\examples"
    File "${STAGE}\examples\ddr_config.ini"
    File "${STAGE}\examples\u-boot.bin"
    File "${STAGE}\examples\spl.bin"
    SetOutPath "$INSTDIR"

    CreateDirectory "$SMPROGRAMS\Brantel"
    CreateShortcut "$SMPROGRAMS\Brantel\Brantel.lnk" "$INSTDIR\Brantel.exe" "" \
        "$INSTDIR\Brantel.exe" 0 SW_SHOWNORMAL "" "Writes DDR register blocks into boot images"

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Brantel"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Brantel authors"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Brantel.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Brantel.com on the PATH, so that "brantel" typed in a console runs it. The helper
; reads and writes the whole value (the installer's own strings end at 1023 characters)
; and touches no entry but the folder's; when it cannot, PATH stays as it was and the
; user is told how to add the folder by hand.
Section "Put the folder on my PATH (for Brantel.com)" SecPath
    InitPluginsDir
    File "/oname=$PLUGINSDIR\userpath.exe" "${HELPER}"
    nsExec::ExecToStack '"$PLUGINSDIR\userpath.exe" add "$INSTDIR"'
    Pop $0
    Pop $1
    ${If} $0 == 0
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 1
    ${ElseIf} $0 == 3
        ; The installer made the Path value: the uninstaller removes it when it is empty.
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 1
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PathCreated" 1
    ${ElseIf} $0 == 1
        DetailPrint "$INSTDIR is on your PATH already."
    ${Else}
        DetailPrint "$1"
        MessageBox MB_OK|MB_ICONEXCLAMATION "$1$\r$\n$\r$\n$INSTDIR was not put on your PATH; \
            README.md says how to add it by hand." /SD IDOK
    ${EndIf}
SectionEnd

Function .onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/NOPATH" $1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SecPath}
    ${EndIf}
FunctionEnd

Section "un.Brantel" UnSecProgram
    SectionIn RO
    Delete "$INSTDIR\Brantel.exe"
    Delete "$INSTDIR\Brantel.com"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\copyright.txt"
    Delete "$INSTDIR\changelog.txt"
    Delete "$INSTDIR\examples\ddr_config.ini"
    Delete "$INSTDIR\examples\u-boot.bin"
    Delete "$INSTDIR\examples\spl.bin"
    RMDir "$INSTDIR\examples"
    Delete "$INSTDIR\Uninstall.exe"
    Delete "$SMPROGRAMS\Brantel\Brantel.lnk"
    RMDir "$SMPROGRAMS\Brantel"

    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "AddedToPath"
    ${If} $0 == 1
        InitPluginsDir
        File "/oname=$PLUGINSDIR\userpath.exe" "${HELPER}"
        StrCpy $2 ""
        ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "PathCreated"
        ${If} $0 == 1
            StrCpy $2 "--delete-if-empty"
        ${EndIf}
        nsExec::ExecToStack '"$PLUGINSDIR\userpath.exe" remove "$INSTDIR" $2'
        Pop $0
        Pop $1
        ${If} $0 == 2
            DetailPrint "$1"
            MessageBox MB_OK|MB_ICONEXCLAMATION "$1$\r$\n$\r$\n$INSTDIR may still be on \
                your PATH." /SD IDOK
        ${EndIf}
    ${EndIf}
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

; The settings file is the user's (the tool wrote it); it stays unless chosen here.
Section /o "un.Also remove the settings file BrantelCfg.ini" UnSecSettings
    Delete "$INSTDIR\BrantelCfg.ini"
SectionEnd

Section "-un.Folder"
    RMDir "$INSTDIR"
SectionEnd

Function un.onInit
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${UnSecSettings}
    ${EndIf}
FunctionEnd
