// CImageList: owns an image list handle and destroys it with itself. Move-only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace framework {

class CImageList {
public:
    CImageList() = default;
    ~CImageList() { DeleteImageList(); }
    CImageList(CImageList&& other) noexcept
        : m_hImageList(std::exchange(other.m_hImageList, nullptr)) {}
    CImageList& operator=(CImageList&& other) noexcept {
        if (this != &other) {
            DeleteImageList();
            m_hImageList = std::exchange(other.m_hImageList, nullptr);
        }
        return *this;
    }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Loads bitmap `id` of this module as an image list of `cx`-pixel cells
    // (ImageList_LoadImageA, IMAGE_BITMAP, default colour handling). False, and no
    // handle, when it cannot be loaded.
    BOOL Create(UINT id, int cx, int grow, COLORREF mask) {
        DeleteImageList();
        m_hImageList = ::ImageList_LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), cx,
                                              grow, mask, IMAGE_BITMAP, 0);
        return m_hImageList != nullptr;
    }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    BOOL DeleteImageList() {
        if (m_hImageList == nullptr) {
            return FALSE;
        }
        ::ImageList_Destroy(std::exchange(m_hImageList, nullptr));
        return TRUE;
    }

private:
    HIMAGELIST m_hImageList = nullptr;
};

}  // namespace framework
