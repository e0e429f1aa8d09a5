// Counts of what the class library's wrappers hold, kept in test builds only (FW_LIVE_COUNTS): a
// test reads them before and after a long run and sees at once whether anything piled up. Wine's
// GetGuiResources always answers 0, so the library counts for itself. In other builds counting
// compiles to nothing.
#pragma once

namespace fw {
enum class Live {
    Wrappers,       // wrapper objects in existence (CWnd, CDC, CGdiObject, CMenu and their kin)
    GdiObjects,     // pens, brushes, fonts, bitmaps and palettes owned by a wrapper
    DeviceContexts, // DCs a wrapper will delete or release
    Menus,          // menus a wrapper will destroy
    Windows,        // windows bound to an object
    kCount
};

#ifdef FW_LIVE_COUNTS
void CountLive(Live kind, int delta) noexcept;

struct LiveCounts {
    long nWrappers = 0;
    long nGdiObjects = 0;
    long nDeviceContexts = 0;
    long nMenus = 0;
    long nWindows = 0;
    bool operator==(const LiveCounts& o) const noexcept {
        return nWrappers == o.nWrappers && nGdiObjects == o.nGdiObjects &&
               nDeviceContexts == o.nDeviceContexts && nMenus == o.nMenus && nWindows == o.nWindows;
    }
    bool operator!=(const LiveCounts& o) const noexcept { return !(*this == o); }
};
LiveCounts GetLiveCounts() noexcept;
#else
inline void CountLive(Live, int) noexcept {}
#endif
} // namespace fw
