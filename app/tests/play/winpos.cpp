// winpos — tells a script that plays the program with xdotool where things
// are on the screen (Wine's screen coordinates are the X display's):
//   winpos client <window title>          client origin of the top-level window: "x y"
//   winpos child <window title> <text>    middle of its child window with that text: "x y"
//   winpos class <window title> <class> <n>   middle of its n-th (from 0) child of that class
//   winpos text <window title> <class> <n>    the text of that child
//   winpos lines <window title> <class> <n>   the lines of that child list box, one a line
//   winpos all <window title>             every visible child: class, middle x and y, width, height, text
// Exits 1 when nothing matches.
#include "ui/win/winapi.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

HWND FindTop(const char* Title) {
    struct Find { const char* Title; HWND Found; } F{Title, nullptr};
    EnumWindows(
        [](HWND W, LPARAM L) -> BOOL {
            auto* F = reinterpret_cast<Find*>(L);
            char Text[256] = {};
            GetWindowTextA(W, Text, sizeof(Text));
            if (IsWindowVisible(W) && std::strcmp(Text, F->Title) == 0) {
                F->Found = W;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&F));
    return F.Found;
}

std::vector<HWND> Children(HWND Top) {
    std::vector<HWND> All;
    EnumChildWindows(
        Top,
        [](HWND W, LPARAM L) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(L)->push_back(W);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&All));
    return All;
}

// A control's text from another process: WM_GETTEXT itself (GetWindowText
// answers only the caption kept for another program's windows).
std::string TextOf(HWND W) {
    wchar_t Wide[1024] = {};
    SendMessageW(W, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(Wide));
    char Narrow[2048] = {};
    WideCharToMultiByte(CP_ACP, 0, Wide, -1, Narrow, sizeof(Narrow), nullptr, nullptr);
    return Narrow;
}

int PrintMiddle(HWND W) {
    RECT R;
    GetWindowRect(W, &R);
    std::printf("%ld %ld\n", (R.left + R.right) / 2, (R.top + R.bottom) / 2);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string Mode = argv[1];
    HWND Top = FindTop(argv[2]);
    if (!Top) return 1;
    if (Mode == "client") {
        POINT P{0, 0};
        ClientToScreen(Top, &P);
        std::printf("%ld %ld\n", P.x, P.y);
        return 0;
    }
    if (Mode == "all") {
        for (HWND W : Children(Top)) {
            if (!IsWindowVisible(W)) continue;
            char Class[256] = {};
            GetClassNameA(W, Class, sizeof(Class));
            const std::string Text = TextOf(W);
            RECT R;
            GetWindowRect(W, &R);
            std::printf("%s\t%ld\t%ld\t%ld\t%ld\t%s\n", Class, (R.left + R.right) / 2, (R.top + R.bottom) / 2,
                        R.right - R.left, R.bottom - R.top, Text.c_str());
        }
        return 0;
    }
    if (Mode == "child" && argc >= 4) {
        for (HWND W : Children(Top)) {
            char Text[256] = {};
            GetWindowTextA(W, Text, sizeof(Text));
            if (IsWindowVisible(W) && std::strcmp(Text, argv[3]) == 0) return PrintMiddle(W);
        }
        return 1;
    }
    if ((Mode == "class" || Mode == "text" || Mode == "lines") && argc >= 5) {
        int N = std::atoi(argv[4]);
        for (HWND W : Children(Top)) {
            char Class[256] = {};
            GetClassNameA(W, Class, sizeof(Class));
            if (!IsWindowVisible(W) || _stricmp(Class, argv[3]) != 0) continue;
            if (N-- > 0) continue;
            if (Mode == "class") return PrintMiddle(W);
            if (Mode == "lines") {
                const LRESULT Count = SendMessageA(W, LB_GETCOUNT, 0, 0);
                // Wide: the text crosses from the other process as Unicode.
                for (LRESULT I = 0; I < Count; ++I) {
                    wchar_t Line[1024] = {};
                    char Narrow[2048] = {};
                    if (SendMessageW(W, LB_GETTEXTLEN, I, 0) < 1024)
                        SendMessageW(W, LB_GETTEXT, I, reinterpret_cast<LPARAM>(Line));
                    WideCharToMultiByte(CP_ACP, 0, Line, -1, Narrow, sizeof(Narrow), nullptr, nullptr);
                    std::printf("%s\n", Narrow);
                }
                return 0;
            }
            std::printf("%s\n", TextOf(W).c_str());
            return 0;
        }
        return 1;
    }
    return 2;
}
