/*
 * Walks an object's chain of message tables from the most derived class up to this root, whose
 * table holds only the terminator and has no base, and calls the first matching entry.
 */
#include "framework/CmdTarget.h"

const CMessageMap* CCmdTarget::GetThisMessageMap() {
    static const CMessageMapEntry s_entries[] = {{0, 0, 0, 0, nullptr}};
    static const CMessageMap s_map = {nullptr, s_entries};
    return &s_map;
}

const CMessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

bool CCmdTarget::DispatchMessageMap(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const UINT code = HIWORD(wParam);
    const UINT id = LOWORD(wParam);
    for (const CMessageMap* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const CMessageMapEntry* e = map->pEntries; e->pfnThunk; ++e) {
            if (e->nMessage != nMsg)
                continue;
            // A WM_COMMAND entry also needs the notification code and an inclusive id range; for
            // example, an entry for ids 100 to 100 with code 0 matches wParam 100 only.
            if (nMsg == WM_COMMAND && (e->nCode != code || id < e->nIdFirst || id > e->nIdLast))
                continue;
            *pResult = e->pfnThunk(this, nMsg, wParam, lParam);
            return true;
        }
    }
    // No entry in any table in the chain matched.
    return false;
}
