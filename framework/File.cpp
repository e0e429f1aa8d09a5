/*
 * Wraps one Win32 file handle, with INVALID_HANDLE_VALUE meaning no file is open. Open turns the
 * flag bits into CreateFileA's access, sharing and disposition, and reports failure by return
 * value. Read, Write, Seek, GetPosition, GetLength and Close raise CFileException on an OS error,
 * with its cause mapped by CauseFromOsError. Abort closes quietly, so the destructor never throws.
 */
#include "framework/File.h"

int CFileException::CauseFromOsError(long lOsError) {
    switch (lOsError) {
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return badPath;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return accessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return sharingViolation;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return diskFull;
    default:
        return genericException;
    }
}

namespace {
// Must run right after the failed call, before anything else can overwrite the thread's last
// error.
[[noreturn]] void ThrowLastError() {
    const LONG err = LONG(::GetLastError());
    AfxThrowFileException(CFileException::CauseFromOsError(err), err);
}
} // namespace

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        throw error;
}

CFile::~CFile() {
    Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // Any file already open is closed first, so it stays closed even when the new open fails.
    if (m_hFile != INVALID_HANDLE_VALUE)
        Abort();
    DWORD access = 0;
    // The low two bits choose access: 0 reads, 1 writes, and both 2 and 3 read and write.
    switch (nOpenFlags & 3) {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    DWORD share = 0;
    // shareExclusive (0x10) and a zero field both fall to the default, which shares nothing.
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    case shareDenyNone:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default: // exclusive: no sharing while the file is open
        break;
    }
    // Without modeCreate the file must exist; with it, modeNoTruncate keeps an existing file
    // intact, and otherwise the file is emptied. For example, modeCreate|modeWrite|shareDenyWrite
    // (0x1021) gives GENERIC_WRITE, FILE_SHARE_READ and CREATE_ALWAYS.
    DWORD disposition = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    HANDLE h =
        ::CreateFileA(lpszFileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (pError) {
            const LONG err = LONG(::GetLastError());
            pError->m_cause = CFileException::CauseFromOsError(err);
            pError->m_lOsError = err;
        }
        return FALSE;
    }
    m_hFile = h;
    // The name is stored only after success, so a failed open leaves the previous name in place.
    m_strFileName = lpszFileName;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    // A zero count returns before the system call and cannot throw.
    if (nCount == 0)
        return 0;
    DWORD got = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &got, nullptr))
        ThrowLastError();
    // A count below nCount is not an error; 0 means the end of the file was reached.
    return UINT(got);
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        ThrowLastError();
    // A successful call that wrote fewer bytes than asked is reported as a full disk, with no OS
    // error code.
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    LARGE_INTEGER distance;
    distance.QuadPart = lOff;
    LARGE_INTEGER pos;
    // Any nFrom other than current or end seeks from the start.
    const DWORD method = nFrom == current ? FILE_CURRENT : nFrom == end ? FILE_END : FILE_BEGIN;
    if (!::SetFilePointerEx(m_hFile, distance, &pos, method))
        ThrowLastError();
    return ULONGLONG(pos.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
    // Moving zero bytes from the current position returns that position without changing it.
    LARGE_INTEGER zero{};
    LARGE_INTEGER pos;
    if (!::SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        ThrowLastError();
    return ULONGLONG(pos.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return ULONGLONG(size.QuadPart);
}

void CFile::Close() {
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    HANDLE h = m_hFile;
    // The member is cleared before closing, so the destructor never closes the handle again, even
    // when CloseHandle fails and this throws.
    m_hFile = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(h))
        ThrowLastError();
}

void CFile::Abort() noexcept {
    if (m_hFile != INVALID_HANDLE_VALUE) {
        ::CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}
