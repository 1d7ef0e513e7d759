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
    // Loads bitmap `id`, a strip of `cell`-pixel square pictures, as an image list of
    // `size`-pixel pictures: each pixel of the strip becomes a block of the larger grid
    // (nearest neighbour, so the mask colour stays exact and `mask` still marks the
    // background). `size` equal to `cell` is Create. False, and no handle, when the
    // bitmap cannot be loaded or scaled.
    BOOL CreateScaled(UINT id, int cell, int size, int grow, COLORREF mask) {
        if (size == cell) {
            return Create(id, cell, grow, mask);
        }
        DeleteImageList();
        const HBITMAP strip = static_cast<HBITMAP>(::LoadImageA(
            ::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        BITMAP info = {};
        if (strip == nullptr || ::GetObjectA(strip, sizeof info, &info) == 0 || info.bmHeight != cell) {
            if (strip != nullptr) {
                ::DeleteObject(strip);
            }
            return FALSE;
        }
        const int count = info.bmWidth / cell;
        const HDC screen = ::GetDC(nullptr);
        const HDC from = ::CreateCompatibleDC(screen);
        const HDC to = ::CreateCompatibleDC(screen);
        const HBITMAP scaled = ::CreateCompatibleBitmap(screen, count * size, size);
        ::ReleaseDC(nullptr, screen);
        if (scaled != nullptr) {
            const HGDIOBJ oldFrom = ::SelectObject(from, strip);
            const HGDIOBJ oldTo = ::SelectObject(to, scaled);
            ::SetStretchBltMode(to, COLORONCOLOR);
            ::StretchBlt(to, 0, 0, count * size, size, from, 0, 0, count * cell, cell, SRCCOPY);
            ::SelectObject(from, oldFrom);
            ::SelectObject(to, oldTo);
            m_hImageList = ::ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, count, grow);
            if (m_hImageList != nullptr && ::ImageList_AddMasked(m_hImageList, scaled, mask) < 0) {
                DeleteImageList();
            }
            ::DeleteObject(scaled);
        }
        ::DeleteDC(from);
        ::DeleteDC(to);
        ::DeleteObject(strip);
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
