// Pictures drawn at another size than their own, for displays of more than 96 pixels per inch: a
// 32-bit DIB section drawn with GDI's halftone filter, which averages the source pixels under each
// target pixel instead of dropping or repeating them.
#pragma once
#include "framework/Afx.h"

// The DIB (header and colour table, bits) drawn at cx x cy; null if GDI refuses.
HBITMAP CreateScaledBitmap(const BITMAPINFO* pBMI, const void* pBits, int cx, int cy);
// The bitmap drawn at cx x cy; null if GDI refuses. The source is left as it is.
HBITMAP CreateScaledBitmap(HBITMAP hSource, int cx, int cy);
