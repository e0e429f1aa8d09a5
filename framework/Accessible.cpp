#include "framework/Accessible.h"
#include "framework/Module.h"
#include <new>

namespace {
struct COleCalls {
    decltype(&::CreateStdAccessibleObject) pfnCreateStd;
    decltype(&::LresultFromObject) pfnLresultFromObject;
    decltype(&::SysAllocStringLen) pfnAllocString;
    decltype(&::SysFreeString) pfnFreeString;
    decltype(&::VariantClear) pfnClear;
    decltype(&::VariantChangeType) pfnChangeType;
};

template <class Fn> void Resolve(Fn& pfn, LPCSTR pszLibrary, LPCSTR pszName) {
    HMODULE hModule = AfxLoadSystemLibrary(pszLibrary);
    pfn =
        hModule ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(hModule, pszName))) : nullptr;
}

// Loaded once, on the window thread, when a client first asks; kept for the life of the process.
const COleCalls* OleCalls() {
    static bool s_bLoaded = false;
    static COleCalls s_calls{};
    if (!s_bLoaded) {
        s_bLoaded = true;
        // Handing an object to another process marshals it, which needs COM on this thread.
        HRESULT(WINAPI * pfnCoInitializeEx)(LPVOID, DWORD) = nullptr;
        Resolve(pfnCoInitializeEx, "ole32.dll", "CoInitializeEx");
        if (pfnCoInitializeEx)
            pfnCoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        Resolve(s_calls.pfnCreateStd, "oleacc.dll", "CreateStdAccessibleObject");
        Resolve(s_calls.pfnLresultFromObject, "oleacc.dll", "LresultFromObject");
        Resolve(s_calls.pfnAllocString, "oleaut32.dll", "SysAllocStringLen");
        Resolve(s_calls.pfnFreeString, "oleaut32.dll", "SysFreeString");
        Resolve(s_calls.pfnClear, "oleaut32.dll", "VariantClear");
        Resolve(s_calls.pfnChangeType, "oleaut32.dll", "VariantChangeType");
    }
    const COleCalls& c = s_calls;
    return c.pfnCreateStd && c.pfnLresultFromObject && c.pfnAllocString && c.pfnFreeString && c.pfnClear &&
                   c.pfnChangeType
               ? &s_calls
               : nullptr;
}

bool IsSelf(const VARIANT& varChild) {
    return varChild.vt == VT_I4 && varChild.lVal == CHILDID_SELF;
}

// IAccessible's members as late-bound clients name them. The arguments, in the order the interface
// declares them: c an optional child (left out: the object itself), C a child that must be given,
// n a number, o a number and t a text that the member hands back through a reference.
struct CDispMember {
    DISPID id;
    LPCWSTR pszName;
    WORD wFlags; // how it may be invoked; the two settable properties take DISPATCH_PROPERTYPUT too
    const char* pszArgs;
};
const WORD kGet = DISPATCH_PROPERTYGET;
const WORD kGetPut = DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT;
const CDispMember kMembers[] = {
    {DISPID_ACC_PARENT, L"accParent", kGet, ""},
    {DISPID_ACC_CHILDCOUNT, L"accChildCount", kGet, ""},
    {DISPID_ACC_CHILD, L"accChild", kGet, "C"},
    {DISPID_ACC_NAME, L"accName", kGetPut, "c"},
    {DISPID_ACC_VALUE, L"accValue", kGetPut, "c"},
    {DISPID_ACC_DESCRIPTION, L"accDescription", kGet, "c"},
    {DISPID_ACC_ROLE, L"accRole", kGet, "c"},
    {DISPID_ACC_STATE, L"accState", kGet, "c"},
    {DISPID_ACC_HELP, L"accHelp", kGet, "c"},
    {DISPID_ACC_HELPTOPIC, L"accHelpTopic", kGet, "tc"},
    {DISPID_ACC_KEYBOARDSHORTCUT, L"accKeyboardShortcut", kGet, "c"},
    {DISPID_ACC_FOCUS, L"accFocus", kGet, ""},
    {DISPID_ACC_SELECTION, L"accSelection", kGet, ""},
    {DISPID_ACC_DEFAULTACTION, L"accDefaultAction", kGet, "c"},
    {DISPID_ACC_SELECT, L"accSelect", DISPATCH_METHOD, "nc"},
    {DISPID_ACC_LOCATION, L"accLocation", DISPATCH_METHOD, "ooooc"},
    {DISPID_ACC_NAVIGATE, L"accNavigate", DISPATCH_METHOD, "nc"},
    {DISPID_ACC_HITTEST, L"accHitTest", DISPATCH_METHOD, "nn"},
    {DISPID_ACC_DODEFAULTACTION, L"accDoDefaultAction", DISPATCH_METHOD, "c"},
};

const CDispMember* FindMember(DISPID id) {
    for (const CDispMember& m : kMembers)
        if (m.id == id)
            return &m;
    return nullptr;
}

// Names compare without regard to case, as IDispatch asks.
const CDispMember* FindMember(LPCOLESTR pszName) {
    auto fold = [](OLECHAR c) { return c >= L'A' && c <= L'Z' ? OLECHAR(c - L'A' + L'a') : c; };
    for (const CDispMember& m : kMembers) {
        const OLECHAR* a = m.pszName;
        const OLECHAR* b = pszName;
        while (*a && fold(*a) == fold(*b))
            ++a, ++b;
        if (!*a && !*b)
            return &m;
    }
    return nullptr;
}

// The positional arguments of one Invoke call, counted in the order the member declares them
// (DISPPARAMS holds them last first, after the named ones). Each check that fails says which
// argument through puArgErr.
class CDispArgs {
public:
    CDispArgs(const DISPPARAMS& params, const COleCalls& calls, UINT* puArgErr)
        : m_params(params), m_calls(calls), m_puArgErr(puArgErr) {}

    UINT Count() const { return m_params.cArgs - m_params.cNamedArgs; }

    // A child: a number, directly or by reference; left out, the object itself.
    HRESULT Child(UINT i, bool bRequired, VARIANT& varChild) const {
        varChild.vt = VT_I4;
        varChild.lVal = CHILDID_SELF;
        if (!Given(i))
            return bRequired ? DISP_E_PARAMNOTOPTIONAL : S_OK;
        return Number(i, varChild.lVal);
    }

    HRESULT Number(UINT i, long& nValue) const {
        if (!Given(i))
            return DISP_E_PARAMNOTOPTIONAL;
        VARIANT* pvar = Value(i);
        if (!IsReadable(*pvar))
            return Refuse(i, DISP_E_TYPEMISMATCH);
        VARIANT converted;
        converted.vt = VT_EMPTY;
        const HRESULT hr = m_calls.pfnChangeType(&converted, pvar, 0, VT_I4);
        if (FAILED(hr))
            return Refuse(i, hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH);
        nValue = converted.lVal;
        return S_OK;
    }

    // Where the member's answer goes: a reference to a variable of that type or to a VARIANT.
    HRESULT Reference(UINT i, VARTYPE vt, VARIANT*& pvarRef) const {
        if (!Given(i))
            return DISP_E_PARAMNOTOPTIONAL;
        pvarRef = Raw(i);
        const bool bTyped = pvarRef->vt == (VT_BYREF | vt) && pvarRef->byref;
        const bool bVariant = pvarRef->vt == (VT_BYREF | VT_VARIANT) && pvarRef->pvarVal;
        return bTyped || bVariant ? S_OK : Refuse(i, DISP_E_TYPEMISMATCH);
    }

    // The new value of a property put (the one named argument), as text.
    HRESULT NewText(BSTR& bstrValue) const {
        VARIANT converted;
        converted.vt = VT_EMPTY;
        const HRESULT hr = IsReadable(m_params.rgvarg[0])
                               ? m_calls.pfnChangeType(&converted, &m_params.rgvarg[0], 0, VT_BSTR)
                               : DISP_E_TYPEMISMATCH;
        if (FAILED(hr)) {
            if (m_puArgErr)
                *m_puArgErr = 0;
            return DISP_E_TYPEMISMATCH;
        }
        bstrValue = converted.bstrVal;
        return S_OK;
    }

    // Hands an answer back through a reference that Reference accepted; the old value goes, as the
    // caller's variable is replaced.
    void Store(VARIANT* pvarRef, long nValue) const {
        if (pvarRef->vt == (VT_BYREF | VT_I4)) {
            *pvarRef->plVal = nValue;
            return;
        }
        m_calls.pfnClear(pvarRef->pvarVal);
        pvarRef->pvarVal->vt = VT_I4;
        pvarRef->pvarVal->lVal = nValue;
    }
    void Store(VARIANT* pvarRef, BSTR bstrValue) const {
        if (pvarRef->vt == (VT_BYREF | VT_BSTR)) {
            m_calls.pfnFreeString(*pvarRef->pbstrVal);
            *pvarRef->pbstrVal = bstrValue;
            return;
        }
        m_calls.pfnClear(pvarRef->pvarVal);
        pvarRef->pvarVal->vt = VT_BSTR;
        pvarRef->pvarVal->bstrVal = bstrValue;
    }

private:
    // A reference that points nowhere is refused before anything reads through it.
    static bool IsReadable(const VARIANT& var) { return !(var.vt & VT_BYREF) || var.byref; }
    UINT Index(UINT i) const { return m_params.cArgs - 1 - i; }
    VARIANT* Raw(UINT i) const { return &m_params.rgvarg[Index(i)]; }
    // The argument's value, through a reference to a VARIANT if that is what was passed.
    VARIANT* Value(UINT i) const {
        VARIANT* p = Raw(i);
        return p->vt == (VT_BYREF | VT_VARIANT) && p->pvarVal ? p->pvarVal : p;
    }
    // An optional argument left out comes as DISP_E_PARAMNOTFOUND, or not at all.
    bool Given(UINT i) const {
        if (i >= Count())
            return false;
        const VARIANT* p = Value(i);
        return !(p->vt == VT_ERROR && p->scode == DISP_E_PARAMNOTFOUND);
    }
    HRESULT Refuse(UINT i, HRESULT hr) const {
        if (m_puArgErr)
            *m_puArgErr = Index(i);
        return hr;
    }

    const DISPPARAMS& m_params;
    const COleCalls& m_calls;
    UINT* m_puArgErr;
};

// Wraps the standard object of one control: the questions about the control itself that the control
// answers are asked of it, everything else goes to the standard object. Holds the window handle only,
// so it stays safe after the control is gone (it then answers as the standard object does).
class CAccessibleWrapper final : public IAccessible {
public:
    CAccessibleWrapper(HWND hWnd, IAccessible* pStd, const COleCalls& calls)
        : m_hWnd(hWnd), m_pStd(pStd), m_calls(calls) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != __uuidof(IUnknown) && riid != __uuidof(IDispatch) && riid != __uuidof(IAccessible))
            return E_NOINTERFACE;
        *ppv = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(::InterlockedIncrement(&m_nRefs)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG n = ::InterlockedDecrement(&m_nRefs);
        if (n == 0) {
            m_pStd->Release();
            delete this;
        }
        return ULONG(n);
    }

    // The type information, where the standard object has it, describes IAccessible: this object's
    // own interface, so a client that invokes through it reaches this object's methods.
    STDMETHODIMP GetTypeInfoCount(UINT* pnCount) override {
        if (!pnCount)
            return E_POINTER;
        ITypeInfo* pInfo = nullptr;
        *pnCount = SUCCEEDED(m_pStd->GetTypeInfo(0, LOCALE_USER_DEFAULT, &pInfo)) && pInfo ? 1 : 0;
        if (pInfo)
            pInfo->Release();
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT nInfo, LCID lcid, ITypeInfo** ppInfo) override {
        if (!ppInfo)
            return E_POINTER;
        *ppInfo = nullptr;
        if (nInfo != 0 || FAILED(m_pStd->GetTypeInfo(0, lcid, ppInfo)) || !*ppInfo)
            return DISP_E_BADINDEX;
        return S_OK;
    }
    // The members' names; the arguments have none that can be named.
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* ppszNames, UINT nNames, LCID, DISPID* pIds) override {
        if (riid != IID{})
            return DISP_E_UNKNOWNINTERFACE;
        if (nNames && (!ppszNames || !pIds))
            return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < nNames; ++i) {
            const CDispMember* pMember = i == 0 && ppszNames[0] ? FindMember(ppszNames[0]) : nullptr;
            pIds[i] = pMember ? pMember->id : DISPID_UNKNOWN;
            if (!pMember)
                hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    }
    // Late-bound calls reach this object's own methods, as the early-bound ones do. A member that
    // fails raises its error as an exception (EXCEPINFO's scode), as a dual interface's does.
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pParams, VARIANT* pvarResult,
                        EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        if (pvarResult)
            pvarResult->vt = VT_EMPTY;
        if (riid != IID{})
            return DISP_E_UNKNOWNINTERFACE;
        const CDispMember* pMember = FindMember(id);
        if (!pMember)
            return DISP_E_MEMBERNOTFOUND;
        if (!pParams || pParams->cNamedArgs > pParams->cArgs || (pParams->cArgs && !pParams->rgvarg) ||
            (pParams->cNamedArgs && !pParams->rgdispidNamedArgs))
            return E_INVALIDARG;
        const bool bPut = (wFlags & DISPATCH_PROPERTYPUT) && (pMember->wFlags & DISPATCH_PROPERTYPUT);
        if (!bPut && !(wFlags & pMember->wFlags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)))
            return DISP_E_MEMBERNOTFOUND;
        // A put's new value is its one named argument; nothing else is named.
        if (bPut && (pParams->cNamedArgs != 1 || pParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
            return pParams->cNamedArgs ? DISP_E_NONAMEDARGS : DISP_E_PARAMNOTOPTIONAL;
        if (!bPut && pParams->cNamedArgs)
            return DISP_E_NONAMEDARGS;

        const CDispArgs args(*pParams, m_calls, puArgErr);
        const UINT nDeclared = UINT(::lstrlenA(pMember->pszArgs));
        if (args.Count() > nDeclared)
            return DISP_E_BADPARAMCOUNT;
        VARIANT varChild;
        varChild.vt = VT_I4;
        varChild.lVal = CHILDID_SELF;
        long numbers[2] = {};
        VARIANT* references[4] = {};
        UINT nNumbers = 0, nReferences = 0;
        for (UINT i = 0; i < nDeclared; ++i) {
            const char kind = pMember->pszArgs[i];
            const HRESULT hr =
                kind == 'c' || kind == 'C' ? args.Child(i, kind == 'C', varChild)
                : kind == 'n'              ? args.Number(i, numbers[nNumbers++])
                              : args.Reference(i, kind == 'o' ? VT_I4 : VT_BSTR, references[nReferences++]);
            if (FAILED(hr))
                return hr;
        }

        VARIANT result;
        result.vt = VT_EMPTY;
        HRESULT hr;
        if (bPut) {
            BSTR bstrValue = nullptr;
            hr = args.NewText(bstrValue);
            if (FAILED(hr))
                return hr;
            hr = id == DISPID_ACC_NAME ? put_accName(varChild, bstrValue) : put_accValue(varChild, bstrValue);
            m_calls.pfnFreeString(bstrValue);
        } else {
            hr = CallMember(id, varChild, numbers, result, args, references);
        }
        if (FAILED(hr)) {
            m_calls.pfnClear(&result);
            if (pExcepInfo) {
                *pExcepInfo = EXCEPINFO{};
                pExcepInfo->scode = hr;
            }
            return DISP_E_EXCEPTION;
        }
        if (pvarResult)
            *pvarResult = result;
        else
            m_calls.pfnClear(&result);
        return S_OK;
    }

    STDMETHODIMP get_accParent(IDispatch** p) override { return m_pStd->get_accParent(p); }
    STDMETHODIMP get_accChildCount(long* p) override { return m_pStd->get_accChildCount(p); }
    STDMETHODIMP get_accChild(VARIANT v, IDispatch** p) override { return m_pStd->get_accChild(v, p); }
    STDMETHODIMP get_accName(VARIANT v, BSTR* p) override {
        CAccessibleFacts facts;
        return Describe(v, facts) ? Text(facts.szName, p) : m_pStd->get_accName(v, p);
    }
    STDMETHODIMP get_accValue(VARIANT v, BSTR* p) override { return m_pStd->get_accValue(v, p); }
    STDMETHODIMP get_accDescription(VARIANT v, BSTR* p) override { return m_pStd->get_accDescription(v, p); }
    STDMETHODIMP get_accRole(VARIANT v, VARIANT* p) override {
        CAccessibleFacts facts;
        return Describe(v, facts) ? Number(facts.nRole, p) : m_pStd->get_accRole(v, p);
    }
    STDMETHODIMP get_accState(VARIANT v, VARIANT* p) override {
        CAccessibleFacts facts;
        return Describe(v, facts) ? Number(facts.nState, p) : m_pStd->get_accState(v, p);
    }
    STDMETHODIMP get_accHelp(VARIANT v, BSTR* p) override { return m_pStd->get_accHelp(v, p); }
    STDMETHODIMP get_accHelpTopic(BSTR* f, VARIANT v, long* t) override {
        return m_pStd->get_accHelpTopic(f, v, t);
    }
    STDMETHODIMP get_accKeyboardShortcut(VARIANT v, BSTR* p) override {
        CAccessibleFacts facts;
        return Describe(v, facts) && facts.szKeyboardShortcut[0] ? Text(facts.szKeyboardShortcut, p)
                                                                 : m_pStd->get_accKeyboardShortcut(v, p);
    }
    STDMETHODIMP get_accFocus(VARIANT* p) override { return m_pStd->get_accFocus(p); }
    STDMETHODIMP get_accSelection(VARIANT* p) override { return m_pStd->get_accSelection(p); }
    STDMETHODIMP get_accDefaultAction(VARIANT v, BSTR* p) override {
        CAccessibleFacts facts;
        if (!Describe(v, facts))
            return m_pStd->get_accDefaultAction(v, p);
        if (!facts.szDefaultAction[0]) {
            if (p)
                *p = nullptr;
            return p ? S_FALSE : E_POINTER;
        }
        return Text(facts.szDefaultAction, p);
    }
    STDMETHODIMP accSelect(long f, VARIANT v) override { return m_pStd->accSelect(f, v); }
    STDMETHODIMP accLocation(long* x, long* y, long* w, long* h, VARIANT v) override {
        return m_pStd->accLocation(x, y, w, h, v);
    }
    STDMETHODIMP accNavigate(long d, VARIANT v, VARIANT* p) override { return m_pStd->accNavigate(d, v, p); }
    STDMETHODIMP accHitTest(long x, long y, VARIANT* p) override { return m_pStd->accHitTest(x, y, p); }
    STDMETHODIMP accDoDefaultAction(VARIANT v) override {
        CAccessibleFacts facts;
        if (!Describe(v, facts))
            return m_pStd->accDoDefaultAction(v);
        if (!facts.szDefaultAction[0])
            return DISP_E_MEMBERNOTFOUND;
        if (facts.nState & STATE_SYSTEM_UNAVAILABLE)
            return E_FAIL;
        // Posted: the action may run a modal screen, and the client must not wait for it to end.
        return ::PostMessageA(m_hWnd, WM_AFX_ACCESSIBLE, accDoDefault, 0) ? S_OK : E_FAIL;
    }
    STDMETHODIMP put_accName(VARIANT v, BSTR b) override { return m_pStd->put_accName(v, b); }
    STDMETHODIMP put_accValue(VARIANT v, BSTR b) override { return m_pStd->put_accValue(v, b); }

private:
    ~CAccessibleWrapper() = default;

    // A get or a method, its arguments checked; the answer in result, references filled on success.
    HRESULT CallMember(DISPID id, const VARIANT& varChild, const long* numbers, VARIANT& result,
                       const CDispArgs& args, VARIANT* const* references) {
        switch (id) {
        case DISPID_ACC_PARENT:
            result.vt = VT_DISPATCH;
            result.pdispVal = nullptr;
            return get_accParent(&result.pdispVal);
        case DISPID_ACC_CHILDCOUNT:
            result.vt = VT_I4;
            result.lVal = 0;
            return get_accChildCount(&result.lVal);
        case DISPID_ACC_CHILD:
            result.vt = VT_DISPATCH;
            result.pdispVal = nullptr;
            return get_accChild(varChild, &result.pdispVal);
        case DISPID_ACC_ROLE:
            return get_accRole(varChild, &result);
        case DISPID_ACC_STATE:
            return get_accState(varChild, &result);
        case DISPID_ACC_FOCUS:
            return get_accFocus(&result);
        case DISPID_ACC_SELECTION:
            return get_accSelection(&result);
        case DISPID_ACC_HELPTOPIC: {
            BSTR bstrFile = nullptr;
            result.vt = VT_I4;
            result.lVal = 0;
            const HRESULT hr = get_accHelpTopic(&bstrFile, varChild, &result.lVal);
            if (SUCCEEDED(hr))
                args.Store(references[0], bstrFile);
            else
                m_calls.pfnFreeString(bstrFile);
            return hr;
        }
        case DISPID_ACC_SELECT:
            return accSelect(numbers[0], varChild);
        case DISPID_ACC_LOCATION: {
            long box[4] = {};
            const HRESULT hr = accLocation(&box[0], &box[1], &box[2], &box[3], varChild);
            if (SUCCEEDED(hr))
                for (int i = 0; i < 4; ++i)
                    args.Store(references[i], box[i]);
            return hr;
        }
        case DISPID_ACC_NAVIGATE:
            return accNavigate(numbers[0], varChild, &result);
        case DISPID_ACC_HITTEST:
            return accHitTest(numbers[0], numbers[1], &result);
        case DISPID_ACC_DODEFAULTACTION:
            return accDoDefaultAction(varChild);
        default:
            break;
        }
        using TextGetter = HRESULT (STDMETHODCALLTYPE CAccessibleWrapper::*)(VARIANT, BSTR*);
        static const struct {
            DISPID id;
            TextGetter pfnGet;
        } kTexts[] = {
            {DISPID_ACC_NAME, &CAccessibleWrapper::get_accName},
            {DISPID_ACC_VALUE, &CAccessibleWrapper::get_accValue},
            {DISPID_ACC_DESCRIPTION, &CAccessibleWrapper::get_accDescription},
            {DISPID_ACC_HELP, &CAccessibleWrapper::get_accHelp},
            {DISPID_ACC_KEYBOARDSHORTCUT, &CAccessibleWrapper::get_accKeyboardShortcut},
            {DISPID_ACC_DEFAULTACTION, &CAccessibleWrapper::get_accDefaultAction},
        };
        for (const auto& text : kTexts) {
            if (text.id != id)
                continue;
            result.vt = VT_BSTR;
            result.bstrVal = nullptr;
            return (this->*text.pfnGet)(varChild, &result.bstrVal);
        }
        return DISP_E_MEMBERNOTFOUND;
    }

    // What the control says of itself; false for a child item, or when the control is gone or silent.
    bool Describe(const VARIANT& varChild, CAccessibleFacts& facts) const {
        if (!IsSelf(varChild) || !::IsWindow(m_hWnd))
            return false;
        facts = CAccessibleFacts{};
        VARIANT state;
        state.vt = VT_EMPTY;
        if (SUCCEEDED(m_pStd->get_accState(varChild, &state)) && state.vt == VT_I4)
            facts.nState = state.lVal & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN);
        facts.nState |= STATE_SYSTEM_FOCUSABLE;
        if (::GetFocus() == m_hWnd)
            facts.nState |= STATE_SYSTEM_FOCUSED;
        if (!AfxIsControlAvailable(m_hWnd))
            facts.nState |= STATE_SYSTEM_UNAVAILABLE;
        if (!::SendMessageA(m_hWnd, WM_AFX_ACCESSIBLE, accDescribe, reinterpret_cast<LPARAM>(&facts)))
            return false;
        facts.szName[sizeof facts.szName - 1] = '\0';
        facts.szDefaultAction[sizeof facts.szDefaultAction - 1] = '\0';
        facts.szKeyboardShortcut[sizeof facts.szKeyboardShortcut - 1] = '\0';
        return true;
    }

    HRESULT Text(LPCSTR pszText, BSTR* pbstr) const {
        if (!pbstr)
            return E_POINTER;
        const int n = ::MultiByteToWideChar(CP_ACP, 0, pszText, -1, nullptr, 0);
        *pbstr = n > 0 ? m_calls.pfnAllocString(nullptr, UINT(n - 1)) : nullptr;
        if (!*pbstr)
            return E_OUTOFMEMORY;
        ::MultiByteToWideChar(CP_ACP, 0, pszText, -1, *pbstr, n);
        return S_OK;
    }

    static HRESULT Number(LONG nValue, VARIANT* pvar) {
        if (!pvar)
            return E_POINTER;
        pvar->vt = VT_I4;
        pvar->lVal = nValue;
        return S_OK;
    }

    LONG m_nRefs = 1;
    HWND m_hWnd;
    IAccessible* m_pStd; // owned: one reference
    const COleCalls& m_calls;
};
} // namespace

void CAccessibleFacts::SetPushButton(LPCSTR pszName, LPCSTR pszShortcut) {
    ::lstrcpynA(szName, pszName, sizeof szName);
    // The action's name in the language of the program's texts.
    ::lstrcpynA(szDefaultAction, "Drukken", sizeof szDefaultAction);
    ::lstrcpynA(szKeyboardShortcut, pszShortcut ? pszShortcut : "", sizeof szKeyboardShortcut);
    nRole = ROLE_SYSTEM_PUSHBUTTON;
}

CAccessibleFacts* AfxGetAccessibleFacts(WPARAM wParam, LPARAM lParam) {
    // The wrapper always asks from the window's own thread.
    if (wParam != accDescribe || !lParam || ::InSendMessage())
        return nullptr;
    return reinterpret_cast<CAccessibleFacts*>(lParam);
}

BOOL AfxIsControlAvailable(HWND hWnd) {
    return ::IsWindowEnabled(hWnd) && ::IsWindowEnabled(::GetAncestor(hWnd, GA_ROOT));
}

IAccessible* AfxCreateAccessibleObject(HWND hWnd, IAccessible* pStandard) {
    const COleCalls* pCalls = OleCalls();
    if (!pCalls || !pStandard)
        return nullptr;
    auto* pWrapper = new (std::nothrow) CAccessibleWrapper(hWnd, pStandard, *pCalls);
    if (pWrapper)
        pStandard->AddRef();
    return pWrapper;
}

LRESULT AfxGetAccessibleObject(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    // OBJID_CLIENT is negative; a 64-bit lParam may carry it sign- or zero-extended.
    if (DWORD(lParam) != DWORD(OBJID_CLIENT))
        return 0;
    const COleCalls* pCalls = OleCalls();
    IAccessible* pStd = nullptr;
    if (!pCalls ||
        FAILED(pCalls->pfnCreateStd(hWnd, OBJID_CLIENT, __uuidof(IAccessible),
                                    reinterpret_cast<void**>(&pStd))) ||
        !pStd)
        return 0;
    IAccessible* pWrapper = AfxCreateAccessibleObject(hWnd, pStd);
    pStd->Release();
    if (!pWrapper)
        return 0;
    const LRESULT result = pCalls->pfnLresultFromObject(__uuidof(IAccessible), wParam, pWrapper);
    pWrapper->Release();
    // A failure comes back as a negative error code.
    return result > 0 ? result : 0;
}
