#include "framework/LiveCounts.h"

#ifdef FW_LIVE_COUNTS
namespace {
// One GUI thread uses the library; plain counters suffice.
long g_counts[int(fw::Live::kCount)] = {};
} // namespace

namespace fw {
void CountLive(Live kind, int delta) noexcept {
    g_counts[int(kind)] += delta;
}

LiveCounts GetLiveCounts() noexcept {
    LiveCounts c;
    c.nWrappers = g_counts[int(Live::Wrappers)];
    c.nGdiObjects = g_counts[int(Live::GdiObjects)];
    c.nDeviceContexts = g_counts[int(Live::DeviceContexts)];
    c.nMenus = g_counts[int(Live::Menus)];
    c.nWindows = g_counts[int(Live::Windows)];
    return c;
}
} // namespace fw
#endif
