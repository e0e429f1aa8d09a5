// Reads a window's client object as a client of Active Accessibility does, through
// AccessibleObjectFromWindow.
#pragma once
#include <windows.h>
#include <oleacc.h>
#include <string>

namespace test {
// What a client reads of one window's client object.
struct Seen {
    HRESULT got = E_FAIL;
    std::string name;
    LONG role = -1;
    LONG state = -1;
    std::string action;
};

inline std::string Narrow(BSTR text) {
    std::string out;
    for (const OLECHAR* p = text; p && *p; ++p)
        out += *p < 0x80 ? char(*p) : '?';
    ::SysFreeString(text);
    return out;
}

inline VARIANT Self() {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

inline Seen Read(HWND h) {
    Seen seen;
    IAccessible* pAcc = nullptr;
    seen.got =
        ::AccessibleObjectFromWindow(h, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&pAcc));
    if (FAILED(seen.got) || !pAcc)
        return seen;
    BSTR text = nullptr;
    if (SUCCEEDED(pAcc->get_accName(Self(), &text)))
        seen.name = Narrow(text);
    VARIANT v;
    ::VariantInit(&v);
    if (SUCCEEDED(pAcc->get_accRole(Self(), &v)) && v.vt == VT_I4)
        seen.role = v.lVal;
    ::VariantInit(&v);
    if (SUCCEEDED(pAcc->get_accState(Self(), &v)) && v.vt == VT_I4)
        seen.state = v.lVal;
    text = nullptr;
    if (SUCCEEDED(pAcc->get_accDefaultAction(Self(), &text)))
        seen.action = Narrow(text);
    pAcc->Release();
    return seen;
}

inline HRESULT DoDefaultAction(HWND h) {
    IAccessible* pAcc = nullptr;
    HRESULT hr =
        ::AccessibleObjectFromWindow(h, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&pAcc));
    if (FAILED(hr) || !pAcc)
        return hr;
    hr = pAcc->accDoDefaultAction(Self());
    pAcc->Release();
    return hr;
}

} // namespace test
