// The class library's exceptions are thrown from here alone; none of this needs Win32.
#include "framework/Exception.h"

void AfxThrowMemoryException() {
    throw CMemoryException();
}
void AfxThrowResourceException() {
    throw CResourceException();
}
void AfxThrowFileException(int cause, long lOsError) {
    throw CFileException(cause, lOsError);
}
