// CFileDialog: the common file-open dialog, run modally.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>

#include "framework/wnd.h"

namespace framework {

class CFileDialog {
public:
    // `filter` lists description and pattern pairs, each followed by '|', the list ended
    // by one more '|': "Text (*.txt)|*.txt|All Files (*.*)|*.*||". A null `defaultExt`
    // or `fileName` gives none.
    CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                const char* filter, CWnd* parent);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Shows the dialog (GetOpenFileNameA or GetSaveFileNameA) owned by the parent and
    // waits for it: IDOK when the user chose a file, IDCANCEL otherwise.
    INT_PTR DoModal();
    // The full path of the chosen file.
    std::string GetPathName() const { return m_szFileName; }

    // The structure handed to the system; callers may set more fields (lpstrInitialDir)
    // before DoModal.
    OPENFILENAMEA m_ofn;

private:
    BOOL m_bOpenFileDialog;
    std::string m_strFilter;  // the filter with NULs in place of '|'
    std::string m_strDefExt;
    char m_szFileName[MAX_PATH] = {};
};

}  // namespace framework
