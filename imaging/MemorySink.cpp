// In a file of its own: the program never writes pictures to memory, and the growing byte vector
// would bring the C++ library's container failure paths into it.
#include "imaging/BmpFormat.h"

namespace bmp {
void MemorySink::Write(const void* buffer, uint32_t count) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + count);
}
} // namespace bmp
