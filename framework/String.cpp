/*
 * Keeps a text either in a heap block it owns or, while it has none, in a shared empty literal; an
 * m_nCapacity of zero marks the literal, which is only read. Reserve grows the block, while Assign
 * and Append copy characters into it and keep a zero after the last character. Slices build new
 * texts through the counted constructor. GetBuffer and ReleaseBuffer let outside code write into
 * the block directly.
 */
#include "framework/String.h"
#include "framework/Exception.h"
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// A count taken from the caller: negative counts as none.
int NonNegative(int n) noexcept {
    return n > 0 ? n : 0;
}

// The length of a C string as a text length; a text holds fewer than INT_MAX characters.
int TextLength(const char* psz) {
    // Text lengths are int and Reserve adds one for the terminator, so a length of INT_MAX or more
    // raises the memory exception instead of wrapping into a negative int.
    const size_t n = std::strlen(psz);
    if (n >= size_t(INT_MAX))
        AfxThrowMemoryException();
    return int(n);
}
} // namespace

// Takes the block as it stands and leaves the source as the shared empty text with no block, so
// the source's destructor frees nothing.
CString::CString(CString&& s) noexcept
    : m_pchData(s.m_pchData), m_nLength(s.m_nLength), m_nCapacity(s.m_nCapacity) {
    s.m_pchData = const_cast<char*>("");
    s.m_nLength = 0;
    s.m_nCapacity = 0;
}

CString::CString(const char* psz) {
    if (psz)
        Assign(psz, TextLength(psz));
}

CString::CString(const char* pch, int nLength) {
    if (pch)
        Assign(pch, NonNegative(nLength));
}

// A repeat count of zero or less leaves the text without a block. Otherwise ('-', 3) reserves 15
// characters and stores three dashes.
CString::CString(char ch, int nRepeat) {
    nRepeat = NonNegative(nRepeat);
    if (nRepeat == 0)
        return;
    Reserve(nRepeat);
    std::memset(m_pchData, ch, size_t(nRepeat));
    m_pchData[nRepeat] = '\0';
    m_nLength = nRepeat;
}

// Only an own block is freed; the shared empty literal has capacity 0.
CString::~CString() {
    if (m_nCapacity)
        std::free(m_pchData);
}

CString& CString::operator=(const CString& s) {
    if (this != &s)
        Assign(s.m_pchData, s.m_nLength);
    return *this;
}

// Frees this text's block first, so after the swaps the source holds the shared empty text and
// this one holds the source's block. A self-move leaves the text untouched.
CString& CString::operator=(CString&& s) noexcept {
    if (this != &s) {
        Empty();
        std::swap(m_pchData, s.m_pchData);
        std::swap(m_nLength, s.m_nLength);
        std::swap(m_nCapacity, s.m_nCapacity);
    }
    return *this;
}

CString& CString::operator=(const char* psz) {
    // psz may point into this text: Assign copies before it shortens anything.
    Assign(psz ? psz : "", psz ? TextLength(psz) : 0);
    return *this;
}

void CString::Empty() noexcept {
    if (m_nCapacity)
        std::free(m_pchData);
    m_pchData = const_cast<char*>("");
    m_nLength = 0;
    m_nCapacity = 0;
}

// From no block, Reserve(5) gives 15 characters (16 bytes with the terminator); growing that to 20
// doubles it to 30. A doubling past INT_MAX / 2 is capped at INT_MAX - 1, then raised to nLength
// if needed, and INT_MAX itself is refused.
void CString::Reserve(int nLength) {
    if (nLength <= m_nCapacity)
        return;
    // The block at least doubles, so a text built piece by piece is copied a bounded number of times
    // per character, not once per piece.
    int nCapacity = m_nCapacity > INT_MAX / 2 ? INT_MAX - 1 : m_nCapacity * 2;
    if (nCapacity < nLength)
        nCapacity = nLength;
    if (nCapacity < 15)
        nCapacity = 15;
    if (nCapacity >= INT_MAX)
        AfxThrowMemoryException();
    char* pNew = static_cast<char*>(m_nCapacity ? std::realloc(m_pchData, size_t(nCapacity) + 1)
                                                : std::malloc(size_t(nCapacity) + 1));
    if (!pNew)
        AfxThrowMemoryException();
    // A fresh block gets a terminator so the text still reads as empty until the caller writes;
    // realloc keeps the old contents.
    if (!m_nCapacity)
        pNew[0] = '\0';
    m_pchData = pNew;
    m_nCapacity = nCapacity;
}

void CString::Assign(const char* pch, int nLength) {
    // A non-positive length empties the text but keeps its block for later use.
    if (nLength <= 0) {
        m_nLength = 0;
        if (m_nCapacity)
            m_pchData[0] = '\0';
        return;
    }
    if (nLength > m_nCapacity) {
        // A fresh block, so a source inside the old one stays readable until it is copied.
        CString copy;
        copy.Reserve(nLength);
        std::memcpy(copy.m_pchData, pch, size_t(nLength));
        copy.m_pchData[nLength] = '\0';
        copy.m_nLength = nLength;
        *this = static_cast<CString&&>(copy);
        return;
    }
    // memmove, because the source may overlap this block, for instance when a text is assigned a
    // slice of itself.
    std::memmove(m_pchData, pch, size_t(nLength));
    m_pchData[nLength] = '\0';
    m_nLength = nLength;
}

CString& CString::operator+=(const char* psz) {
    return psz ? Append(psz, TextLength(psz)) : *this;
}

CString& CString::Append(const char* pch, int nCount) {
    if (!pch || nCount <= 0)
        return *this;
    // Keeps the new length plus its terminator within int: at length 10, any count above INT_MAX -
    // 11 is refused.
    if (nCount > INT_MAX - 1 - m_nLength)
        AfxThrowMemoryException();
    const int nLength = m_nLength + nCount;
    if (nLength > m_nCapacity) {
        // The source may lie in this text's own block, which the growth may move.
        const bool bInside = m_nCapacity && pch >= m_pchData && pch < m_pchData + m_nLength;
        const std::ptrdiff_t offset = bInside ? pch - m_pchData : 0;
        Reserve(nLength);
        if (bInside)
            pch = m_pchData + offset;
    }
    std::memmove(m_pchData + m_nLength, pch, size_t(nCount));
    m_pchData[nLength] = '\0';
    m_nLength = nLength;
    return *this;
}

bool operator==(const CString& a, const CString& b) noexcept {
    // Texts with an embedded zero compare over their full length, since memcmp does not stop at
    // zeros; an empty text with a block equals the shared empty text.
    return a.m_nLength == b.m_nLength && std::memcmp(a.m_pchData, b.m_pchData, size_t(a.m_nLength)) == 0;
}

bool operator==(const CString& a, const char* b) noexcept {
    // A null pointer compares as the empty text.
    if (!b)
        b = "";
    const size_t n = std::strlen(b);
    return size_t(a.m_nLength) == n && std::memcmp(a.m_pchData, b, n) == 0;
}

int CString::Find(char ch, int nStart) const noexcept {
    if (nStart < 0 || nStart >= m_nLength)
        return -1;
    // Searches only the characters from nStart to the end, never the terminator.
    const void* p = std::memchr(m_pchData + nStart, ch, size_t(m_nLength - nStart));
    return p ? int(static_cast<const char*>(p) - m_pchData) : -1;
}

int CString::Find(const char* pszSub, int nStart) const noexcept {
    if (!pszSub || nStart < 0 || nStart > m_nLength)
        return -1;
    const size_t nSub = std::strlen(pszSub);
    // An empty pszSub matches at nStart itself, even when nStart equals the length. For "abcbc"
    // and "bc" the loop tries positions 0 to 3 and returns 1.
    for (size_t i = size_t(nStart); i + nSub <= size_t(m_nLength); ++i) {
        if (std::memcmp(m_pchData + i, pszSub, nSub) == 0)
            return int(i);
    }
    return -1;
}

int CString::ReverseFind(char ch) const noexcept {
    for (int i = m_nLength - 1; i >= 0; --i) {
        if (m_pchData[i] == ch)
            return i;
    }
    return -1;
}

CString CString::Left(int nCount) const {
    return Mid(0, nCount);
}

CString CString::Mid(int nFirst) const {
    return Mid(nFirst, m_nLength);
}

// A negative start becomes 0 and the count is cut to what remains: "hello".Mid(3, 10) takes 5 - 3
// = 2 characters, "lo".
CString CString::Mid(int nFirst, int nCount) const {
    nFirst = NonNegative(nFirst);
    if (nCount <= 0 || nFirst >= m_nLength)
        return CString();
    return CString(m_pchData + nFirst, nCount < m_nLength - nFirst ? nCount : m_nLength - nFirst);
}

CString CString::Right(int nCount) const {
    nCount = NonNegative(nCount);
    // A count reaching the whole length returns a copy of the whole text; Right(2) of "hello"
    // starts at 5 - 2 = 3.
    if (nCount >= m_nLength)
        return *this;
    return CString(m_pchData + m_nLength - nCount, nCount);
}

char* CString::GetBuffer(int nMinLength) {
    // Always an own block: the shared empty text must never be written.
    const int nLength = nMinLength > m_nLength ? nMinLength : m_nLength;
    Reserve(nLength > 0 ? nLength : 1);
    // Zeroes the characters between the old and new length plus the terminator, so a caller that
    // writes less still leaves terminated text; the length covers the whole buffer until
    // ReleaseBuffer.
    std::memset(m_pchData + m_nLength, 0, size_t(nLength - m_nLength) + 1);
    m_nLength = nLength;
    return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) noexcept {
    // A text without a block has nothing to release.
    if (!m_nCapacity)
        return;
    // With no length given, the text ends at the first zero within the buffer's length, as strnlen
    // finds it; a larger length is cut to the buffer's.
    if (nNewLength < 0)
        nNewLength = int(strnlen(m_pchData, size_t(m_nLength)));
    else if (nNewLength > m_nLength)
        nNewLength = m_nLength;
    m_pchData[nNewLength] = '\0';
    m_nLength = nNewLength;
}
