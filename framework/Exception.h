// Exceptions of the class library. They are thrown by value and caught by reference; the window
// and dialog procedures catch them at the boundary so none ever crosses into Win32.
#pragma once

class CException {
public:
    virtual ~CException() = default;
};

class CMemoryException : public CException {};

// A GDI object, device context or resource that could not be made or loaded.
class CResourceException : public CException {};

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        accessDenied,
        sharingViolation,
        endOfFile,
        diskFull
    };
    CFileException(int cause = none, long lOsError = 0) : m_cause(cause), m_lOsError(lOsError) {}
    // The cause that a Win32 error code stands for.
    static int CauseFromOsError(long lOsError);
    int m_cause;
    long m_lOsError; // the Win32 error code
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowFileException(int cause, long lOsError = -1);
