// Dialog templates as resource compilers write them, read as bytes: the plain form (DLGTEMPLATE) and
// the extended one (DLGTEMPLATEEX). Portable: nothing here needs Windows.
#pragma once
#include <cstddef>

namespace fw {
// A copy of the template in which the face name of its font (DS_SETFONT) is `face` (terminated); the
// point size, weight, every other field and every item stay as they were, the items again on a 4-byte
// boundary. Returns the copy's size in bytes and writes the copy to pOut when nOutSize holds it (call
// with no buffer to learn the size). 0 when the bytes are not a whole template of either form, or the
// template names no font.
size_t DialogTemplateWithFace(const unsigned char* pTemplate, size_t size, const char16_t* face,
                              unsigned char* pOut, size_t nOutSize);
} // namespace fw
