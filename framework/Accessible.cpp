#include "framework/Accessible.h"
#include "framework/Module.h"
#include <new>

namespace {
struct COleCalls {
    decltype(&::CreateStdAccessibleObject) pfnCreateStd;
    decltype(&::LresultFromObject) pfnLresultFromObject;
    decltype(&::SysAllocStringLen) pfnAllocString;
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
    }
    const COleCalls& c = s_calls;
    return c.pfnCreateStd && c.pfnLresultFromObject && c.pfnAllocString ? &s_calls : nullptr;
}

bool IsSelf(const VARIANT& varChild) {
    return varChild.vt == VT_I4 && varChild.lVal == CHILDID_SELF;
}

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

    STDMETHODIMP GetTypeInfoCount(UINT* p) override { return m_pStd->GetTypeInfoCount(p); }
    STDMETHODIMP GetTypeInfo(UINT i, LCID l, ITypeInfo** p) override { return m_pStd->GetTypeInfo(i, l, p); }
    STDMETHODIMP GetIDsOfNames(REFIID r, LPOLESTR* n, UINT c, LCID l, DISPID* d) override {
        return m_pStd->GetIDsOfNames(r, n, c, l, d);
    }
    STDMETHODIMP Invoke(DISPID d, REFIID r, LCID l, WORD f, DISPPARAMS* p, VARIANT* v, EXCEPINFO* e,
                        UINT* a) override {
        return m_pStd->Invoke(d, r, l, f, p, v, e, a);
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
        return m_pStd->get_accKeyboardShortcut(v, p);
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

void CAccessibleFacts::SetPushButton(LPCSTR pszName) {
    ::lstrcpynA(szName, pszName, sizeof szName);
    // The action's name in the language of the program's texts.
    ::lstrcpynA(szDefaultAction, "Drukken", sizeof szDefaultAction);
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
    auto* pWrapper = new (std::nothrow) CAccessibleWrapper(hWnd, pStd, *pCalls);
    if (!pWrapper) {
        pStd->Release();
        return 0;
    }
    const LRESULT result = pCalls->pfnLresultFromObject(__uuidof(IAccessible), wParam, pWrapper);
    pWrapper->Release();
    // A failure comes back as a negative error code.
    return result > 0 ? result : 0;
}
