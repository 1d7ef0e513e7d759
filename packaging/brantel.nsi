; The Brantel installer: Brantel.exe, Brantel.com, the README, the copyright, the change
; log and the example, for the current user, in the user's own programs folder. The tool
; writes its settings file BrantelCfg.ini beside the programs, so they must live where the
; user may write; no administrator rights are asked for.
;
; makensis -DVERSION=1.0.0 -DVERSION_QUAD=1.0.0.0 "-DCOPYRIGHT=Copyright ..." -DSTAGE=<install tree> -DHELPER=<userpath.exe>
;          -DOUTFILE=<setup.exe>
;
; Command line: /S installs or uninstalls silently; /NOPATH leaves the user's PATH alone
; when installing; /DOWNGRADE lets a silent install put this version over a newer one;
; /REMOVESETTINGS also removes BrantelCfg.ini when uninstalling.
; Exit status of the installer: 0 installed; 1 cancelled; 2 stopped (a downgrade refused,
; a folder refused); 3 installed, but the folder could not be put on PATH (the user is told
; how to add it by hand).
;
; The programs take their folder and the settings file beside them through the ANSI
; functions of Windows, so a folder whose name the ANSI code page cannot hold is refused
; (with a message that names it) before anything is installed.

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
!include "WordFunc.nsh"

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

Var PathLeftAlone

Page components
Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage components
UninstPage instfiles

; Sets $0 to 1 when the ANSI code page holds every letter of $INSTDIR, else to 0.
Function InstDirIsAnsi
    System::Call 'kernel32::GetACP() i .r1'
    ${If} $1 == 65001
        StrCpy $0 1
        Return
    ${EndIf}
    ; WC_NO_BEST_FIT_CHARS: a letter only like one of the code page counts as missing.
    System::Call 'kernel32::WideCharToMultiByte(i 0, i 0x400, w "$INSTDIR", i -1, m .r3, \
        i ${NSIS_MAX_STRLEN}, p 0, *i 0 r2) i .r1'
    ${If} $1 != 0
    ${AndIf} $2 == 0
        StrCpy $0 1
    ${Else}
        StrCpy $0 0
    ${EndIf}
FunctionEnd

!macro RefuseNonAnsiFolder
    Call InstDirIsAnsi
    ${If} $0 == 0
        MessageBox MB_OK|MB_ICONSTOP "Brantel cannot be installed into $INSTDIR: its name has \
            letters that the ANSI code page of this Windows cannot hold, and the programs \
            would not find their settings file there. Choose a folder whose name has none, \
            such as C:\Tools\Brantel." /SD IDOK
!macroend

Function DirectoryLeave
    !insertmacro RefuseNonAnsiFolder
        Abort
    ${EndIf}
FunctionEnd

Section "Brantel (required)" SecProgram
    SectionIn RO
    !insertmacro RefuseNonAnsiFolder
        SetErrorLevel 2
        Quit
    ${EndIf}

    ; An earlier install into another folder is taken away first, with its PATH entry,
    ; by its own uninstaller; its settings file comes along when this folder has none.
    ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R0 != ""
    ${AndIf} $R0 != $INSTDIR
    ${AndIf} ${FileExists} "$R0\Uninstall.exe"
        DetailPrint "Removing the earlier install in $R0"
        CreateDirectory "$INSTDIR"
        ${If} ${FileExists} "$R0\BrantelCfg.ini"
        ${AndIfNot} ${FileExists} "$INSTDIR\BrantelCfg.ini"
            Rename "$R0\BrantelCfg.ini" "$INSTDIR\BrantelCfg.ini"
        ${EndIf}
        ExecWait '"$R0\Uninstall.exe" /S _?=$R0' $R1
        ${If} $R1 != 0
            DetailPrint "The uninstaller of $R0 ended with $R1"
        ${EndIf}
        ; Run in place, the uninstaller cannot remove itself.
        Delete "$R0\Uninstall.exe"
        RMDir "$R0"
    ${EndIf}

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
Section "Brantel.com on my PATH" SecPath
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
        StrCpy $PathLeftAlone 1
        DetailPrint "$1"
        MessageBox MB_OK|MB_ICONEXCLAMATION "$1$\r$\n$\r$\n$INSTDIR was not put on your PATH; \
            README.md says how to add it by hand." /SD IDOK
    ${EndIf}
SectionEnd

Function .onInit
    StrCpy $PathLeftAlone 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/NOPATH" $1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SecPath}
    ${EndIf}

    ; A newer version installed: asked before it is replaced; a silent install refuses
    ; unless /DOWNGRADE is given.
    ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $2 != ""
        ${VersionCompare} "${VERSION}" "$2" $3
        ${If} $3 == 2
            ClearErrors
            ${GetOptions} $0 "/DOWNGRADE" $1
            ${If} ${Errors}
                ${If} ${Silent}
                    SetErrorLevel 2
                    Quit
                ${EndIf}
                MessageBox MB_YESNO|MB_ICONQUESTION "Brantel $2 is installed, which is newer \
                    than this ${VERSION}. Replace it with ${VERSION}?" IDYES downgrade
                SetErrorLevel 2
                Quit
            ${EndIf}
        ${EndIf}
    ${EndIf}
    downgrade:
FunctionEnd

Function .onInstSuccess
    ${If} $PathLeftAlone == 1
        SetErrorLevel 3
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
