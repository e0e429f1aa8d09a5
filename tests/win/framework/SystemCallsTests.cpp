// Registry keys and the restart of Windows: what reaches the system, read back from the registry of the
// test prefix and, where the registry cannot tell (the size a string is stored with, the rights a token
// is opened with), recorded at the program's own import of the call.
#include "framework/Afx.h"
#include "TestSupport.h"
#include <objbase.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kTestKey[] = "Software\\Marlo Tests\\RegKey";
const char kTestParent[] = "Software\\Marlo Tests";

void RemoveTestKeys() {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kTestParent);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kTestParent);
}

// What CRegKey hands to RegSetValueExA: the size, and the bytes of data it covers.
struct SetValueCall {
    DWORD type = REG_NONE;
    DWORD nBytes = 0;
    std::string data;
};
std::vector<SetValueCall> g_setValueCalls;
std::vector<HKEY> g_closedKeys;
test::ImportPatch* g_pSetValuePatch = nullptr;
test::ImportPatch* g_pClosePatch = nullptr;

LONG WINAPI RecordRegSetValueExA(HKEY hKey, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                 DWORD nBytes) {
    g_setValueCalls.push_back({type, nBytes, std::string(reinterpret_cast<const char*>(data), nBytes)});
    return g_pSetValuePatch->original<decltype(&::RegSetValueExA)>()(hKey, name, reserved, type, data,
                                                                     nBytes);
}

LONG WINAPI RecordRegCloseKey(HKEY hKey) {
    g_closedKeys.push_back(hKey);
    return g_pClosePatch->original<decltype(&::RegCloseKey)>()(hKey);
}

TEST(RegKey, StringsGoWithTheirTerminatorIntoAKeyThatOutlivesARestart) {
    RemoveTestKeys();
    {
        CRegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, kTestKey), ERROR_SUCCESS);
        // A volatile key holds only volatile subkeys: a lasting one can be made only below a lasting key.
        HKEY hChild = nullptr;
        EXPECT_EQ(::RegCreateKeyExA(key.m_hKey, "child", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                                    nullptr, &hChild, nullptr),
                  ERROR_SUCCESS)
            << "the key was made volatile: it would be gone after the next restart";
        if (hChild)
            ::RegCloseKey(hChild);

        const std::string longest(255, 'a');
        const char* const texts[] = {"", "C:\\Apps\\Suite", longest.c_str()};
        test::ImportPatch patch("advapi32.dll", "RegSetValueExA",
                                reinterpret_cast<void*>(&RecordRegSetValueExA));
        g_pSetValuePatch = &patch;
        for (const char* text : texts) {
            const std::string expected(text, std::strlen(text) + 1);
            SCOPED_TRACE(std::to_string(expected.size() - 1) + " characters");
            g_setValueCalls.clear();
            EXPECT_EQ(key.SetStringValue("Value", text), ERROR_SUCCESS);
            // Wine adds a missing zero by itself; Windows stores what it is given, and a reader that
            // trusts the stored size then gets text without its end.
            ASSERT_EQ(g_setValueCalls.size(), 1u);
            EXPECT_EQ(g_setValueCalls[0].type, DWORD(REG_SZ));
            EXPECT_EQ(g_setValueCalls[0].nBytes, DWORD(expected.size()));
            EXPECT_EQ(g_setValueCalls[0].data, expected);

            DWORD type = REG_NONE;
            char stored[300] = "";
            DWORD nBytes = sizeof stored;
            ASSERT_EQ(::RegQueryValueExA(key.m_hKey, "Value", nullptr, &type, reinterpret_cast<BYTE*>(stored),
                                         &nBytes),
                      ERROR_SUCCESS);
            EXPECT_EQ(std::string(stored, nBytes), expected);
        }
        g_pSetValuePatch = nullptr;
    }
    RemoveTestKeys();
}

TEST(RegKey, OpeningAgainClosesTheKeyHeldBefore) {
    RemoveTestKeys();
    {
        CRegKey made;
        ASSERT_EQ(made.Create(HKEY_CURRENT_USER, kTestKey), ERROR_SUCCESS);
    }
    struct Case {
        const char* name;
        bool createFirst;
        bool createSecond;
        const char* secondKey;
        LONG secondResult;
    };
    const Case cases[] = {
        {"open, then open", false, false, kTestParent, ERROR_SUCCESS},
        {"open, then create", false, true, kTestKey, ERROR_SUCCESS},
        {"create, then open", true, false, kTestParent, ERROR_SUCCESS},
        {"open, then open a missing key", false, false, "Software\\Marlo Tests\\Missing",
         ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRegKey key;
        ASSERT_EQ(c.createFirst ? key.Create(HKEY_CURRENT_USER, kTestKey)
                                : key.Open(HKEY_CURRENT_USER, kTestKey, KEY_READ),
                  ERROR_SUCCESS);
        const HKEY first = key.m_hKey;
        test::ImportPatch patch("advapi32.dll", "RegCloseKey", reinterpret_cast<void*>(&RecordRegCloseKey));
        g_pClosePatch = &patch;
        g_closedKeys.clear();
        EXPECT_EQ(c.createSecond ? key.Create(HKEY_CURRENT_USER, c.secondKey)
                                 : key.Open(HKEY_CURRENT_USER, c.secondKey, KEY_READ),
                  c.secondResult);
        EXPECT_EQ(g_closedKeys, std::vector<HKEY>{first}) << "the first key is closed, once";
        EXPECT_EQ(key.m_hKey != nullptr, c.secondResult == ERROR_SUCCESS);
        key.Close();
        g_pClosePatch = nullptr;
    }
    RemoveTestKeys();
}

// The real restart of Windows, with its last step recorded instead of done: the token it opens, the
// privilege it enables, and whether it goes on to ExitWindowsEx.
struct RestartRecord {
    std::vector<DWORD> tokenAccess;
    std::vector<std::string> privileges; // each enabled privilege asked for, by name
    std::vector<std::string> exits;      // "flags=0x2 reason=0x..."
    bool failOpen = false;
    bool notAssigned = false;
    BOOL exitResult = TRUE;
};
RestartRecord g_restart;
test::ImportPatch* g_pOpenTokenPatch = nullptr;
test::ImportPatch* g_pAdjustPatch = nullptr;

BOOL WINAPI RecordOpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    g_restart.tokenAccess.push_back(access);
    if (g_restart.failOpen) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return g_pOpenTokenPatch->original<decltype(&::OpenProcessToken)>()(process, access, token);
}

BOOL WINAPI RecordAdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD nBytes,
                                        PTOKEN_PRIVILEGES previous, PDWORD nReturned) {
    for (DWORD i = 0; state && i < state->PrivilegeCount; ++i) {
        char name[64] = "";
        DWORD nName = sizeof name;
        ::LookupPrivilegeNameA(nullptr, &state->Privileges[i].Luid, name, &nName);
        if (state->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED)
            g_restart.privileges.push_back(name);
    }
    // The real call, so that a token opened without the right to adjust it fails as it would.
    const BOOL result = g_pAdjustPatch->original<decltype(&::AdjustTokenPrivileges)>()(
        token, disableAll, state, nBytes, previous, nReturned);
    if (result && g_restart.notAssigned)
        ::SetLastError(ERROR_NOT_ALL_ASSIGNED);
    return result;
}

BOOL WINAPI RecordExitWindowsEx(UINT flags, DWORD reason) {
    char line[64];
    std::snprintf(line, sizeof line, "flags=%#x reason=%#lx", flags, static_cast<unsigned long>(reason));
    g_restart.exits.push_back(line);
    return g_restart.exitResult;
}

TEST(RestartWindows, EnablesTheShutdownPrivilegeOnATokenOpenedToAdjustItThenRestarts) {
    struct Case {
        const char* name;
        bool failOpen;
        bool notAssigned;
        BOOL exitResult;
        BOOL expected;
        size_t exits;
    };
    const Case cases[] = {
        {"everything succeeds", false, false, TRUE, TRUE, 1},
        {"the restart itself refused", false, false, FALSE, FALSE, 1},
        {"the token cannot be opened", true, false, TRUE, FALSE, 0},
        {"the token lacks the privilege", false, true, TRUE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_restart = RestartRecord{};
        g_restart.failOpen = c.failOpen;
        g_restart.notAssigned = c.notAssigned;
        g_restart.exitResult = c.exitResult;
        test::ImportPatch open("advapi32.dll", "OpenProcessToken",
                               reinterpret_cast<void*>(&RecordOpenProcessToken));
        test::ImportPatch adjust("advapi32.dll", "AdjustTokenPrivileges",
                                 reinterpret_cast<void*>(&RecordAdjustTokenPrivileges));
        test::ImportPatch exit("user32.dll", "ExitWindowsEx", reinterpret_cast<void*>(&RecordExitWindowsEx));
        g_pOpenTokenPatch = &open;
        g_pAdjustPatch = &adjust;

        EXPECT_EQ(AfxRealProgramCalls().pfnRestartWindows(EWX_REBOOT, 0x80040002), c.expected);

        ASSERT_EQ(g_restart.tokenAccess.size(), 1u);
        // Without the right to adjust the token, Windows refuses to enable the privilege.
        EXPECT_EQ(g_restart.tokenAccess[0] & TOKEN_ADJUST_PRIVILEGES, DWORD(TOKEN_ADJUST_PRIVILEGES));
        EXPECT_EQ(g_restart.privileges,
                  c.failOpen ? std::vector<std::string>{} : std::vector<std::string>{SE_SHUTDOWN_NAME});
        EXPECT_EQ(g_restart.exits, c.exits ? std::vector<std::string>{"flags=0x2 reason=0x80040002"}
                                           : std::vector<std::string>{});
        g_pOpenTokenPatch = nullptr;
        g_pAdjustPatch = nullptr;
    }
}

// --- Waiting while answering what other threads send ------------------------------------------------

struct SenderArgs {
    HWND hTarget;
    HANDLE hAnswered;
};

DWORD WINAPI SendAndSignal(LPVOID p) {
    const SenderArgs* args = static_cast<const SenderArgs*>(p);
    ::SendMessageA(args->hTarget, WM_NULL, 0, 0);
    ::SetEvent(args->hAnswered);
    return 0;
}

// A sent message that this thread already noticed (a look at the queue in code it ran before, here a
// GetQueueStatus) still wakes the wait and is answered: the sender does not stay blocked for the wait's
// whole length.
TEST(SentMessageWait, AMessageNoticedBeforeTheWaitIsStillAnswered) {
    HWND hTarget =
        ::CreateWindowExA(0, "STATIC", "target", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hTarget, nullptr);
    SenderArgs args{hTarget, ::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE hThread = ::CreateThread(nullptr, 0, &SendAndSignal, &args, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    bool noticed = false;
    for (const DWORD start = ::GetTickCount(); !noticed && ::GetTickCount() - start < 10000;) {
        noticed = (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
        if (!noticed)
            ::Sleep(1);
    }
    ASSERT_TRUE(noticed) << "the sent message never arrived";

    EXPECT_EQ(AfxWaitAnsweringSentMessages(args.hAnswered, 5000), WAIT_OBJECT_0)
        << "the sender was left waiting";

    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE); // answers it if the wait did not
    ::WaitForSingleObject(hThread, 10000);
    ::CloseHandle(hThread);
    ::CloseHandle(args.hAnswered);
    ::DestroyWindow(hTarget);
}

// A clock that only the wait moves on, by a step each round, and the limits the wait was given.
DWORD g_clock = 0;
DWORD g_clockStep = 0;
std::vector<DWORD> g_waitLimits;
DWORD g_wakesLeft = 0;

DWORD WINAPI StandingClock() {
    return g_clock;
}

// Each round but the last is woken, after a step of the clock, as a sent message would wake it.
DWORD WINAPI RecordWaitLimit(DWORD nCount, const HANDLE*, DWORD nTimeoutMs, DWORD, DWORD) {
    g_waitLimits.push_back(nTimeoutMs);
    g_clock += g_clockStep;
    if (g_wakesLeft == 0)
        return WAIT_TIMEOUT;
    --g_wakesLeft;
    return WAIT_OBJECT_0 + nCount;
}

// Messages that wake the wait do not lengthen it: each round waits for what is left of the whole time.
TEST(SentMessageWait, WakingForMessagesDoesNotLengthenTheWait) {
    struct Case {
        const char* name;
        DWORD start;
        DWORD limit;
        DWORD step;
        DWORD wakes;
        std::vector<DWORD> limits;
    };
    const Case cases[] = {
        {"no message", 5000, 1000, 600, 0, {1000}},
        {"one message after 600 ms", 5000, 1000, 600, 1, {1000, 400}},
        {"two messages, 400 ms apart", 5000, 1000, 400, 2, {1000, 600, 200}},
        {"the time used up", 5000, 1000, 700, 2, {1000, 300, 0}},
        {"no limit", 5000, INFINITE, 600, 2, {INFINITE, INFINITE, INFINITE}},
        {"the clock wraps round", 0xFFFFFF00, 1000, 600, 1, {1000, 400}},
    };
    test::ImportPatch clock("kernel32.dll", "GetTickCount", reinterpret_cast<void*>(&StandingClock));
    test::ImportPatch wait("user32.dll", "MsgWaitForMultipleObjectsEx",
                           reinterpret_cast<void*>(&RecordWaitLimit));
    for (const Case& c : cases) {
        g_clock = c.start;
        g_clockStep = c.step;
        g_wakesLeft = c.wakes;
        g_waitLimits.clear();
        EXPECT_EQ(AfxWaitAnsweringSentMessages(nullptr, c.limit), DWORD(WAIT_TIMEOUT)) << c.name;
        EXPECT_EQ(g_waitLimits, c.limits) << c.name;
    }
}

// The shell may hand a verb to COM objects: a thread's first shell call finds COM started on it,
// apartment-threaded. Asked on a thread of its own, which had no COM before.
DWORD WINAPI ShellCallThenAskCom(LPVOID p) {
    AfxShellExecute(nullptr, "open", "Z:\\no such folder\\no such file.txt", nullptr, nullptr, SW_SHOW);
    *static_cast<HRESULT*>(p) = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return 0;
}

TEST(ShellCalls, FindComStartedApartmentThreaded) {
    HRESULT hr = E_FAIL;
    HANDLE hThread = ::CreateThread(nullptr, 0, &ShellCallThenAskCom, &hr, 0, nullptr);
    ASSERT_NE(hThread, nullptr);
    ASSERT_EQ(::WaitForSingleObject(hThread, 30000), WAIT_OBJECT_0);
    ::CloseHandle(hThread);
    EXPECT_EQ(hr, S_FALSE) << "S_OK: COM was not started before the shell call; RPC_E_CHANGED_MODE: not "
                              "apartment-threaded";
}

} // namespace
