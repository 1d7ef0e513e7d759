/*
 * Fills one OPENFILENAMEA in the constructor and hands it to the system's open or save dialog in
 * DoModal. The structure points into this object's own strings and path buffer, so the object must
 * outlive the call.
 */
#include "framework/filedialog.h"

#include <algorithm>
#include <cstring>

namespace framework {

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName,
                         DWORD flags, const char* filter, CWnd* parent)
    : m_ofn{}, m_bOpenFileDialog(openFileDialog) {
    if (filter != nullptr) {
        m_strFilter = filter;
        // "A|*.a||" becomes "A\0*.a\0\0"; the doubled NUL ends the list.
        std::replace(m_strFilter.begin(), m_strFilter.end(), '|', '\0');
    }
    if (fileName != nullptr) {
        // The buffer starts zeroed and its last byte is left alone, so a cut name stays
        // terminated.
        std::strncpy(m_szFileName, fileName, sizeof m_szFileName - 1);
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
    m_ofn.lpstrFilter = m_strFilter.empty() ? nullptr : m_strFilter.c_str();
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.Flags = flags | OFN_EXPLORER;
    if (defaultExt != nullptr) {
        m_strDefExt = defaultExt;
        m_ofn.lpstrDefExt = m_strDefExt.c_str();
    }
}

INT_PTR CFileDialog::DoModal() {
    const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

}  // namespace framework
