// Describing a control to assistive technology (Active Accessibility, which UI Automation reads too).
// A control answers WM_GETOBJECT with AfxGetAccessibleObject: an object that wraps the system's
// standard one for the control and asks the control itself, through WM_AFX_ACCESSIBLE, for what only
// it knows: its name, role, state, default action and keyboard shortcut. Clients that call late-bound
// (IDispatch::Invoke with the accessibility DISPIDs) reach the same answers. The accessibility
// libraries are loaded from the system folder on the first question, never before.
#pragma once
#include <windows.h>
#include <oleacc.h>

// Sent (accDescribe) or posted (accDoDefault) by the wrapper to its control.
//   accDescribe, lParam a CAccessibleFacts*: the control fills in what it knows and returns TRUE;
//     on entry the state holds what holds for any control (focus, availability, visibility).
//   accDoDefault: the control does its default action now, if it is still available.
const UINT WM_AFX_ACCESSIBLE = WM_APP + 0x3A0;
enum AccessibleQuery { accDescribe = 0, accDoDefault = 1 };

struct CAccessibleFacts {
    char szName[128];
    char szDefaultAction[64];    // empty: the control has none
    char szKeyboardShortcut[32]; // empty: the standard object answers (a caption's '&' mnemonic)
    LONG nRole;
    LONG nState;

    // A push button of this name, whose default action is pressing it, and the keys that press it
    // from anywhere in its window (null: none beyond what the standard object finds).
    void SetPushButton(LPCSTR pszName, LPCSTR pszShortcut = nullptr);
};

// The answer to WM_GETOBJECT: for OBJID_CLIENT the wrapped object (LresultFromObject's result);
// otherwise, or when the libraries cannot be loaded, 0, so the default processing answers.
LRESULT AfxGetAccessibleObject(HWND hWnd, WPARAM wParam, LPARAM lParam);
// The object AfxGetAccessibleObject hands out, around the given standard object (it takes a
// reference of its own), with one reference for the caller; null when the libraries cannot be
// loaded. Tests give it a stand-in for the system's standard object.
IAccessible* AfxCreateAccessibleObject(HWND hWnd, IAccessible* pStandard);
// The facts a describe request asks a control to fill in, or null when the message is anything else:
// another request, or one sent from another thread (its lParam would not point into this process).
CAccessibleFacts* AfxGetAccessibleFacts(WPARAM wParam, LPARAM lParam);
// Whether the control can be used now: it and its top-level window are enabled.
BOOL AfxIsControlAvailable(HWND hWnd);
