// The launcher as assistive technology and the keyboard reach it: each picture read through
// AccessibleObjectFromWindow (name, role, state, default action, shortcut), early- and late-bound,
// and the launcher's keys. Actions and sounds are recorded, not run.
#include "controls/Effects.h"
#include "controls/IconButton.h"
#include "framework/Accessible.h"
#include "launcher/LaunchDialog.h"
#include "AccessibleReader.h"
#include "TestSupport.h"
#include "res/resource.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The launcher's faces, to tell which one a picture shows.
extern CBitmap g_bmInstallNormal, g_bmInstallHover, g_bmInstallPressed;
extern CBitmap g_bmReadmeNormal, g_bmReadmeHover, g_bmReadmePressed;
extern CBitmap g_bmQuitNormal, g_bmQuitHover, g_bmQuitPressed;

namespace {

const UINT kNextStep = WM_APP + 1;
const INT_PTR kEndedByTest = 555;

class CTestApp : public CWinApp {};

std::vector<std::string> g_actions;
std::vector<std::string> g_sounds;
void RecordChooser() {
    g_actions.push_back("chooser");
}
void RecordReadme() {
    g_actions.push_back("readme");
}
BOOL RecordSound(LPCSTR pszSound, HMODULE, DWORD) {
    g_sounds.push_back(pszSound);
    return TRUE;
}

// The real launcher, run modally, with its actions recorded. Each step runs from the modal loop once
// everything the step before it posted (keys, clicks) has been handled.
class TestLauncher : public CLaunchDialog {
public:
    using Step = std::function<void(TestLauncher&)>;
    TestLauncher(std::vector<Step> steps, HoverActionFn pfnChooser)
        : m_steps(std::move(steps)), m_pfnChooser(pfnChooser) {}

    HWND Picture(int id) const { return ::GetDlgItem(m_hWnd, id); }
    HBITMAP Face(int id) const {
        return reinterpret_cast<HBITMAP>(::SendMessageA(Picture(id), STM_GETIMAGE, IMAGE_BITMAP, 0));
    }
    // What each picture showed when the dialog opened: the template's own copy of its normal face.
    HBITMAP templateFaces[3] = {};
    // Posts a key to the focused window, as the keyboard would.
    void Key(UINT vk, bool bUp = false) const {
        HWND target = ::GetFocus() ? ::GetFocus() : m_hWnd;
        ::PostMessageA(target, bUp ? WM_KEYUP : WM_KEYDOWN, vk, bUp ? LPARAM(0xC0000001) : 1);
    }
    void Press(UINT vk) const {
        Key(vk);
        Key(vk, true);
    }

protected:
    BOOL OnInitDialog() override {
        // Read before the launcher's initialisation, which may already move the focus.
        for (int i = 0; i < 3; ++i)
            templateFaces[i] = Face(IDC_LAUNCH_INSTALL + i);
        const BOOL result = CLaunchDialog::OnInitDialog();
        // Placed, not shown yet: the pictures must not open under the pointer, or they hover.
        EXPECT_TRUE(test::MovePointerAwayFrom(m_hWnd));
        SetHoverActionHandlers(m_pfnChooser, &RecordReadme);
        PostMessage(kNextStep);
        return result;
    }
    LRESULT OnNextStep(WPARAM, LPARAM) {
        if (m_nStep >= m_steps.size()) {
            // Ended by a timer: a quit message posted by the last step comes before it.
            SetTimer(1, 10, nullptr);
            return 0;
        }
        m_steps[m_nStep++](*this);
        PostMessage(kNextStep);
        return 0;
    }

    void OnTimer(UINT_PTR) {
        KillTimer(1);
        EndDialog(int(kEndedByTest));
    }

private:
    std::vector<Step> m_steps;
    HoverActionFn m_pfnChooser;
    size_t m_nStep = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestLauncher, CLaunchDialog)
ON_MESSAGE(kNextStep, OnNextStep)
ON_WM_TIMER()
END_MESSAGE_MAP()

// Runs the launcher through its steps with sounds and actions recorded; returns DoModal's result.
INT_PTR RunLauncher(std::vector<TestLauncher::Step> steps, HoverActionFn pfnChooser = &RecordChooser) {
    test::DrainQueue();
    g_actions.clear();
    g_sounds.clear();
    const SoundPlayerFn previous = SetSoundPlayer(&RecordSound);
    CTestApp app;
    TestLauncher dlg(std::move(steps), pfnChooser);
    app.m_pMainWnd = &dlg;
    const INT_PTR result = dlg.DoModal();
    app.m_pMainWnd = nullptr;
    SetSoundPlayer(previous);
    SetHoverActionHandlers(nullptr, nullptr);
    test::DrainQueue();
    return result;
}

struct Picture {
    int id;
    const char* name;
    const char* action;   // what a click records; null: the program ends
    const char* shortcut; // the launcher's key for it
};
const Picture kPictures[] = {
    {IDC_LAUNCH_INSTALL, "Installeren", "chooser", "I"},
    {IDC_LAUNCH_README, "Leesmij", "readme", "L"},
    {IDC_LAUNCH_QUIT, "Einde", nullptr, "E"},
};

const LONG kHidden = STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;

TEST(LauncherAccessibility, EachPictureIsANamedPushButtonWithItsState) {
    for (const Picture& p : kPictures) {
        test::Seen atRest, hovered, focused, unavailable, afterLeaving;
        HRESULT refused = S_OK, accepted = E_FAIL;
        std::vector<std::string> actionsWhileUnavailable;
        const INT_PTR result = RunLauncher({
            [&](TestLauncher& d) {
                // The focus on another picture, so this one starts neither focused nor hot.
                ::SetFocus(d.Picture(p.id == IDC_LAUNCH_QUIT ? IDC_LAUNCH_INSTALL : IDC_LAUNCH_QUIT));
                atRest = test::Read(d.Picture(p.id));
                ::SendMessageA(d.Picture(p.id), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
                hovered = test::Read(d.Picture(p.id));
                ::SendMessageA(d.Picture(p.id), WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));
                afterLeaving = test::Read(d.Picture(p.id));
                ::SetFocus(d.Picture(p.id));
                focused = test::Read(d.Picture(p.id));
                // While the chooser is up the launcher is disabled: the picture can do nothing.
                d.EnableWindow(FALSE);
                unavailable = test::Read(d.Picture(p.id));
                refused = test::DoDefaultAction(d.Picture(p.id));
            },
            [&](TestLauncher& d) {
                actionsWhileUnavailable = g_actions;
                d.EnableWindow(TRUE);
                accepted = test::DoDefaultAction(d.Picture(p.id));
            },
        });
        SCOPED_TRACE(p.name);
        EXPECT_EQ(atRest.got, S_OK);
        EXPECT_EQ(atRest.name, p.name);
        EXPECT_EQ(atRest.role, ROLE_SYSTEM_PUSHBUTTON);
        EXPECT_EQ(atRest.action, "Drukken");
        EXPECT_EQ(atRest.shortcut, p.shortcut) << "the launcher's key for the picture";
        EXPECT_EQ(atRest.state & ~kHidden, STATE_SYSTEM_FOCUSABLE);
        EXPECT_EQ(hovered.state & ~kHidden, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_HOTTRACKED);
        EXPECT_EQ(afterLeaving.state & ~kHidden, STATE_SYSTEM_FOCUSABLE);
        EXPECT_EQ(focused.state & ~kHidden, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
        EXPECT_TRUE(unavailable.state & STATE_SYSTEM_UNAVAILABLE);
        EXPECT_TRUE(FAILED(refused));
        EXPECT_TRUE(actionsWhileUnavailable.empty());
        EXPECT_EQ(accepted, S_OK);
        if (p.action) {
            EXPECT_EQ(result, kEndedByTest);
            EXPECT_EQ(g_actions, std::vector<std::string>{p.action});
        } else {
            EXPECT_EQ(result, IDCANCEL) << "the default action of Einde ends the program";
            EXPECT_TRUE(g_actions.empty());
        }
    }
}

TEST(LauncherAccessibility, OtherObjectsAreLeftToTheSystem) {
    LRESULT window = 1, client = 0;
    RunLauncher({[&](TestLauncher& d) {
        window = ::SendMessageA(d.Picture(IDC_LAUNCH_INSTALL), WM_GETOBJECT, 0, LPARAM(OBJID_WINDOW));
        client = ::SendMessageA(d.Picture(IDC_LAUNCH_INSTALL), WM_GETOBJECT, 0, LPARAM(OBJID_CLIENT));
    }});
    EXPECT_EQ(window, 0);
    EXPECT_GT(client, 0);
}

// Puts the pointer outside the launcher and takes any hover off the pictures, so that no test
// depends on where the pointer rested before it.
void PointerOff(TestLauncher& d) {
    CRect rc;
    d.GetWindowRect(&rc);
    ::SetCursorPos(rc.left > 10 ? rc.left - 10 : rc.right + 10, rc.bottom + 10);
    for (int id : {IDC_LAUNCH_INSTALL, IDC_LAUNCH_README, IDC_LAUNCH_QUIT})
        ::SendMessageA(d.Picture(id), WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));
}

std::string Hex(LONG n) {
    char text[16];
    ::wsprintfA(text, "%#lx", n);
    return text;
}

// Each line of a table's outcome against its expected line, so that a failure names its case.
void ExpectLines(const std::vector<std::string>& got, const std::vector<std::string>& expected,
                 const char* pszMeaning = "") {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << pszMeaning;
}

// A late-bound client (a script, some screen readers) reads through IDispatch::Invoke what an
// early-bound one reads through IAccessible.
TEST(LauncherAccessibility, LateBoundClientsReadWhatEarlyBoundOnesRead) {
    std::vector<test::Seen> early, late;
    RunLauncher({[&](TestLauncher& d) {
        PointerOff(d);
        ::SetFocus(d.Picture(IDC_LAUNCH_README));
        for (const Picture& p : kPictures) {
            early.push_back(test::Read(d.Picture(p.id)));
            late.push_back(test::ReadLateBound(d.Picture(p.id)));
        }
    }});
    ASSERT_EQ(late.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Picture& p = kPictures[i];
        SCOPED_TRACE(p.name);
        if (late[i].got != S_OK) {
            ADD_FAILURE() << "QueryInterface(IID_IDispatch) refused: " << Hex(late[i].got);
            continue;
        }
        EXPECT_EQ(late[i].name, p.name);
        EXPECT_EQ(late[i].role, ROLE_SYSTEM_PUSHBUTTON) << "the role through Invoke";
        EXPECT_EQ(Hex(late[i].state), Hex(early[i].state)) << "the state through Invoke";
        EXPECT_EQ(late[i].action, "Drukken");
        EXPECT_EQ(late[i].shortcut, p.shortcut);
    }
}

// The arguments of a late-bound call, as COM passes them.
VARIANT Arg(VARTYPE vt) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = vt;
    return v;
}
VARIANT Long(LONG n) {
    VARIANT v = Arg(VT_I4);
    v.lVal = n;
    return v;
}
VARIANT Short(SHORT n) {
    VARIANT v = Arg(VT_I2);
    v.iVal = n;
    return v;
}
VARIANT LeftOut() {
    VARIANT v = Arg(VT_ERROR);
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}
VARIANT Ref(LONG* p) {
    VARIANT v = Arg(VT_BYREF | VT_I4);
    v.plVal = p;
    return v;
}
VARIANT Ref(VARIANT* p) {
    VARIANT v = Arg(VT_BYREF | VT_VARIANT);
    v.pvarVal = p;
    return v;
}
// Freed by the caller: Invoke's arguments stay the caller's.
VARIANT Text(const wchar_t* psz) {
    VARIANT v = Arg(VT_BSTR);
    v.bstrVal = ::SysAllocString(psz);
    return v;
}
// A null object: no number.
VARIANT NoObject() {
    return Arg(VT_UNKNOWN);
}

// What came back: "S_OK BSTR Installeren", "DISP_E_EXCEPTION(0x80070057)", "DISP_E_TYPEMISMATCH @0".
std::string Outcome(HRESULT hr, VARIANT& result, const EXCEPINFO& excep, UINT argErr) {
    struct Name {
        HRESULT hr;
        const char* text;
    };
    const Name names[] = {
        {S_OK, "S_OK"},
        {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
        {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
        {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
        {DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL"},
        {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
        {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
        {DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
        {E_INVALIDARG, "E_INVALIDARG"},
    };
    std::string out = Hex(hr);
    for (const Name& n : names)
        if (n.hr == hr)
            out = n.text;
    if (hr == DISP_E_EXCEPTION)
        out += "(" + Hex(excep.scode) + ")";
    if (argErr != UINT(-1))
        out += " @" + std::to_string(argErr);
    if (result.vt == VT_BSTR)
        out += " BSTR " + test::Narrow(result.bstrVal);
    else if (result.vt == VT_I4)
        out += " I4 " + std::to_string(result.lVal);
    else if (result.vt != VT_EMPTY)
        out += " vt " + std::to_string(result.vt);
    ::VariantInit(&result);
    return out;
}

// One late-bound call; the arguments in the order the member declares them, the last ones named.
std::string CallLateBound(IDispatch* pDisp, DISPID id, WORD wFlags, std::vector<VARIANT> args,
                          std::vector<DISPID> named = {}) {
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{args.data(), named.data(), UINT(args.size()), UINT(named.size())};
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO excep{};
    UINT argErr = UINT(-1);
    const HRESULT hr =
        pDisp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &params, &result, &excep, &argErr);
    return Outcome(hr, result, excep, argErr);
}

// Invoke takes its arguments in every form COM passes them (the child left out, as a number, by
// reference), answers a wrong call with the DISP_E_ code for it, and a member's failure as an
// exception carrying the member's error.
TEST(LauncherAccessibility, InvokeTakesTheArgumentsAsCOMPassesThem) {
    const WORD kGet = DISPATCH_PROPERTYGET;
    const WORD kCall = DISPATCH_METHOD;
    const WORD kPut = DISPATCH_PROPERTYPUT;
    const std::string kName = "S_OK BSTR Installeren";
    const std::string kMismatch = "DISP_E_TYPEMISMATCH @0";
    const std::string kNotFound = "DISP_E_MEMBERNOTFOUND";
    const std::string kNotOptional = "DISP_E_PARAMNOTOPTIONAL";
    const std::string kPushButton = "S_OK I4 " + std::to_string(ROLE_SYSTEM_PUSHBUTTON);
    LONG nZero = 0;
    VARIANT varZero = Long(0);
    VARIANT varLeftOut = LeftOut();
    LONG box[4] = {};
    VARIANT boxVariants[4] = {};
    LONG* const pNoLong = nullptr;
    VARIANT* const pNoVariant = nullptr;
    struct Case {
        const char* what;
        DISPID id;
        WORD wFlags;
        std::string expected;
        std::vector<VARIANT> args; // as the member declares them; a put's new value last
    };
    std::vector<std::string> got, expected;
    CRect rcPicture;
    std::vector<std::string> actionsAfterTheTable;
    RunLauncher({
        [&](TestLauncher& d) {
            PointerOff(d);
            ::SetFocus(d.Picture(IDC_LAUNCH_QUIT));
            HWND hPicture = d.Picture(IDC_LAUNCH_INSTALL);
            ::GetWindowRect(hPicture, &rcPicture);
            const CPoint center = rcPicture.CenterPoint();
            VARIANT textOne = Text(L"een");
            VARIANT textPut = Text(L"Anders");
            const std::vector<VARIANT> boxRefs = {Ref(&box[0]), Ref(&box[1]), Ref(&box[2]), Ref(&box[3])};
            const std::vector<VARIANT> boxVariantRefs = {Ref(&boxVariants[0]), Ref(&boxVariants[1]),
                                                         Ref(&boxVariants[2]), Ref(&boxVariants[3])};
            const std::vector<VARIANT> fourNumbers(4, Long(0));
            const std::vector<VARIANT> middle = {Long(center.x), Long(center.y)};
            const std::string kNoSuchChild = "DISP_E_EXCEPTION(" + Hex(E_INVALIDARG) + ")";
            const Case cases[] = {
                {"child left out", DISPID_ACC_NAME, kGet, kName, {}},
                {"child 0", DISPID_ACC_NAME, kGet, kName, {Long(CHILDID_SELF)}},
                {"child marked as left out", DISPID_ACC_NAME, kGet, kName, {LeftOut()}},
                {"child by reference", DISPID_ACC_NAME, kGet, kName, {Ref(&nZero)}},
                {"child in a VARIANT by reference", DISPID_ACC_NAME, kGet, kName, {Ref(&varZero)}},
                {"child as a short", DISPID_ACC_NAME, kGet, kName, {Short(0)}},
                {"left-out child by VARIANT reference", DISPID_ACC_NAME, kGet, kName, {Ref(&varLeftOut)}},
                {"role, asked as a script asks", DISPID_ACC_ROLE, kGet | kCall, kPushButton, {}},
                {"state", DISPID_ACC_STATE, kGet, "S_OK I4 " + std::to_string(STATE_SYSTEM_FOCUSABLE), {}},
                {"default action", DISPID_ACC_DEFAULTACTION, kGet, "S_OK BSTR Drukken", {LeftOut()}},
                {"keyboard shortcut", DISPID_ACC_KEYBOARDSHORTCUT, kGet, "S_OK BSTR I", {Long(0)}},
                {"location by reference", DISPID_ACC_LOCATION, kCall, "S_OK", boxRefs},
                {"location into VARIANTs", DISPID_ACC_LOCATION, kCall, "S_OK", boxVariantRefs},
                {"hit test in the middle", DISPID_ACC_HITTEST, kCall, "S_OK I4 0", middle},
                {"a child the picture lacks", DISPID_ACC_NAME, kGet, kNoSuchChild, {Long(1)}},
                {"child of no number type", DISPID_ACC_NAME, kGet, kMismatch, {NoObject()}},
                {"child as a text that is no number", DISPID_ACC_ROLE, kGet, kMismatch, {textOne}},
                {"child by a reference to nothing", DISPID_ACC_NAME, kGet, kMismatch, {Ref(pNoLong)}},
                {"child by VARIANT ref. to nothing", DISPID_ACC_NAME, kGet, kMismatch, {Ref(pNoVariant)}},
                {"too many arguments", DISPID_ACC_NAME, kGet, "DISP_E_BADPARAMCOUNT", {Long(0), Long(0)}},
                {"hit test without y", DISPID_ACC_HITTEST, kCall, kNotOptional, {Long(1)}},
                {"location into plain numbers", DISPID_ACC_LOCATION, kCall, "DISP_E_TYPEMISMATCH @3",
                 fourNumbers},
                {"help topic without a place for the file", DISPID_ACC_HELPTOPIC, kGet, kNotOptional, {}},
                {"a property called as a method only", DISPID_ACC_NAME, kCall, kNotFound, {}},
                {"a method read as a property", DISPID_ACC_DODEFAULTACTION, kGet, kNotFound, {}},
                {"no such member", 4242, kGet, kNotFound, {}},
                {"a put without its value", DISPID_ACC_NAME, kPut, kNotOptional, {}},
                {"a put of a read-only property", DISPID_ACC_ROLE, kPut, kNotFound, {textPut}},
                {"a put by reference to nothing", DISPID_ACC_NAME, kPut, kMismatch, {Ref(pNoVariant)}},
                {"default action, bad child", DISPID_ACC_DODEFAULTACTION, kCall, kMismatch, {NoObject()}},
                {"default action", DISPID_ACC_DODEFAULTACTION, kCall, "S_OK", {}},
            };
            HRESULT hr;
            IDispatch* pDisp = test::LateBoundObject(hPicture, hr);
            ASSERT_NE(pDisp, nullptr) << "no IDispatch: " << Hex(hr);
            for (const Case& c : cases) {
                // A put's new value goes as the one named argument.
                const std::vector<DISPID> named = (c.wFlags & kPut) && !c.args.empty()
                                                      ? std::vector<DISPID>{DISPID_PROPERTYPUT}
                                                      : std::vector<DISPID>{};
                got.push_back(std::string(c.what) + ": " +
                              CallLateBound(pDisp, c.id, c.wFlags, c.args, named));
                expected.push_back(std::string(c.what) + ": " + c.expected);
            }
            got.push_back("a named argument: " + CallLateBound(pDisp, DISPID_ACC_NAME, kGet, {Long(0)}, {0}));
            expected.push_back("a named argument: DISP_E_NONAMEDARGS");
            // The answer may be thrown away; the call still happens.
            DISPPARAMS none{};
            got.push_back("no place for the answer: " + Hex(pDisp->Invoke(DISPID_ACC_NAME, IID_NULL, 0, kGet,
                                                                          &none, nullptr, nullptr, nullptr)));
            expected.push_back("no place for the answer: " + Hex(S_OK));
            got.push_back("no arguments at all: " + Hex(pDisp->Invoke(DISPID_ACC_NAME, IID_NULL, 0, kGet,
                                                                      nullptr, nullptr, nullptr, nullptr)));
            expected.push_back("no arguments at all: " + Hex(E_INVALIDARG));
            got.push_back("an interface named: " +
                          Hex(pDisp->Invoke(DISPID_ACC_NAME, __uuidof(IAccessible), 0, kGet, &none, nullptr,
                                            nullptr, nullptr)));
            expected.push_back("an interface named: " + Hex(DISP_E_UNKNOWNINTERFACE));
            pDisp->Release();
            ::VariantClear(&textOne);
            ::VariantClear(&textPut);
        },
        [&](TestLauncher&) { actionsAfterTheTable = g_actions; },
    });
    ExpectLines(got, expected);
    const LONG expectedBox[4] = {rcPicture.left, rcPicture.top, rcPicture.Width(), rcPicture.Height()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box[i], expectedBox[i]) << "location by reference, " << i;
        EXPECT_EQ(boxVariants[i].vt, VT_I4) << "location into VARIANTs, " << i;
        EXPECT_EQ(boxVariants[i].lVal, expectedBox[i]) << "location into VARIANTs, " << i;
    }
    EXPECT_EQ(actionsAfterTheTable, std::vector<std::string>{"chooser"}) << "the one good default action";
}

// Names as a late-bound client looks them up: without regard to case; the arguments have no names.
TEST(LauncherAccessibility, MembersAreFoundByName) {
    struct Case {
        const wchar_t* names[2];
        UINT count;
        HRESULT hr;
        DISPID ids[2];
    };
    const Case cases[] = {
        {{L"accName"}, 1, S_OK, {DISPID_ACC_NAME}},
        {{L"ACCROLE"}, 1, S_OK, {DISPID_ACC_ROLE}},
        {{L"accDoDefaultAction"}, 1, S_OK, {DISPID_ACC_DODEFAULTACTION}},
        {{L"accKeyboardShortcut"}, 1, S_OK, {DISPID_ACC_KEYBOARDSHORTCUT}},
        {{L"accNaam"}, 1, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        {{L"accName2"}, 1, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        {{L"accNam"}, 1, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        {{L"accName", L"varChild"}, 2, DISP_E_UNKNOWNNAME, {DISPID_ACC_NAME, DISPID_UNKNOWN}},
    };
    std::vector<std::string> got, expected;
    UINT nInfos = 99;
    HRESULT countHr = E_FAIL, infoHr = E_FAIL;
    RunLauncher({[&](TestLauncher& d) {
        HRESULT hr;
        IDispatch* pDisp = test::LateBoundObject(d.Picture(IDC_LAUNCH_README), hr);
        ASSERT_NE(pDisp, nullptr) << "no IDispatch: " << Hex(hr);
        for (const Case& c : cases) {
            DISPID ids[2] = {1, 1};
            LPOLESTR names[2] = {const_cast<LPOLESTR>(c.names[0]), const_cast<LPOLESTR>(c.names[1])};
            const HRESULT found = pDisp->GetIDsOfNames(IID_NULL, names, c.count, LOCALE_USER_DEFAULT, ids);
            got.push_back(Hex(found) + " " + std::to_string(ids[0]) + " " + std::to_string(ids[1]));
            expected.push_back(Hex(c.hr) + " " + std::to_string(c.ids[0]) + " " +
                               std::to_string(c.count > 1 ? c.ids[1] : 1));
        }
        // Type information is offered only where there is some.
        countHr = pDisp->GetTypeInfoCount(&nInfos);
        ITypeInfo* pInfo = nullptr;
        infoHr = pDisp->GetTypeInfo(0, LOCALE_USER_DEFAULT, &pInfo);
        if (pInfo)
            pInfo->Release();
        pDisp->Release();
    }});
    ExpectLines(got, expected);
    EXPECT_EQ(countHr, S_OK);
    EXPECT_EQ(nInfos == 1, SUCCEEDED(infoHr)) << nInfos << " type infos, GetTypeInfo(0) " << Hex(infoHr);
}

// Stands for the system's standard object as Windows makes it for a picture static: a nameless
// graphic with state bits of its own, answering late-bound calls its own way too.
class CStandardStandIn final : public IAccessible {
public:
    explicit CStandardStandIn(LONG nState) : m_nState(nState) {}
    LONG nRefs = 1;
    int nInvokes = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid != __uuidof(IUnknown) && riid != __uuidof(IDispatch) && riid != __uuidof(IAccessible))
            return E_NOINTERFACE;
        *ppv = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    // Not freed: the test owns it and checks that every reference came back.
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++nRefs); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--nRefs); }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* pResult, EXCEPINFO*,
                        UINT*) override {
        ++nInvokes;
        if (id == DISPID_ACC_ROLE)
            return get_accRole(test::Self(), pResult);
        if (id == DISPID_ACC_STATE)
            return get_accState(test::Self(), pResult);
        if (id != DISPID_ACC_NAME)
            return DISP_E_MEMBERNOTFOUND;
        pResult->vt = VT_BSTR;
        return get_accName(test::Self(), &pResult->bstrVal);
    }
    STDMETHODIMP get_accParent(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get_accChildCount(long*) override { return E_NOTIMPL; }
    STDMETHODIMP get_accChild(VARIANT, IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get_accName(VARIANT, BSTR* p) override {
        *p = nullptr;
        return S_FALSE;
    }
    STDMETHODIMP get_accValue(VARIANT, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_accDescription(VARIANT, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_accRole(VARIANT, VARIANT* p) override {
        p->vt = VT_I4;
        p->lVal = ROLE_SYSTEM_GRAPHIC;
        return S_OK;
    }
    STDMETHODIMP get_accState(VARIANT, VARIANT* p) override {
        p->vt = VT_I4;
        p->lVal = m_nState;
        return S_OK;
    }
    STDMETHODIMP get_accHelp(VARIANT, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP get_accHelpTopic(BSTR*, VARIANT, long*) override { return E_NOTIMPL; }
    STDMETHODIMP get_accKeyboardShortcut(VARIANT, BSTR* p) override {
        *p = ::SysAllocString(L"Alt+S");
        return S_OK;
    }
    STDMETHODIMP get_accFocus(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP get_accSelection(VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP get_accDefaultAction(VARIANT, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP accSelect(long, VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP accLocation(long*, long*, long*, long*, VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP accNavigate(long, VARIANT, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP accHitTest(long, long, VARIANT*) override { return E_NOTIMPL; }
    STDMETHODIMP accDoDefaultAction(VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    LONG m_nState;
};

// Of the standard object's state only what says whether the control can be seen is kept: on
// Windows the standard static adds bits (read-only, and its own idea of focus and availability)
// that a screen reader would announce for a push button. Late-bound calls never reach the
// standard object, whose answers there are those of a nameless graphic.
TEST(LauncherAccessibility, OnlyTheStandardObjectsVisibilityIsKept) {
    const LONG kOwnBits = STATE_SYSTEM_READONLY | STATE_SYSTEM_LINKED | STATE_SYSTEM_TRAVERSED |
                          STATE_SYSTEM_FOCUSED | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_PRESSED |
                          STATE_SYSTEM_HOTTRACKED | STATE_SYSTEM_DEFAULT | STATE_SYSTEM_SELECTABLE;
    struct Case {
        LONG standard;
        LONG expected;
    };
    const Case cases[] = {
        {STATE_SYSTEM_READONLY, STATE_SYSTEM_FOCUSABLE},
        {kOwnBits, STATE_SYSTEM_FOCUSABLE},
        {kOwnBits | STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_INVISIBLE},
        {kOwnBits | STATE_SYSTEM_OFFSCREEN, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_OFFSCREEN},
    };
    std::vector<std::string> got, expected;
    for (const Case& c : cases) {
        CStandardStandIn standard(c.standard);
        RunLauncher({[&](TestLauncher& d) {
            PointerOff(d);
            ::SetFocus(d.Picture(IDC_LAUNCH_QUIT));
            IAccessible* pAcc = AfxCreateAccessibleObject(d.Picture(IDC_LAUNCH_INSTALL), &standard);
            ASSERT_NE(pAcc, nullptr);
            VARIANT state;
            ::VariantInit(&state);
            pAcc->get_accState(test::Self(), &state);
            std::string line = Hex(c.standard) + ": " + Hex(state.lVal);
            IDispatch* pDisp = nullptr;
            pAcc->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp));
            if (pDisp) {
                line += " late-bound:" + CallLateBound(pDisp, DISPID_ACC_STATE, DISPATCH_PROPERTYGET, {}) +
                        "," + CallLateBound(pDisp, DISPID_ACC_NAME, DISPATCH_PROPERTYGET, {}) + "," +
                        CallLateBound(pDisp, DISPID_ACC_ROLE, DISPATCH_PROPERTYGET, {});
                pDisp->Release();
            }
            BSTR shortcut = nullptr;
            pAcc->get_accKeyboardShortcut(test::Self(), &shortcut);
            line += " shortcut " + test::Narrow(shortcut);
            pAcc->Release();
            got.push_back(line);
            expected.push_back(Hex(c.standard) + ": " + Hex(c.expected) + " late-bound:S_OK I4 " +
                               std::to_string(c.expected) + ",S_OK BSTR Installeren,S_OK I4 " +
                               std::to_string(ROLE_SYSTEM_PUSHBUTTON) + " shortcut I");
        }});
        EXPECT_EQ(standard.nInvokes, 0) << "a late-bound call went to the standard object";
        EXPECT_EQ(standard.nRefs, 1) << "references to the standard object left over";
    }
    ExpectLines(got, expected,
                "standard state: state read (late-bound: state, name, role); the standard object's own "
                "bits must not reach a screen reader");
}

// Two default actions that a screen reader sends back to back are both queued while the launcher
// can act; the second arrives while the first one's chooser is up, and must do nothing.
HWND g_hLauncher = nullptr;
void ChooserThatDisablesTheLauncher() {
    g_actions.push_back("chooser");
    // As the modal chooser does: the launcher disabled while the chooser's own loop runs.
    ::EnableWindow(g_hLauncher, FALSE);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    ::EnableWindow(g_hLauncher, TRUE);
}

TEST(LauncherAccessibility, TwoQuickDefaultActionsOpenOneChooser) {
    HRESULT first = E_FAIL, second = E_FAIL;
    RunLauncher({[&](TestLauncher& d) {
                    g_hLauncher = d.m_hWnd;
                    first = test::DoDefaultAction(d.Picture(IDC_LAUNCH_INSTALL));
                    second = test::DoDefaultAction(d.Picture(IDC_LAUNCH_INSTALL));
                }},
                &ChooserThatDisablesTheLauncher);
    g_hLauncher = nullptr;
    EXPECT_EQ(first, S_OK);
    EXPECT_EQ(second, S_OK) << "both asked while the launcher could act";
    EXPECT_EQ(g_actions, std::vector<std::string>{"chooser"}) << "a second chooser opened inside the first";
}

// A button with no shortcut of its own, as the chooser's are, announces its caption's '&' mnemonic
// as the system finds it.
TEST(ChooserButtonAccessibility, ACaptionMnemonicIsTheShortcut) {
    struct Case {
        const char* caption;
        const char* shortcut;
    };
    const Case cases[] = {
        {"&Acrobat installeren", "Alt+A"},
        {"Einde en terug naar Windows", ""},
    };
    for (const Case& c : cases) {
        test::DrainQueue();
        test::HostWindow host(60, 60, 260, 160);
        HWND hButton =
            ::CreateWindowExA(0, "BUTTON", c.caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 200, 30,
                              host.m_hWnd, reinterpret_cast<HMENU>(INT_PTR(1002)), nullptr, nullptr);
        auto button = std::make_unique<CIconButton>();
        ASSERT_TRUE(button->SubclassWindow(hButton));
        EXPECT_EQ(test::Read(hButton).shortcut, c.shortcut) << c.caption;
        EXPECT_EQ(test::ReadLateBound(hButton).shortcut, c.shortcut) << c.caption << ", late-bound";
        button.reset();
        host.DestroyWindow();
        test::DrainQueue();
    }
}

// A describe request carries a pointer into the process: one sent from another thread (or, the same
// way, from another process, where the pointer means nothing here) is refused, not written through.
struct DescribeRequest {
    HWND hWnd;
    CAccessibleFacts facts{};
    DWORD_PTR result = 99;
    BOOL sent = FALSE;
};

DWORD WINAPI SendDescribeRequest(LPVOID p) {
    auto* r = static_cast<DescribeRequest*>(p);
    r->sent = ::SendMessageTimeoutA(r->hWnd, WM_AFX_ACCESSIBLE, accDescribe, LPARAM(&r->facts), SMTO_NORMAL,
                                    5000, &r->result) != 0;
    return 0;
}

TEST(LauncherAccessibility, DescribeRequestsFromAnotherThreadAreRefused) {
    std::vector<std::string> answers;
    RunLauncher({[&](TestLauncher& d) {
        for (int id : {IDC_LAUNCH_INSTALL, IDC_LAUNCH_README, IDC_LAUNCH_QUIT}) {
            DescribeRequest request{d.Picture(id)};
            HANDLE thread = ::CreateThread(nullptr, 0, &SendDescribeRequest, &request, 0, nullptr);
            // Sent messages are delivered while this thread looks at its queue.
            MSG msg;
            while (::MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1)
                ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
            ::CloseHandle(thread);
            answers.push_back(std::to_string(request.sent) + " " + std::to_string(request.result) + " '" +
                              request.facts.szName + "' " + std::to_string(request.facts.nRole));
        }
    }});
    EXPECT_EQ(answers, (std::vector<std::string>(3, "1 0 '' 0")));
}

// Which face each picture shows, as "install=hover readme=normal quit=normal".
std::string Faces(const TestLauncher& d) {
    struct Row {
        int id;
        const char* name;
        HBITMAP faces[3];
    };
    const Row rows[] = {
        {IDC_LAUNCH_INSTALL, "install", {g_bmInstallNormal, g_bmInstallHover, g_bmInstallPressed}},
        {IDC_LAUNCH_README, "readme", {g_bmReadmeNormal, g_bmReadmeHover, g_bmReadmePressed}},
        {IDC_LAUNCH_QUIT, "quit", {g_bmQuitNormal, g_bmQuitHover, g_bmQuitPressed}},
    };
    const char* kFaceNames[] = {"normal", "hover", "pressed"};
    std::string out;
    for (const Row& r : rows) {
        const HBITMAP shown = d.Face(r.id);
        const char* face = shown == d.templateFaces[r.id - IDC_LAUNCH_INSTALL] ? "normal" : "other";
        for (int i = 0; i < 3; ++i)
            if (shown == r.faces[i])
                face = kFaceNames[i];
        out += std::string(out.empty() ? "" : " ") + r.name + "=" + face;
    }
    return out;
}

int FocusedId() {
    return ::GetDlgCtrlID(::GetFocus());
}

// Holds Shift down or lets it go, as GetKeyState sees it in this thread.
void HoldShift(bool bDown) {
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = bDown ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

TEST(LauncherKeyboard, TabCyclesTheFocusThroughThePicturesBothWays) {
    enum Key { Tab, ShiftTab };
    struct Case {
        const char* name;
        int start; // the picture with the focus, unmarked, before the first key
        std::vector<Key> keys;
        std::vector<std::string> seen; // the focused picture and the faces after each key
    };
    const std::string install = "1000 install=hover readme=normal quit=normal";
    const std::string readme = "1001 install=normal readme=hover quit=normal";
    const std::string quit = "1002 install=normal readme=normal quit=hover";
    // Where the dialog manager puts the focus when the window is activated: Installeren.
    const Case cases[] = {
        {"the first Tab marks the first picture, Installeren; then on round and back",
         IDC_LAUNCH_INSTALL,
         {Tab, Tab, Tab, Tab, ShiftTab, ShiftTab},
         {install, readme, quit, install, quit, readme}},
        {"the first Shift+Tab marks the last picture, Einde; then on backwards and forwards again",
         IDC_LAUNCH_INSTALL,
         {ShiftTab, ShiftTab, ShiftTab, ShiftTab, Tab},
         {quit, readme, install, quit, install}},
        // Before the focus shows, the keyboard user cannot know where it rests: the first key starts
        // from an end.
        {"the first Tab marks Installeren wherever the focus rested", IDC_LAUNCH_README, {Tab}, {install}},
        {"the first Shift+Tab marks Einde wherever the focus rested", IDC_LAUNCH_README, {ShiftTab}, {quit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen;
        auto note = [&](TestLauncher& d) { seen.push_back(std::to_string(FocusedId()) + " " + Faces(d)); };
        std::vector<TestLauncher::Step> steps = {[&](TestLauncher& d) {
            ::SetFocus(d.Picture(c.start));
            note(d);
        }};
        for (Key key : c.keys) {
            steps.push_back([key](TestLauncher& d) {
                HoldShift(key == ShiftTab);
                d.Press(VK_TAB);
            });
            steps.push_back([&](TestLauncher& d) {
                HoldShift(false);
                note(d);
            });
        }
        RunLauncher(std::move(steps));
        HoldShift(false);
        std::vector<std::string> expected = {std::to_string(c.start) +
                                             " install=normal readme=normal quit=normal"};
        expected.insert(expected.end(), c.seen.begin(), c.seen.end());
        // At rest the pictures look as they always did, though one of them has the focus.
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(g_sounds.empty()) << "the hover sound is for the pointer only";
        EXPECT_TRUE(g_actions.empty());
    }
}

TEST(LauncherKeyboard, SpacePressesTheFocusedPictureAndActsOnRelease) {
    for (const Picture& p : kPictures) {
        std::string whileHeld;
        std::vector<std::string> actionsWhileHeld;
        const INT_PTR result = RunLauncher({
            [&](TestLauncher& d) {
                // Reached by Tab: one press more than the picture's place.
                for (int id = IDC_LAUNCH_INSTALL; id <= p.id; ++id)
                    d.Press(VK_TAB);
            },
            [&](TestLauncher& d) { d.Key(VK_SPACE); },
            [&](TestLauncher& d) {
                whileHeld = Faces(d);
                actionsWhileHeld = g_actions;
                d.Key(VK_SPACE, true);
            },
        });
        SCOPED_TRACE(p.name);
        const std::string pressed =
            std::string(p.id == IDC_LAUNCH_INSTALL ? "install=pressed" : "install=normal") +
            (p.id == IDC_LAUNCH_README ? " readme=pressed" : " readme=normal") +
            (p.id == IDC_LAUNCH_QUIT ? " quit=pressed" : " quit=normal");
        EXPECT_EQ(whileHeld, pressed);
        EXPECT_TRUE(actionsWhileHeld.empty()) << "the action waits for the release";
        if (p.action) {
            EXPECT_EQ(result, kEndedByTest);
            EXPECT_EQ(g_actions, std::vector<std::string>{p.action});
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(g_actions.empty());
        }
        EXPECT_TRUE(g_sounds.empty()) << "the hover sound is for the pointer only";
    }
}

TEST(LauncherKeyboard, LettersDoWhatTheMenuItemsDo) {
    struct Case {
        UINT vk;
        std::vector<std::string> actions;
        INT_PTR result;
    };
    const Case cases[] = {
        {'I', {"chooser"}, kEndedByTest},
        {'L', {"readme"}, kEndedByTest},
        {'E', {}, IDCANCEL},
        {'X', {}, kEndedByTest},
    };
    for (const Case& c : cases) {
        const INT_PTR result = RunLauncher({
            [&](TestLauncher& d) {
                d.Key(c.vk);
                // A held key repeats: the action runs once.
                ::PostMessageA(::GetFocus() ? ::GetFocus() : d.m_hWnd, WM_KEYDOWN, c.vk, LPARAM(0x40000001));
            },
        });
        EXPECT_EQ(result, c.result) << char(c.vk);
        EXPECT_EQ(g_actions, c.actions) << char(c.vk);
    }
}

} // namespace
