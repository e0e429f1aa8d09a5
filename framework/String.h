// 8-bit text in the system's ANSI code page. The text keeps its own heap block, always terminated
// by a zero, and needs no Win32: the portable rules build on it too. Only resource loading is
// Windows' own. Allocation failures raise the class library's memory exception.
#pragma once
#ifdef _WIN32
#include <windows.h>
#endif

class CString {
public:
    CString() noexcept = default;
    CString(const CString& s) : CString(s.m_pchData, s.m_nLength) {}
    CString(CString&& s) noexcept;
    CString(const char* psz);
    // The first nLength characters at pch (none when pch is null or nLength is not positive).
    CString(const char* pch, int nLength);
    CString(char ch, int nRepeat = 1);
    ~CString();
    CString& operator=(const CString& s);
    CString& operator=(CString&& s) noexcept;
    CString& operator=(const char* psz);

    int GetLength() const noexcept { return m_nLength; }
    bool IsEmpty() const noexcept { return m_nLength == 0; }
    // Frees the text's block.
    void Empty() noexcept;
    operator const char*() const noexcept { return m_pchData; }
    const char* GetString() const noexcept { return m_pchData; }

    CString& operator+=(const CString& s) { return Append(s.m_pchData, s.m_nLength); }
    CString& operator+=(const char* psz);
    CString& operator+=(char ch) { return Append(&ch, 1); }
    // Appends the first nCount characters at pch; pch may point into this very text.
    CString& Append(const char* pch, int nCount);
    friend CString operator+(const CString& a, const CString& b) { return CString(a) += b; }
    friend CString operator+(const CString& a, const char* b) { return CString(a) += b; }
    friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }
    friend bool operator==(const CString& a, const CString& b) noexcept;
    friend bool operator==(const CString& a, const char* b) noexcept;
    friend bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) noexcept { return !(a == b); }

    // Positions are counted from 0; -1 when there is no match or the start lies outside the text.
    int Find(char ch, int nStart = 0) const noexcept;
    int Find(const char* pszSub, int nStart = 0) const noexcept;
    int ReverseFind(char ch) const noexcept;
    // Slices are clamped to the text: a count past its end takes what there is, a negative start
    // counts from the first character.
    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    // Writable buffer of at least nMinLength characters plus the terminator; ReleaseBuffer
    // takes the text up to the first NUL (or nNewLength characters) back as the new content.
    char* GetBuffer(int nMinLength);
    void ReleaseBuffer(int nNewLength = -1) noexcept;

    void Format(const char* pszFormat, ...);
#ifdef _WIN32
    // Loads a string-table entry from the resource module; FALSE (and the text emptied) when missing.
    BOOL LoadString(UINT nID);
#endif

private:
    // Makes room for nLength characters and the terminator, keeping the text; the length stays.
    void Reserve(int nLength);
    void Assign(const char* pch, int nLength);

    // Points at a shared empty text until the first block is allocated; never written through then.
    char* m_pchData = const_cast<char*>("");
    int m_nLength = 0;
    int m_nCapacity = 0; // characters the block holds before its terminator; 0 means no block
};
