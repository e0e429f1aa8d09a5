// Built against one library's include roots: whether this builds says whether that library can see
// the header.
#include PROBE_HEADER
