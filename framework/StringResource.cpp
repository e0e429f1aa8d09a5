#include "framework/Module.h"
#include "framework/String.h"

BOOL CString::LoadString(UINT nID) {
    // The program's texts are short; a longer entry would be cut at 4,095 bytes.
    char buffer[4096];
    const int n = ::LoadStringA(AfxGetResourceHandle(), nID, buffer, sizeof buffer);
    if (n <= 0) {
        Empty();
        return FALSE;
    }
    Assign(buffer, n);
    return TRUE;
}
