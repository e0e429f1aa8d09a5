// Lengths at a display's pixel density. The program's layout is given in pixels at 96 pixels per inch
// (100 %); at another density each length is scaled by dpi / 96, rounded to the nearest pixel.
#pragma once

namespace fw {
constexpr unsigned kDefaultDpi = 96;

// length * dpi / 96 to the nearest whole pixel, halves away from zero (so a layout and its mirror image
// round alike). A density of 0 (unknown) leaves the length as it is.
constexpr int ScaleForDpi(int length, unsigned dpi) {
    if (dpi == 0)
        return length;
    const long long scaled = static_cast<long long>(length) * dpi * 2;
    const long long twice = static_cast<long long>(kDefaultDpi) * 2;
    return static_cast<int>(scaled >= 0 ? (scaled + kDefaultDpi) / twice
                                        : -((-scaled + kDefaultDpi) / twice));
}
} // namespace fw
