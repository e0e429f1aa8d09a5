// Reads a window's client object as a client of Active Accessibility does, through
// AccessibleObjectFromWindow: early-bound (IAccessible's methods) or late-bound (IDispatch::Invoke
// with the accessibility DISPIDs, as scripting clients and some screen readers call).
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
    std::string shortcut;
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

// The window's client object, or null; hr says why not.
inline IAccessible* ClientObject(HWND h, HRESULT& hr) {
    IAccessible* pAcc = nullptr;
    hr =
        ::AccessibleObjectFromWindow(h, OBJID_CLIENT, __uuidof(IAccessible), reinterpret_cast<void**>(&pAcc));
    if (SUCCEEDED(hr) && !pAcc)
        hr = E_POINTER;
    return SUCCEEDED(hr) ? pAcc : nullptr;
}

// The client object's IDispatch, as a late-bound client asks for it, or null; hr says why not.
inline IDispatch* LateBoundObject(HWND h, HRESULT& hr) {
    IAccessible* pAcc = ClientObject(h, hr);
    if (!pAcc)
        return nullptr;
    IDispatch* pDisp = nullptr;
    hr = pAcc->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp));
    pAcc->Release();
    if (SUCCEEDED(hr) && !pDisp)
        hr = E_POINTER;
    return SUCCEEDED(hr) ? pDisp : nullptr;
}

inline Seen Read(HWND h) {
    Seen seen;
    IAccessible* pAcc = ClientObject(h, seen.got);
    if (!pAcc)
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
    text = nullptr;
    if (SUCCEEDED(pAcc->get_accKeyboardShortcut(Self(), &text)))
        seen.shortcut = Narrow(text);
    pAcc->Release();
    return seen;
}

// A property get through IDispatch::Invoke with no arguments (the child left out: the object itself).
inline HRESULT GetLateBound(IDispatch* pDisp, DISPID id, VARIANT& result) {
    DISPPARAMS none{};
    ::VariantInit(&result);
    return pDisp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                         nullptr);
}

// The same facts as Read, asked of the object's IDispatch; got says whether there was one.
inline Seen ReadLateBound(HWND h) {
    Seen seen;
    IDispatch* pDisp = LateBoundObject(h, seen.got);
    if (!pDisp)
        return seen;
    VARIANT v;
    const struct {
        DISPID id;
        std::string* text;
    } texts[] = {{DISPID_ACC_NAME, &seen.name},
                 {DISPID_ACC_DEFAULTACTION, &seen.action},
                 {DISPID_ACC_KEYBOARDSHORTCUT, &seen.shortcut}};
    for (const auto& t : texts) {
        if (SUCCEEDED(GetLateBound(pDisp, t.id, v)) && v.vt == VT_BSTR)
            *t.text = Narrow(v.bstrVal);
        else
            ::VariantClear(&v);
    }
    if (SUCCEEDED(GetLateBound(pDisp, DISPID_ACC_ROLE, v)) && v.vt == VT_I4)
        seen.role = v.lVal;
    ::VariantClear(&v);
    if (SUCCEEDED(GetLateBound(pDisp, DISPID_ACC_STATE, v)) && v.vt == VT_I4)
        seen.state = v.lVal;
    ::VariantClear(&v);
    pDisp->Release();
    return seen;
}

inline HRESULT DoDefaultAction(HWND h) {
    HRESULT hr;
    IAccessible* pAcc = ClientObject(h, hr);
    if (!pAcc)
        return hr;
    hr = pAcc->accDoDefaultAction(Self());
    pAcc->Release();
    return hr;
}

} // namespace test
