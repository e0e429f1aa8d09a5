// The smallest program that throws and catches one of the class library's exceptions, linked as
// Setup.exe is: what C++ exception support alone adds to an executable (the unwinder, the exception
// runtime, their unwind tables), below which no launcher that keeps exceptions can go.
#include "framework/Exception.h"
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        // Decided at run time, so the compiler cannot drop the throw.
        if (::GetTickCount() != 0)
            AfxThrowResourceException();
    } catch (const CException&) {
        return 0;
    }
    return 1;
}
